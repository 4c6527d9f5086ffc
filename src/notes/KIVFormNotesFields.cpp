// The notes fields as controls: creation, fonts, focus and key handling, clipboard commands, the
// rich-text context menu, wheel movement of the caret, links and the calendar of the date field.
#include "app/KIVMainForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWheelEvent>
#include <memory>

#include "app/DateUnit.h"
#include "app/MvBrowseWeb.h"
#include "notes/ApplicationKeys.h"
#include "controls/LrCombos.h"
#include "controls/LrRichEdit.h"
#include "notes/NotePartsWriter.h"
#include "notes/NotesFieldWatcher.h"

// Short cuts that act wherever the key is pressed in the program: Ctrl+I toggles italic in
// the notes while the audio editor is closed. True when the key was taken.
bool TKIVForm::ApplicationShortCut(const QKeyEvent &key)
{
    if (!FAudioEditForm.isNull())
        return false;
    // Ctrl and Alt as the keyboard holds them now.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers() | key.modifiers();
    if (key.key() == Qt::Key_I && (held & Qt::ControlModifier) && !(held & Qt::AltModifier)) {
        italicButtonClick();
        return true;
    }
    return false;
}

// Creates the six fields, the autosave's timers and writer and the rich-text context menu.
void TKIVForm::CreateNotesFields()
{
    new ApplicationKeys(this, [this](const QKeyEvent &key) { return ApplicationShortCut(key); });
    Notes.Create(this);
    BindFormatToolbar();
    for (TLrRichEdit *edit : {Notes.reDigest, Notes.reNotes}) {
        edit->OnChange = [this](TLrCustomRichEdit *) { edClassChange(); };
        edit->OnURLClick = [this](TLrCustomRichEdit *, const QString &url, TMouseButton) { reDigestURLClick(url); };
    }
    for (QLineEdit *edit : {Notes.edClass, Notes.edSubject, Notes.edDate, Notes.edProfessor})
        connect(edit, &QLineEdit::textChanged, this, [this] { edClassChange(); });
    connect(Notes.WriteRTFTimer, &QTimer::timeout, this, &TKIVForm::WriteRTFTimerTimer);
    connect(Notes.TypingPauseTimer, &QTimer::timeout, this, &TKIVForm::AutosaveNotes);
    // The writer's thread reports each autosave to the window's thread.
    Notes.Writer = std::make_unique<NotePartsWriter>([this](const NotePartsWriter::TResult &result) {
        QMetaObject::invokeMethod(
            this, [this, result] { NotesAutosaveDone(result.Error, result.Path); }, Qt::QueuedConnection);
    });
    connect(Notes.Undo1, &QAction::triggered, this, &TKIVForm::Undo1Click);
    connect(Notes.Cut2, &QAction::triggered, this, &TKIVForm::Cut2Click);
    connect(Notes.Copy2, &QAction::triggered, this, &TKIVForm::Copy2Click);
    connect(Notes.Paste2, &QAction::triggered, this, &TKIVForm::Paste2Click);
    connect(Notes.Delete1, &QAction::triggered, this, &TKIVForm::Delete1Click);
    connect(Notes.SelectAll1, &QAction::triggered, this, &TKIVForm::SelectAll1Click);
    connect(Notes.RichEditMenu, &QMenu::aboutToShow, this, &TKIVForm::RichEditMenuPopup);

    for (const TNotesPanel::Field &f : Notes.Fields) {
        NotesFieldWatcher *watcher = f.Watcher;
        const TActiveRTF stat = f.Stat;
        QWidget *field = f.Widget;
        watcher->OnEnter = [this, stat, field] {
            SetrtfStat(stat);
            if (auto *rich = qobject_cast<TLrRichEdit *>(field)) {
                // Text typed next takes the notes' charset and colour; a selection kept from
                // before (the focus coming back from the toolbar's boxes) keeps its own.
                if (rich->GetSelLength() == 0) {
                    rich->SelAttributes.SetCharset(Settings.FDefaultFontCharset);
                    rich->SelAttributes.SetColor(Settings.FDefaultFontColor);
                }
            } else {
                QPalette palette = field->palette();
                palette.setColor(QPalette::Text, ColorToQColor(Settings.FDefaultFontColor));
                field->setPalette(palette);
            }
        };
        watcher->OnCharacterKey = [this, stat] {
            if (stat == arDate)
                edDateDblClick();
            else
                NotesKeyPress();
        };
        watcher->OnKeyUp = [this, field](const QKeyEvent &key) {
            // The window's keys act in every field. A rich edit passes the keys it lets go on to
            // the window itself; a single-line edit keeps them, so they are handed over here.
            if (qobject_cast<QLineEdit *>(field)) {
                const std::unique_ptr<QKeyEvent> copy(key.clone());
                keyReleaseEvent(copy.get());
            }
            SyncFormatToolbar();
        };
        watcher->OnMouseDown = [this, field](Qt::MouseButton button, const QPoint &position) {
            if (auto *rich = qobject_cast<TLrRichEdit *>(field))
                reDigestMouseDown(rich, button, position);
            else
                SyncFormatToolbar();
        };
        if (stat == arDate)
            watcher->OnDoubleClick = [this] { edDateDblClick(); };
        if (auto *rich = qobject_cast<TLrRichEdit *>(field))
            watcher->OnWheel = [this, rich](int delta, const QPoint &global) {
                return reDigestMouseWheel(rich, delta, global);
            };
    }
}

void TKIVForm::ApplyNotesFont()
{
    if (!Notes.edClass)
        return;
    QFont font(QString::fromStdString(Settings.FDefaultFontName));
    font.setPointSize(std::max(1, Settings.FDefaultFontSize));
    font.setBold(*Settings.FDefaultFontStyle & fsBold);
    font.setItalic(*Settings.FDefaultFontStyle & fsItalic);
    font.setUnderline(*Settings.FDefaultFontStyle & fsUnderline);
    font.setStrikeOut(*Settings.FDefaultFontStyle & fsStrikeOut);
    for (QLineEdit *edit : {Notes.edClass, Notes.edDate, Notes.edSubject, Notes.edProfessor}) {
        edit->setFont(font);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ColorToQColor(Settings.FDefaultFontColor));
        edit->setPalette(palette);
    }
    for (TLrRichEdit *edit : {Notes.reDigest, Notes.reNotes}) {
        edit->DefAttributes.SetName(QString::fromStdString(Settings.FDefaultFontName));
        edit->DefAttributes.SetSize(Settings.FDefaultFontSize);
        edit->DefAttributes.SetStyle(*Settings.FDefaultFontStyle);
        edit->DefAttributes.SetCharset(Settings.FDefaultFontCharset);
        edit->DefAttributes.SetColor(Settings.FDefaultFontColor);
        edit->SelAttributes.SetCharset(Settings.FDefaultFontCharset);
        edit->SelAttributes.SetColor(Settings.FDefaultFontColor);
    }
}

namespace {
QWidget *activeField(TKIVForm &form)
{
    switch (form.Notes.FrtfStat) {
    case TKIVForm::arClass: return form.Notes.edClass;
    case TKIVForm::arSubject: return form.Notes.edSubject;
    case TKIVForm::arProfessor: return form.Notes.edProfessor;
    case TKIVForm::arDate: return form.Notes.edDate;
    case TKIVForm::arDigest: return form.Notes.reDigest;
    case TKIVForm::arNotes: return form.Notes.reNotes;
    default: return nullptr;
    }
}
} // namespace

void TKIVForm::Copy1Click()
{
    QWidget *field = activeField(*this);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->copy();
    else if (auto *rich = qobject_cast<TLrRichEdit *>(field))
        rich->copy();
}

void TKIVForm::Cut1Click()
{
    QWidget *field = activeField(*this);
    if (!field)
        return;
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->cut();
    else if (auto *rich = qobject_cast<TLrRichEdit *>(field))
        rich->cut();
    Doc().FModified = true;
}

void TKIVForm::Paste1Click()
{
    QWidget *field = activeField(*this);
    if (!field)
        return;
    if (field != Notes.edDate) {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->paste();
        else if (auto *rich = qobject_cast<TLrRichEdit *>(field))
            rich->paste();
    }
    Doc().FModified = true;
}

void TKIVForm::reDigestMouseDown(TLrRichEdit *sender, Qt::MouseButton button, const QPoint &position)
{
    SyncFormatToolbar();
    if (button != Qt::RightButton)
        return;
    Notes.FRichEditMenuTarget = sender;
    Notes.RichEditMenu->popup(sender->mapToGlobal(position));
}

void TKIVForm::RichEditMenuPopup()
{
    TLrRichEdit *edit = Notes.FRichEditMenuTarget;
    if (!edit)
        return;
    const bool selected = edit->GetSelLength() > 0;
    Notes.Undo1->setEnabled(edit->document()->isUndoAvailable());
    Notes.Cut2->setEnabled(selected);
    Notes.Copy2->setEnabled(selected);
    Notes.Delete1->setEnabled(selected);
    Notes.SelectAll1->setEnabled(!edit->toPlainText().trimmed().isEmpty());
    Notes.Paste2->setEnabled(true);
}

void TKIVForm::Undo1Click()
{
    if (Notes.FRichEditMenuTarget) {
        Notes.FRichEditMenuTarget->undo();
        Doc().FModified = true;
    }
}

void TKIVForm::Cut2Click()
{
    if (Notes.FRichEditMenuTarget) {
        Notes.FRichEditMenuTarget->cut();
        Doc().FModified = true;
    }
}

void TKIVForm::Copy2Click()
{
    if (Notes.FRichEditMenuTarget)
        Notes.FRichEditMenuTarget->copy();
}

void TKIVForm::Paste2Click()
{
    if (Notes.FRichEditMenuTarget) {
        Notes.FRichEditMenuTarget->paste();
        Doc().FModified = true;
    }
}

void TKIVForm::Delete1Click()
{
    if (Notes.FRichEditMenuTarget) {
        Notes.FRichEditMenuTarget->ClearSelection();
        Doc().FModified = true;
    }
}

void TKIVForm::SelectAll1Click()
{
    if (Notes.FRichEditMenuTarget)
        Notes.FRichEditMenuTarget->selectAll();
}

// Moves the caret of a rich edit by the wheel; false when the event is left to the control.
bool TKIVForm::reDigestMouseWheel(TLrRichEdit *sender, int delta, const QPoint &screenPosition)
{
    // The level display area of the window keeps the wheel for seeking.
    const int dx = screenPosition.x() - x(), dy = screenPosition.y() - y();
    if (dx > 37 && dx < 290 && dy > 67 && dy < 205)
        return false;
    QTextDocument *document = sender->document();
    const int lineCount = document->blockCount();
    if (lineCount == 0 || delta == 0)
        return false;
    int count = QApplication::wheelScrollLines();
    if (count <= 0 || count > 1000)
        count = 3;
    const int direction = delta > 0 ? -1 : 1;
    QTextCursor cursor = sender->textCursor();
    const int line = cursor.blockNumber();
    const int column = cursor.positionInBlock();
    int step = direction * count;
    if (line + step < 0)
        step = -line;
    else if (line + step >= lineCount)
        step = lineCount - line - 1;
    const QTextBlock target = document->findBlockByNumber(line + step);
    cursor.setPosition(target.position() + std::min(column, target.length() - 1));
    sender->setTextCursor(cursor);
    return true;
}

// A link in the digest or the notes opens as every other link of the program does: web and mail
// addresses only, never a local file or program.
void TKIVForm::reDigestURLClick(const QString &url)
{
    TMvBrowseWeb web;
    web.SetUrl(url.toStdString());
    web.Execute();
}

void TKIVForm::edDateDblClick()
{
    if (!DateForm)
        DateForm = new TDateForm(nullptr);
    // Below the date field, or above it when the screen ends first.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    int top = origin.y() + Notes.edDate->y() + Notes.edDate->height();
    const QScreen *screen = this->screen();
    if (screen && screen->geometry().height() < top + DateForm->height())
        top = origin.y() + Notes.edDate->y() - DateForm->height();
    DateForm->move(origin.x() + Notes.edDate->x(), top);
    DateForm->SetDate(Notes.FLectureDate);
    if (DateForm->exec() == 1) {
        Notes.FLectureDate = static_cast<int32_t>(DateForm->GetDate());
        ShowLectureDate();
        Doc().FModified = true;
    }
}
