// The section dialogs' own rules: the name dialog's keys and limits, the Sections list's size
// and delete, the rearrange dialog's refusals, notice and save, and the positioner's gauge.
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>

#include "app/ETPUnit1.h"
#include "app/MessageNameForm.h"
#include "app/NoteMessageForm.h"
#include "app/RearrangeForm.h"
#include "fakes/FakeDisk.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/OwnFiles.h"
#include "recorder/PcmCassette.h"
#include "recorder/RearrangeSave.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

// Sends one half of a keystroke straight to the widget and returns once it is handled, with no
// event loop or keyboard focus needed. Press and release are separate calls so that a test can
// send a release whose press never reached the dialog.
void key(QWidget *target, QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(type, k, mods);
    QCoreApplication::sendEvent(target, &event);
}

// The point is in the target's own coordinates and is mapped to the screen for the event's global
// position.
void click(QWidget *target, QEvent::Type type, QPointF at)
{
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A PCM working cassette of sections of 10, 20 and 30 seconds at 1000 bytes a second.
std::string writeCassette(const std::string &folder)
{
    std::string audio, entries;
    SectionDirectory d;
    // The format word does not set the 1000 bytes a second: the tests pass that rate to the
    // rearrange model themselves.
    d.FormatWord = MakePcmFormatWord(2, 16, 44100);
    uint32_t start = 0;
    for (int n = 1; n <= 3; ++n) {
        TSectionEntry e;
        e.Number = n;
        e.Start = start;
        // Sections lie end to end, each starting where the one before stops: 0 to 10000, 10000 to
        // 30000 and 30000 to 60000.
        e.End = start + 10000u * static_cast<uint32_t>(n);
        start = e.End;
        // For n = 1 this gives "1%01.01.2026|2%10:00:00": a date part and a time part, each led by
        // its own colour prefix.
        const std::string title = MakeSectionTitle("1%0" + std::to_string(n) + ".01.2026|2%10:00:00");
        std::copy(title.begin(), title.end(), e.Title);
        d.Entries.push_back(e);
    }
    // The directory goes straight after the audio, so here it begins at byte 60000.
    const std::string bytes = std::string(start, 'a') + d.Bytes();
    const std::string path = WorkingFiles::Cassette(folder);
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

} // namespace

TEST(MessageNameForm, OkCutsCancelEmptiesEscKeepsTheText)
{
    TMessageNameForm form;
    form.show();
    // 140 characters is over the limit; Ok must keep the first 128 and drop the other 12.
    form.msgN->setText(QString(140, 'n'));
    form.Button1->click();
    EXPECT_EQ(form.msgN->text(), QString(128, 'n'));
    EXPECT_FALSE(form.isVisible());

    form.show();
    form.msgN->setText("typed");
    form.Button2->click();
    EXPECT_EQ(form.msgN->text(), "");

    // Esc in the field does nothing; Esc on a focused button closes and keeps the text.
    form.show();
    // Cancel has just emptied the field, so the text is set again to tell keeping it apart from
    // clearing it.
    form.msgN->setText("typed");
    key(form.msgN, QEvent::KeyPress, Qt::Key_Escape);
    key(form.msgN, QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    key(form.Button1, QEvent::KeyPress, Qt::Key_Escape);
    key(form.Button1, QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.msgN->text(), "typed");

    // Enter in the field acts as Ok.
    form.show();
    // One character over the limit shows that Enter goes through the same cut as the Ok button,
    // not merely a close.
    form.msgN->setText(QString(129, 'e'));
    key(form.msgN, QEvent::KeyPress, Qt::Key_Return);
    key(form.msgN, QEvent::KeyRelease, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.msgN->text().size(), 128);
    EXPECT_EQ(form.windowTitle(), "New Section Name");
}

TEST(NoteMessage, SizeRuleAndDeletingTheLastSectionCloses)
{
    // At a height of 600 the result is capped at 500 and the width grows by 50; at 499 the height
    // stays as it is and the width grows by only 35.
    EXPECT_EQ(TNoteMessage::ListSize(300, 600), QSize(350, 500));
    EXPECT_EQ(TNoteMessage::ListSize(300, 499), QSize(335, 499));

    TNoteMessage list;
    EXPECT_EQ(list.windowTitle(), "Sections");
    // Both callbacks share this counter by reference, so a read made after a delete gives one
    // section fewer.
    int sections = 2;
    list.ReadSections = [&] {
        std::vector<SectionEditing::TSectionListItem> items(static_cast<size_t>(sections));
        for (int i = 0; i < sections; ++i) {
            items[static_cast<size_t>(i)].Number = i + 1;
            items[static_cast<size_t>(i)].Line = std::to_string(i + 1) + ") 01.01.2026 10:00:00 (00:10)";
        }
        return items;
    };
    // Returns the number of sections left: the first delete gives 1 and the list stays open, the
    // second gives 0 and it closes.
    list.DeleteSection = [&](int, QWidget *) { return --sections; };
    EXPECT_TRUE(list.FillSectionList());
    EXPECT_EQ(list.MessagesBox->count(), 2);
    list.show();
    list.MessagesBox->setCurrentRow(1);
    list.Delete3Click();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(list.MessagesBox->count(), 1);
    list.MessagesBox->setCurrentRow(0);
    list.Delete3Click();
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(list.FChosenSection, -1);
    EXPECT_FALSE(list.FillSectionList()); // nothing left: no dialog
    // With no sections Choose must give -1 without waiting for the user, as nobody is here to
    // close a dialog.
    EXPECT_EQ(list.Choose(1), -1);
}

// Keys in the Sections list act on their release, and only when they went down in the dialog:
// Enter picks the selected line, Esc closes without a pick; a release whose press went elsewhere
// (the Enter that chose the menu item opening the list) leaves the list open. The name dialog
// takes the same rule: Enter in its field is Ok, Esc on a button closes.
TEST(NoteMessage, KeysActOnTheReleaseOfTheirOwnPress)
{
    TNoteMessage list;
    list.ReadSections = [] {
        std::vector<SectionEditing::TSectionListItem> items(3);
        for (int i = 0; i < 3; ++i) {
            items[static_cast<size_t>(i)].Number = i + 1;
            items[static_cast<size_t>(i)].Line = std::to_string(i + 1) + ") 01.01.2026 10:00:00 (00:10)";
        }
        return items;
    };
    ASSERT_TRUE(list.FillSectionList());
    TMessageNameForm name;
    // The chosen value counts rows from zero: picking row 1 gives 1, although that section's
    // Number is 2. The two cases without a press come after the pressed ones on the same dialogs,
    // so they also show that an earlier press is not remembered once its release is done.
    const struct {
        const char *what;
        int key;
        bool pressed;
        bool open;
        int chosen;
    } cases[] = {
        {"Enter", Qt::Key_Return, true, false, 1},
        {"Enter on the keypad", Qt::Key_Enter, true, false, 1},
        {"Esc", Qt::Key_Escape, true, false, -1},
        {"the release of an Enter pressed elsewhere", Qt::Key_Return, false, true, -1},
        {"the release of an Esc pressed elsewhere", Qt::Key_Escape, false, true, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The list is reused by all cases, so a pick left by the case before would hide a wrong
        // result.
        list.FChosenSection = -1;
        list.show();
        list.MessagesBox->setCurrentRow(1);
        if (c.pressed)
            key(list.MessagesBox, QEvent::KeyPress, c.key);
        EXPECT_TRUE(list.isVisible()) << "nothing acts on the press";
        key(list.MessagesBox, QEvent::KeyRelease, c.key);
        EXPECT_EQ(list.isVisible(), c.open);
        EXPECT_EQ(list.FChosenSection, c.chosen);
        // Cases that expect the list to stay open would otherwise hand an open window to the next
        // case.
        list.hide();

        // Esc goes to a button because the name field ignores it; Enter goes to the field, where
        // it means Ok.
        QWidget *target = c.key == Qt::Key_Escape ? static_cast<QWidget *>(name.Button1) : name.msgN;
        name.show();
        // Well under 128 characters, so Ok leaves it uncut and one expected text serves every
        // case.
        name.msgN->setText("kept");
        if (c.pressed)
            key(target, QEvent::KeyPress, c.key);
        key(target, QEvent::KeyRelease, c.key);
        EXPECT_EQ(name.isVisible(), c.open);
        EXPECT_EQ(name.msgN->text(), "kept");
        name.hide();
    }
}

TEST(RearrangeForm, RefusalsNoticeAndSave)
{
    TempDir work;
    const std::string folder = work.path() + "/";
    const std::string cassette = writeCassette(folder);
    auto d = PcmCassette::ReadDirectory(cassette);
    ASSERT_TRUE(d);
    ScopedScriptedDialogs dialogs;
    TRearrangeForm form;
    EXPECT_EQ(form.windowTitle(), "Rearrange Sections");
    ASSERT_TRUE(form.Fill(RearrangeModel::FromPcmDirectory(d->Directory, 1000, d->Offset)));
    form.WorkingFolder = [&] { return folder; };
    form.DocumentPath = "/docs/lecture.kiv";
    // The same prefixes that writeCassette puts before the date and the time.
    form.Colour1 = "1%";
    form.Colour2 = "2%";
    // A day count with the time as its fraction: 46023 is 01.01.2026 and .5 is noon, which is the
    // stamp expected on the merged section below.
    form.Now = [] { return 46023.5; };

    // Nothing is selected yet, so both buttons must refuse, each in its own words.
    form.btnMoveUpClick();
    form.btnMergeClick();
    ASSERT_EQ(dialogs->shown.size(), 2u);
    EXPECT_EQ(dialogs->shown[0].text, "You must select section(s) first!");
    EXPECT_EQ(dialogs->shown[1].text, "You must select at least two sections first!");

    // Rows 0 and 2 are not neighbours: merging them joins 10 and 30 seconds into the 00:40
    // expected below and leaves the 20 second section as the second row.
    form.MessagesBox->item(0)->setSelected(true);
    form.MessagesBox->item(2)->setSelected(true);
    // Answering No must leave all three rows in place, and the selection too, since the next merge
    // relies on it.
    dialogs->answers = {mrNo};
    form.btnMergeClick();
    EXPECT_EQ(dialogs->shown.back().text, "Merge Selected Section(s)?");
    EXPECT_EQ(dialogs->shown.back().caption, "Confirm Merge");
    EXPECT_EQ(form.MessagesBox->count(), 3);
    dialogs->answers = {mrYes};
    form.btnMergeClick(); // no name dialog given: the default name
    ASSERT_EQ(form.MessagesBox->count(), 2);
    EXPECT_EQ(form.MessagesBox->item(0)->text(), "1) 01.01.2026 12:00:00 Merged Section (00:40)");
    form.MessagesBox->selectAll();
    dialogs->answers = {mrYes};
    form.btnMergeClick();
    EXPECT_EQ(dialogs->shown.back().text, "One of selected sections is already merged!");

    // Too little room: the notice; going back keeps the document.
    const QByteArray before = [&] { QFile f(QString::fromStdString(cassette)); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    {
        ScopedFakeDisk disk;
        disk->freeBytes = 10;
        QString noticeText;
        // Queued before the save because the save blocks in the notice's own event loop, which is
        // where this runs. It reads the text and presses the back button; without it nothing would
        // close the notice. The ASSERT inside leaves only the lambda, not the test.
        QTimer::singleShot(0, [&] {
            auto *notice = qobject_cast<TRearrangeSaveErrorForm *>(QApplication::activeModalWidget());
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->windowTitle(), "Low Disk Space");
            noticeText = notice->Label1->text();
            notice->btnBack->click();
        });
        EXPECT_FALSE(form.SaveRearrangement());
        EXPECT_EQ(noticeText.toStdString(), RearrangeSave::LowSpaceText());
        EXPECT_TRUE(noticeText.startsWith("Rearrange incomplete! \nKIV could not create"));
    }
    // The whole file is compared byte for byte, so a change to either the audio or the directory
    // would show.
    const QByteArray after = [&] { QFile f(QString::fromStdString(cassette)); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, after);

    bool reread = false;
    form.Rearranged = [&] { reread = true; };
    // The fake disk went with its block, so the same form, still holding the merge, can now save.
    EXPECT_TRUE(form.SaveRearrangement());
    EXPECT_TRUE(reread);
    EXPECT_EQ(dialogs->shown.back().text, "File /docs/lecture.kiv rearranged!");
    auto saved = PcmCassette::ReadDirectory(cassette);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->Directory.Entries.size(), 2u);
    // The merged section comes first and holds 10000 + 30000 bytes, so it ends at 40000.
    EXPECT_EQ(saved->Directory.Entries[0].End, 40000u);
    EXPECT_EQ(SectionNameOf(TitleText(saved->Directory.Entries[0].Title)), "Merged Section");
}

// A rearrangement the disk refuses says which file and why, after the program's own words.
TEST(RearrangeForm, AFailedSaveNamesTheFileAndTheReason)
{
    TempDir work;
    const std::string folder = work.path() + "/";
    const std::string cassette = writeCassette(folder);
    auto d = PcmCassette::ReadDirectory(cassette);
    ASSERT_TRUE(d);
    ScopedScriptedDialogs dialogs;
    TRearrangeForm form;
    ASSERT_TRUE(form.Fill(RearrangeModel::FromPcmDirectory(d->Directory, 1000, d->Offset)));
    form.WorkingFolder = [&] { return folder; };
    form.DocumentPath = "/docs/lecture.kiv";
    form.btnMoveDownClick();
    // Every write fails with EIO, while 0 lets the other operations go ahead.
    OwnFiles::SetOperationHook([](OwnFiles::TOperation operation, int, const std::string &) {
        return operation == OwnFiles::TOperation::Write ? EIO : 0;
    });
    const bool saved = form.SaveRearrangement();
    // Removed before any check, since a failing ASSERT would return early and leave the hook in
    // force for later tests.
    OwnFiles::SetOperationHook(nullptr);
    EXPECT_FALSE(saved);
    ASSERT_FALSE(dialogs->shown.empty());
    const std::string text = dialogs->shown.back().text.toStdString();
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the program's message.
    EXPECT_EQ(text.rfind(RearrangeSave::WriteErrorMessage, 0), 0u) << text;
    EXPECT_NE(text.find(folder + "~$"), std::string::npos) << text;
    EXPECT_NE(text.find("Input/output error"), std::string::npos) << text;
}

TEST(ETPForm, AClickInTheMiddleGoesHalfWay)
{
    // 60 s of 16-bit mono at 22050 Hz.
    TETPForm form;
    EXPECT_EQ(form.windowTitle(), "Exact Time Positioner");
    int64_t applied = -1;
    form.ApplyPosition = [&](int64_t p) { applied = p; };
    form.CounterText = [&] { return std::string("01:00 / 00:30"); };
    // 22050 samples of 2 bytes make 44100 bytes a second; the audio starts at byte 1000, so every
    // expected position carries that offset.
    form.Prepare(1000, 1000 + 60 * 44100, 1000, 2);
    form.show();
    // The press alone moves the position, and the release closes the form. Half of 60 seconds is
    // 30, giving 1000 + 30 * 44100.
    click(form.Label1, QEvent::MouseButtonPress, QPointF(108, 9));
    EXPECT_EQ(applied, 1000 + 30 * 44100);
    // The label shows the percentage and the part of the counter text after the slash, with its
    // leading space kept.
    EXPECT_EQ(form.Label1->text(), "50% ( 00:30)");
    click(form.Label1, QEvent::MouseButtonRelease, QPointF(108, 9));
    EXPECT_FALSE(form.isVisible());

    // Ctrl+Right runs the timer forward; releasing Ctrl closes.
    form.show();
    key(&form, QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(form.ETPTimerTag, 1);
    // The tick is called directly, so the test does not wait for the real timer. It goes on from
    // the 30 seconds the click left and moves 6 seconds, a tenth of the 60.
    form.ETPTimerTimer();
    EXPECT_EQ(applied, 1000 + 36 * 44100);
    // Right is never released here: letting go of Ctrl is enough to stop the timer and close the
    // form.
    key(&form, QEvent::KeyRelease, Qt::Key_Control);
    EXPECT_EQ(form.ETPTimerTag, 0);
    EXPECT_FALSE(form.isVisible());
}
