#include "NotesPanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "controls/LrCombos.h"
#include "controls/LrRichEdit.h"
#include "notes/NotesFieldWatcher.h"

void TNotesPanel::Create(QWidget *window)
{
    edClass = new QLineEdit(window);
    edSubject = new QLineEdit(window);
    edDate = new QLineEdit(window);
    edDate->setReadOnly(true);
    edProfessor = new QLineEdit(window);
    reDigest = new TLrRichEdit(window);
    reNotes = new TLrRichEdit(window);
    const std::pair<QWidget *, const char *> names[] = {
        {edClass, "edClass"},         {edSubject, "edSubject"}, {edDate, "edDate"},
        {edProfessor, "edProfessor"}, {reDigest, "reDigest"},   {reNotes, "reNotes"}};
    for (const auto &[field, name] : names)
        field->setObjectName(QLatin1String(name));
    // The formatting toolbar's two boxes: the font families, and the sizes with "9" chosen.
    auto *fontName = new TMvFontComboBox(window);
    fontName->setObjectName(QStringLiteral("cmFontName"));
    fontName->UseFonts = true;
    fontName->SetListWidth(200);
    auto *fontSize = new QComboBox(window);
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
    }

    WriteRTFTimer = new QTimer(window);
    WriteRTFTimer->setInterval(30000);

    RichEditMenu = new QMenu(window);
    Undo1 = RichEditMenu->addAction(QStringLiteral("&Undo"));
    RichEditMenu->addSeparator();
    Cut2 = RichEditMenu->addAction(QStringLiteral("Cu&t"));
    Copy2 = RichEditMenu->addAction(QStringLiteral("&Copy"));
    Paste2 = RichEditMenu->addAction(QStringLiteral("&Paste"));
    Delete1 = RichEditMenu->addAction(QStringLiteral("&Delete"));
    RichEditMenu->addSeparator();
    SelectAll1 = RichEditMenu->addAction(QStringLiteral("Select &All"));

    Fields = {{{edClass, arClass}, {edSubject, arSubject}, {edProfessor, arProfessor},
               {edDate, arDate},   {reDigest, arDigest},   {reNotes, arNotes}}};
    for (Field &f : Fields)
        f.Watcher = new NotesFieldWatcher(f.Widget);
}
