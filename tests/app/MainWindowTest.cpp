// The main window's life: no skin at all, teardown of a running recording and the working files.
#include "app/KIVMainForm.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/TransportButtons.h"
#include "recorder/WorkingFiles.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainWindow, WithoutAnyLoadableSkinItSaysSoAndClosesWithoutTouchingTheSettings)
{
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    ASSERT_FALSE(form->FStartFailed);
    form->WriteSetting("KIVX", "100");
    form->WriteSetting("KIVY", "120");
    form->move(400, 300);
    TempDir empty;
    form->FProgramFolder = empty.path() + "/";
    EXPECT_FALSE(form->LoadStartSkin());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "Skin files demaged!");
    EXPECT_TRUE(form->FStartFailed);
    form->show();
    QTest::qWait(50); // the queued close runs
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->ReadSetting("KIVX"), "100");
    EXPECT_EQ(form->ReadSetting("KIVY"), "120");
}

TEST(MainWindow, TeardownRemovesTheWorkingFiles)
{
    TempDir docs, work;
    std::string folder;
    {
        TKIVForm form;
        form.FDefaultFolder = docs.path() + "/";
        form.FTempFolderSelection = tfmCustom;
        form.FTempFolderCustom = work.path();
        form.SetTempFolder(docs.path());
        form.OpenStartDocument(std::string());
        folder = form.FTempFolder;
        form.SaveNotes();
        ASSERT_TRUE(FileExists(WorkingFiles::Cassette(folder)));
        ASSERT_TRUE(FileExists(folder + "~$mvkiv_Strings_0.rtf"));
    }
    EXPECT_FALSE(FileExists(WorkingFiles::Cassette(folder)));
    EXPECT_FALSE(FileExists(folder + "~$mvkiv_Strings_0.rtf"));
}

TEST(MainWindow, TeardownStopsARunningRecordingBeforeReleasingItsFiles)
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    TransportButtons::RecordingStopped();
    ScopedScriptedDialogs boxes;
    TempDir docs, work;
    std::string folder;
    {
        TKIVForm form;
        form.FDefaultFolder = docs.path() + "/";
        form.FTempFolderSelection = tfmCustom;
        form.FTempFolderCustom = work.path();
        form.SetTempFolder(docs.path());
        form.OpenStartDocument(std::string());
        folder = form.FTempFolder;
        form.recButtonClick();
        ASSERT_TRUE(form.FRecording);
        card.RunFor(500);
        ASSERT_EQ(card.OpenInputs(), 1);
    } // destroyed while recording
    EXPECT_EQ(card.OpenInputs(), 0);
    Audio::DeliverPending(); // nothing late reaches the freed window
    EXPECT_FALSE(FileExists(WorkingFiles::Cassette(folder)));
    EXPECT_TRUE(boxes->shown.empty());
    card.Reset();
}
