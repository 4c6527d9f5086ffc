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
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QWheelEvent>

#include "app/DateUnit.h"
#include "controls/LrCombos.h"
#include "controls/LrRichEdit.h"
#include "notes/NotesFieldWatcher.h"
#include "platform/Shell.h"

namespace {

// Hands every key pressed in the program to the main window's short cuts first.
class ApplicationKeys : public QObject {
public:
    explicit ApplicationKeys(TKIVForm *form) : QObject(form), FForm(form) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only keys bound for a widget: the window system's window sees the same key first.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        return FForm->ApplicationShortCut(*static_cast<QKeyEvent *>(event));
    }

private:
    TKIVForm *FForm;
};

} // namespace

bool TKIVForm::ApplicationShortCut(const QKeyEvent &key)
{
    // Ctrl and Alt as the keyboard holds them now.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers() | key.modifiers();
    if (key.key() == Qt::Key_I && (held & Qt::ControlModifier) && !(held & Qt::AltModifier)) {
        italicButtonClick();
        return true;
    }
    return false;
}

void TKIVForm::italicButtonClick()
{
    TLrRichEdit *edit = FrtfStat == arDigest ? reDigest : FrtfStat == arNotes ? reNotes : nullptr;
    if (!edit || !edit->isEnabled())
        return;
    const TFontStyles style = edit->SelAttributes.GetStyle();
    edit->SelAttributes.SetStyle(style & fsItalic ? style & ~fsItalic : style | fsItalic);
    SyncFormatToolbar();
}

void TKIVForm::CreateNotesFields()
{
    new ApplicationKeys(this);
    edClass = new QLineEdit(this);
    edSubject = new QLineEdit(this);
    edDate = new QLineEdit(this);
    edDate->setReadOnly(true);
    edProfessor = new QLineEdit(this);
    reDigest = new TLrRichEdit(this);
    reNotes = new TLrRichEdit(this);
    const std::pair<QWidget *, const char *> names[] = {
        {edClass, "edClass"},         {edSubject, "edSubject"}, {edDate, "edDate"},
        {edProfessor, "edProfessor"}, {reDigest, "reDigest"},   {reNotes, "reNotes"}};
    for (const auto &[field, name] : names)
        field->setObjectName(QLatin1String(name));
    // The formatting toolbar's two boxes: the font families, and the sizes with "9" chosen.
    auto *fontName = new TMvFontComboBox(this);
    fontName->setObjectName(QStringLiteral("cmFontName"));
    fontName->UseFonts = true;
    fontName->SetListWidth(200);
    auto *fontSize = new QComboBox(this);
    fontSize->setObjectName(QStringLiteral("cmFontSize"));
    fontSize->setEditable(true);
    for (const char *size : {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"})
        fontSize->addItem(QLatin1String(size));
    fontSize->setCurrentIndex(1);

    QWidget::setTabOrder(edClass, edSubject);
    QWidget::setTabOrder(edSubject, edDate);
    QWidget::setTabOrder(edDate, edProfessor);
    QWidget::setTabOrder(edProfessor, reDigest);
    QWidget::setTabOrder(reDigest, reNotes);
    for (TLrRichEdit *edit : {reDigest, reNotes}) {
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setContextMenuPolicy(Qt::NoContextMenu); // the mouse-down handler shows the menu
        edit->OnChange = [this](TLrCustomRichEdit *) { edClassChange(); };
        edit->OnURLClick = [this](TLrCustomRichEdit *, const QString &url, TMouseButton) { reDigestURLClick(url); };
    }
    for (QLineEdit *edit : {edClass, edSubject, edDate, edProfessor})
        connect(edit, &QLineEdit::textChanged, this, [this] { edClassChange(); });

    WriteRTFTimer = new QTimer(this);
    WriteRTFTimer->setInterval(30000);
    connect(WriteRTFTimer, &QTimer::timeout, this, &TKIVForm::WriteRTFTimerTimer);

    RichEditMenu = new QMenu(this);
    Undo1 = RichEditMenu->addAction(QStringLiteral("&Undo"), this, &TKIVForm::Undo1Click);
    RichEditMenu->addSeparator();
    Cut2 = RichEditMenu->addAction(QStringLiteral("Cu&t"), this, &TKIVForm::Cut2Click);
    Copy2 = RichEditMenu->addAction(QStringLiteral("&Copy"), this, &TKIVForm::Copy2Click);
    Paste2 = RichEditMenu->addAction(QStringLiteral("&Paste"), this, &TKIVForm::Paste2Click);
    Delete1 = RichEditMenu->addAction(QStringLiteral("&Delete"), this, &TKIVForm::Delete1Click);
    RichEditMenu->addSeparator();
    SelectAll1 = RichEditMenu->addAction(QStringLiteral("Select &All"), this, &TKIVForm::SelectAll1Click);
    connect(RichEditMenu, &QMenu::aboutToShow, this, &TKIVForm::RichEditMenuPopup);

    const struct { QWidget *field; TActiveRTF stat; } fields[] = {
        {edClass, arClass}, {edSubject, arSubject}, {edProfessor, arProfessor},
        {edDate, arDate},   {reDigest, arDigest},   {reNotes, arNotes},
    };
    for (const auto &f : fields) {
        auto *watcher = new NotesFieldWatcher(f.field);
        const TActiveRTF stat = f.stat;
        QWidget *field = f.field;
        watcher->OnEnter = [this, stat, field] {
            SetrtfStat(stat);
            if (auto *rich = qobject_cast<TLrRichEdit *>(field)) {
                rich->SelAttributes.SetCharset(FDefaultFontCharset);
                rich->SelAttributes.SetColor(FDefaultFontColor);
            } else {
                QPalette palette = field->palette();
                palette.setColor(QPalette::Text, ColorToQColor(FDefaultFontColor));
                field->setPalette(palette);
            }
        };
        watcher->OnCharacterKey = [this, stat] {
            if (stat == arDate)
                edDateDblClick();
            else
                NotesKeyPress();
        };
        watcher->OnKeyUp = [this] { SyncFormatToolbar(); };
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
    if (!edClass)
        return;
    QFont font(QString::fromStdString(FDefaultFontName));
    font.setPointSize(std::max(1, FDefaultFontSize));
    font.setBold(*FDefaultFontStyle & fsBold);
    font.setItalic(*FDefaultFontStyle & fsItalic);
    font.setUnderline(*FDefaultFontStyle & fsUnderline);
    font.setStrikeOut(*FDefaultFontStyle & fsStrikeOut);
    for (QLineEdit *edit : {edClass, edDate, edSubject, edProfessor}) {
        edit->setFont(font);
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Text, ColorToQColor(FDefaultFontColor));
        edit->setPalette(palette);
    }
    for (TLrRichEdit *edit : {reDigest, reNotes}) {
        edit->DefAttributes.SetName(QString::fromStdString(FDefaultFontName));
        edit->DefAttributes.SetSize(FDefaultFontSize);
        edit->DefAttributes.SetStyle(*FDefaultFontStyle);
        edit->DefAttributes.SetCharset(FDefaultFontCharset);
        edit->DefAttributes.SetColor(FDefaultFontColor);
        edit->SelAttributes.SetCharset(FDefaultFontCharset);
        edit->SelAttributes.SetColor(FDefaultFontColor);
    }
}

namespace {
QWidget *activeField(TKIVForm &form)
{
    switch (form.FrtfStat) {
    case TKIVForm::arClass: return form.edClass;
    case TKIVForm::arSubject: return form.edSubject;
    case TKIVForm::arProfessor: return form.edProfessor;
    case TKIVForm::arDate: return form.edDate;
    case TKIVForm::arDigest: return form.reDigest;
    case TKIVForm::arNotes: return form.reNotes;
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
    FModified = true;
}

void TKIVForm::Paste1Click()
{
    QWidget *field = activeField(*this);
    if (!field)
        return;
    if (field != edDate) {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->paste();
        else if (auto *rich = qobject_cast<TLrRichEdit *>(field))
            rich->paste();
    }
    FModified = true;
}

void TKIVForm::reDigestMouseDown(TLrRichEdit *sender, Qt::MouseButton button, const QPoint &position)
{
    SyncFormatToolbar();
    if (button != Qt::RightButton)
        return;
    FRichEditMenuTarget = sender;
    RichEditMenu->popup(sender->mapToGlobal(position));
}

void TKIVForm::RichEditMenuPopup()
{
    TLrRichEdit *edit = FRichEditMenuTarget;
    if (!edit)
        return;
    const bool selected = edit->GetSelLength() > 0;
    Undo1->setEnabled(edit->document()->isUndoAvailable());
    Cut2->setEnabled(selected);
    Copy2->setEnabled(selected);
    Delete1->setEnabled(selected);
    SelectAll1->setEnabled(!edit->toPlainText().trimmed().isEmpty());
    Paste2->setEnabled(true);
}

void TKIVForm::Undo1Click()
{
    if (FRichEditMenuTarget) {
        FRichEditMenuTarget->undo();
        FModified = true;
    }
}

void TKIVForm::Cut2Click()
{
    if (FRichEditMenuTarget) {
        FRichEditMenuTarget->cut();
        FModified = true;
    }
}

void TKIVForm::Copy2Click()
{
    if (FRichEditMenuTarget)
        FRichEditMenuTarget->copy();
}

void TKIVForm::Paste2Click()
{
    if (FRichEditMenuTarget) {
        FRichEditMenuTarget->paste();
        FModified = true;
    }
}

void TKIVForm::Delete1Click()
{
    if (FRichEditMenuTarget) {
        FRichEditMenuTarget->ClearSelection();
        FModified = true;
    }
}

void TKIVForm::SelectAll1Click()
{
    if (FRichEditMenuTarget)
        FRichEditMenuTarget->selectAll();
}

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

void TKIVForm::reDigestURLClick(const QString &url)
{
    Shell::Open(url.toStdString());
}

void TKIVForm::edDateDblClick()
{
    if (!DateForm)
        DateForm = new TDateForm(nullptr);
    // Below the date field, or above it when the screen ends first.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    int top = origin.y() + edDate->y() + edDate->height();
    const QScreen *screen = this->screen();
    if (screen && screen->geometry().height() < top + DateForm->height())
        top = origin.y() + edDate->y() - DateForm->height();
    DateForm->move(origin.x() + edDate->x(), top);
    DateForm->SetDate(FLectureDate);
    if (DateForm->exec() == 1) {
        FLectureDate = static_cast<int32_t>(DateForm->GetDate());
        ShowLectureDate();
        FModified = true;
    }
}
