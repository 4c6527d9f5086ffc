// The notes fields as a person uses them with the mouse.
#include "controls/LrRichEdit.h"
#include "notes/NotesPanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextCursor>
#include <QWidget>
#include <gtest/gtest.h>

// A click in the left margin of the digest or the notes selects the line beside it; a drag in
// the text past a word boundary selects whole words.
TEST(NotesFields, TheLeftMarginSelectsLinesAndADragSelectsWholeWords)
{
    QWidget window;
    TNotesPanel panel;
    panel.Create(&window);
    window.resize(800, 600);
    window.show();
    for (TLrRichEdit *field : {panel.reDigest, panel.reNotes}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setGeometry(10, 10, 400, 200);
        field->SetText("Lecture one\rfocal length of a lens\rlast line");
        const int second = int(field->Text().indexOf("focal")), third = int(field->Text().indexOf("last"));
        QTextCursor c(field->document());
        c.setPosition(second);
        const QRect line = field->cursorRect(c);
        const QWidget *area = field->viewport();
        ASSERT_GT(area->x(), 4);
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(area->x() - 3, area->y() + line.center().y()));
        EXPECT_EQ(field->GetSelText(), "focal length of a lens\r");
        EXPECT_EQ(field->GetSelection(), std::make_pair(second, third));

        // From inside "focal" to inside "length": both words whole (pressed outside the
        // selection, which a press inside would start dragging away).
        field->SetSelection(0, 0, false);
        auto at = [&](int position) {
            QTextCursor p(field->document());
            p.setPosition(position);
            return field->cursorRect(p).center() + QPoint(1, 0);
        };
        const auto send = [&](QEvent::Type type, int to, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(at(to)), field->viewport()->mapToGlobal(QPointF(at(to))), Qt::LeftButton, held,
                          Qt::NoModifier);
            QApplication::sendEvent(field->viewport(), &e);
        };
        send(QEvent::MouseButtonPress, second + 2, Qt::LeftButton);
        send(QEvent::MouseMove, second + 4, Qt::LeftButton);
        send(QEvent::MouseMove, second + 8, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, second + 8, Qt::NoButton);
        EXPECT_EQ(field->GetSelText().trimmed(), "focal length");
    }
}
