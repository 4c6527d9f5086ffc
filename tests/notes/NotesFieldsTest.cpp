// The notes fields as a person uses them with the mouse.
#include "controls/LrRichEdit.h"
#include "fakes/ScriptedDialogs.h"
#include "notes/NotesPanel.h"

#include <QApplication>
#include <QLineEdit>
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

// The course, subject and lecturer are stored in Windows-1252: characters it has no place for
// are named when the field is left, before any save turns them into "?". OK keeps the field as
// it will be stored; Cancel returns to it as typed.
TEST(NotesFields, CharactersALectureFileCannotStoreAreNamedWhenTheFieldIsLeft)
{
    ScopedScriptedDialogs boxes;
    QWidget window;
    TNotesPanel panel;
    panel.Create(&window);
    const QString typed = QString::fromUtf8("M\u00FCller \u20AC \u0141ukasz \u041B\u0435\u043A\u0446\u0438\u044F");
    const struct {
        QLineEdit *field;
        const char *what;
    } fields[] = {{panel.edClass, "course"}, {panel.edSubject, "subject"}, {panel.edProfessor, "lecturer"}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.what);
        for (const int answer : {mrCancel, mrOk}) {
            const QString text = typed + (answer == mrOk ? QStringLiteral(" 2") : QString());
            boxes->shown.clear();
            boxes->answers = {answer};
            f.field->setText(text);
            emit f.field->editingFinished();
            ASSERT_EQ(boxes->shown.size(), 1u);
            EXPECT_EQ(boxes->shown[0].text,
                      QStringLiteral("A Lecture file cannot store these characters in the ") + f.what +
                          QString::fromUtf8(": \u0141\u041B\u0435\u043A\u0446\u0438\u044F\r\nEach is saved as \"?\". OK keeps the ") +
                          f.what + QStringLiteral(" so; Cancel returns to it."));
            EXPECT_EQ(f.field->text(), answer == mrOk ? QString::fromUtf8("M\u00FCller \u20AC ?ukasz ?????? 2") : text);
            // Told once: leaving it again asks nothing, nor does what it can store.
            boxes->shown.clear();
            emit f.field->editingFinished();
            EXPECT_TRUE(boxes->shown.empty());
        }
    }
}
