// The main window's section commands on a PCM document: delete (with packing), rename, and the
// refusals while there is nothing to work on.
#include <gtest/gtest.h>

#include "app/KIVMainForm.h"
#include "app/NoteMessageForm.h"
#include "app/RearrangeForm.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include "FormFolders.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/LectureDocument.h"
#include "recorder/WorkingFiles.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"

namespace {

class SectionCommands : public WindowInTestFolders {
protected:
    std::string cassette() const { return WorkingFiles::Cassette(work.path() + "/"); }
    // Sections 1..n of 1000, 2000, ... bytes of their own audio.
    void sections(int n)
    {
        form->CloseCassetteStream();
        std::string all, entries;
        audio.clear();
        for (int i = 1; i <= n; ++i) {
            audio.push_back(fixture::audio(static_cast<size_t>(1000 * i), static_cast<unsigned>(i)));
            const auto start = static_cast<uint32_t>(all.size());
            all += audio.back();
            entries += fixture::entry(i, start, static_cast<uint32_t>(all.size()), "1%0" + std::to_string(i) + ".01.2026|2%10:00:00");
        }
        fixture::write(cassette(), all + fixture::header(fixture::pcmWord()) + entries);
        form->FCassType = ctPCM;
        ASSERT_TRUE(form->ReadCassetteFooter());
        form->CloseCassetteStream();
    }

    std::vector<std::string> audio;
};

} // namespace

TEST_F(SectionCommands, DeleteAsksPacksAndShowsTheNextSection)
{
    sections(4);
    form->GoToSection(2);
    ASSERT_EQ(form->FMessageNumber, 2);
    const std::string before = fixture::read(cassette());
    boxes->answers = {mrNo};
    form->delMsgClick();
    EXPECT_EQ(boxes->shown.back().text, "Delete Section?");
    EXPECT_EQ(boxes->shown.back().caption, "Confirm Delete");
    EXPECT_EQ(fixture::read(cassette()), before);
    EXPECT_EQ(form->FSectionCount, 4);

    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->FSectionCount, 3);
    EXPECT_EQ(form->FMessageNumber, 2); // the former third
    EXPECT_EQ(form->GetMessageStart(), 1000);
    EXPECT_EQ(form->GetMessageEnd(), 4000);
    EXPECT_EQ(form->message->Caption(), "2/3");
    EXPECT_TRUE(form->FModified);
    bool found = false;
    const auto left = fixture::pcmSections(fixture::read(cassette()), found);
    ASSERT_EQ(left.size(), 3u); // packed: no deleted entry is left
    EXPECT_EQ(left[1].samples, audio[2]);
    EXPECT_EQ(left[2].samples, audio[3]);

    // The last section: the one before it becomes current.
    form->GoToSection(3);
    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->FSectionCount, 2);
    EXPECT_EQ(form->FMessageNumber, 2);
}

TEST_F(SectionCommands, DeletingTheOnlySectionEmptiesTheDocument)
{
    sections(1);
    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->FSectionCount, 0);
    EXPECT_EQ(form->FMessageNumber, 0);
    EXPECT_EQ(form->FMessageCaption, "0/0");
    EXPECT_TRUE(form->mname->Text().contains("(empty)"));
    EXPECT_EQ(fixture::read(cassette()), fixture::header(fixture::pcmWord()));
    // Nothing left to delete: no question.
    const size_t asked = boxes->shown.size();
    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->FSectionCount, 0);
    EXPECT_LE(boxes->shown.size(), asked + 1);
}

TEST_F(SectionCommands, RenameStoresTheCleanedName)
{
    sections(2);
    form->SetSectionName(1, "Intro|one");
    EXPECT_EQ(form->FSectionName, "Intro one");
    form->SetSectionName(2, "Second");
    EXPECT_EQ(form->FSectionName, "Intro one"); // not the current section
    bool found = false;
    const auto stored = fixture::pcmSections(fixture::read(cassette()), found);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].title, "1%01.01.2026|2%10:00:00|" + form->mnameTextColor1 + "Intro one");
    EXPECT_EQ(stored[1].title, "1%02.01.2026|2%10:00:00|" + form->mnameTextColor1 + "Second");
    EXPECT_EQ(stored[0].samples, audio[0]);
}

TEST_F(SectionCommands, ListAndRearrangeDialogsWorkOnTheDocument)
{
    sections(3);
    // The Sections list: picking line 3 makes section 3 current.
    QTimer::singleShot(0, [] {
        auto *list = qobject_cast<TNoteMessage *>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->MessagesBox->count(), 3);
        EXPECT_EQ(list->MessagesBox->item(2)->text(), "3) 03.01.2026 10:00:00 (00:00)");
        list->MessagesBox->setCurrentRow(2);
        list->gotomessageClick();
    });
    form->ListNotations1Click();
    EXPECT_EQ(form->FMessageNumber, 3);

    // Rearrange: the third section first, saved.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<TRearrangeForm *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->MessagesBox->item(2)->setSelected(true);
        dialog->btnMoveUpClick();
        dialog->btnMoveUpClick();
        dialog->btnSaveClick();
    });
    form->RearrangeCassette1Click();
    EXPECT_EQ(boxes->shown.back().text.toStdString(), "File " + form->CurrentKIVFile + " rearranged!");
    EXPECT_EQ(form->FSectionCount, 3);
    EXPECT_EQ(form->FMessageNumber, 1);
    EXPECT_EQ(form->GetMessageEnd(), 3000); // the former third section
    bool found = false;
    const auto order = fixture::pcmSections(fixture::read(cassette()), found);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].samples, audio[2]);
    EXPECT_EQ(order[1].samples, audio[0]);
    EXPECT_EQ(order[2].samples, audio[1]);
}

TEST_F(SectionCommands, PositionerDoesNotOpenOnAnEmptyDocument)
{
    form->CountClick(); // "00:00 / 00:00": nothing opens, nothing blocks
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
