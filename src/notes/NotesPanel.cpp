/*
 * Builds the notes panel's controls and joins to them the helpers that act on them. The text
 * fields come first, because the tab order, the watchers and the toolbar's connections all take
 * finished widgets. What is created here has the window, or a child of it, as its Qt parent, so Qt
 * deletes it and the pointers set here own nothing. The timers are left stopped and the menu's
 * actions unconnected.
 */
#include "NotesPanel.h"

#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "controls/LrRichEdit.h"
#include "notes/FormatToolbar.h"
#include "notes/NotesFieldWatcher.h"
#include "notes/OneLineField.h"
#include "notes/StorableField.h"

// Meant for one call: a second would replace these pointers while the first set of controls stayed
// on the window.
void TNotesPanel::Create(QWidget *window)
{
    edClass = new QLineEdit(window);
    edSubject = new QLineEdit(window);
    edDate = new QLineEdit(window);
    edDate->setReadOnly(true);
    edProfessor = new QLineEdit(window);
    for (QLineEdit *edit : {edClass, edSubject, edProfessor})
        KeepOneLine(edit);
    for (const auto &[edit, what] : {std::pair{edClass, "course"}, std::pair{edSubject, "subject"}, std::pair{edProfessor, "lecturer"}})
        TellWhatCannotBeStored(edit, QLatin1String(what));
    reDigest = new TLrRichEdit(window);
    reNotes = new TLrRichEdit(window);
    const std::pair<QWidget *, const char *> names[] = {
        {edClass, "edClass"},         {edSubject, "edSubject"}, {edDate, "edDate"},
        {edProfessor, "edProfessor"}, {reDigest, "reDigest"},   {reNotes, "reNotes"}};
    for (const auto &[field, name] : names)
        field->setObjectName(QLatin1String(name));
    QWidget::setTabOrder(edClass, edSubject);
    QWidget::setTabOrder(edSubject, edDate);
    QWidget::setTabOrder(edDate, edProfessor);
    QWidget::setTabOrder(edProfessor, reDigest);
    QWidget::setTabOrder(reDigest, reNotes);
    for (TLrRichEdit *edit : {reDigest, reNotes}) {
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setContextMenuPolicy(Qt::NoContextMenu); // the mouse-down handler shows the menu
    }

    WriteRTFTimer = new QTimer(window);
    WriteRTFTimer->setInterval(30000);
    // Typing that pauses this long is written, so that a crash costs at most a few seconds of it.
    TypingPauseTimer = new QTimer(window);
    // Starting it again while it runs begins the two seconds anew, so it fires once, after the
    // last start.
    TypingPauseTimer->setSingleShot(true);
    TypingPauseTimer->setInterval(2000);

    RichEditMenu = new QMenu(window);
    Undo1 = RichEditMenu->addAction(QStringLiteral("&Undo"));
    RichEditMenu->addSeparator();
    Cut2 = RichEditMenu->addAction(QStringLiteral("Cu&t"));
    Copy2 = RichEditMenu->addAction(QStringLiteral("&Copy"));
    Paste2 = RichEditMenu->addAction(QStringLiteral("&Paste"));
    Delete1 = RichEditMenu->addAction(QStringLiteral("&Delete"));
    RichEditMenu->addSeparator();
    SelectAll1 = RichEditMenu->addAction(QStringLiteral("Select &All"));

    // Same order as TActiveRTF, not the tab order: the entry at index i has state i + 1, so the
    // date stands at index 3 with arDate, which is 4.
    Fields = {{{edClass, arClass}, {edSubject, arSubject}, {edProfessor, arProfessor},
               {edDate, arDate},   {reDigest, arDigest},   {reNotes, arNotes}}};
    for (Field &f : Fields)
        f.Watcher = new NotesFieldWatcher(f.Widget);

    // The formatting toolbar's boxes; it follows the caret and selection of the rich edits
    // (a selection made with the mouse included).
    Toolbar = new TFormatToolbar(*this, window);
    for (TLrRichEdit *edit : {reDigest, reNotes}) {
        // Only the field FrtfStat names moves the toolbar: while it is arNotes, a caret that moves
        // in the digest changes nothing there.
        const auto follow = [this, edit] {
            if ((FrtfStat == arDigest && edit == reDigest) || (FrtfStat == arNotes && edit == reNotes))
                Toolbar->SyncFormatToolbar();
        };
        QObject::connect(edit, &QTextEdit::cursorPositionChanged, Toolbar, follow);
        QObject::connect(edit, &QTextEdit::selectionChanged, Toolbar, follow);
    }
}
