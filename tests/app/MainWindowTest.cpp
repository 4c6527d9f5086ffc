// The main window's life: its skinned components, no skin at all, teardown of a running recording and the working files.
#include "app/KIVMainForm.h"
#include "dormant/AppExec.h"
#include "FormFolders.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/TransportButtons.h"
#include "recorder/WorkingFiles.h"
#include "skins/LevelDisplay.h"
#include "skins/ProControls.h"
#include "skins/SkinIniFile.h"
#include "skins/SkinValues.h"
#include "skins/VolumeGauge.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

// The expected rectangles are read from the same Skin/Default.set that lies in the form's program
// folder, so an edited skin moves both sides of the comparison. The rest checks states the form
// sets up by itself, before it is ever shown.
TEST(MainWindow, HasEveryComponentTheSkinPlacesAtItsSkinBounds)
{
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    SkinIniFile ini;
    ASSERT_TRUE(ini.Load(form.FProgramFolder + "Skin/Default.set"));
    // A key the skin lacks reads as "0", so the bounds reader still gets a list with one item.
    auto items = [&](const char *key) { return SplitCommaText(ini.ReadString("Default", key, "0")); };
    const std::pair<const char *, const char *> bounds[] = {
        {"VolumeIndicatorPos", "CGauge1"}, {"TickerTapeS", "mname"}, {"MessageLabelS", "message"},
        {"CountLabelS", "Count"}, {"GraphicAnalyserS", "PaintBox1"}, {"GraphicAnalyserLineS", "Shape2"},
        {"UserBMP", "UserBMP"}, {"FontNameCombo", "cmFontName"}, {"FontSizeCombo", "cmFontSize"},
        {"ClassEdit", "edClass"}, {"DateEdit", "edDate"}, {"SubjectEdit", "edSubject"},
        {"ProfessorEdit", "edProfessor"}, {"DigestRTF", "reDigest"}, {"NotesRTF", "reNotes"}};
    for (const auto &[key, name] : bounds) {
        auto *control = form.findChild<QWidget *>(QLatin1String(name));
        // A missing component stops the test here, because the next lines dereference the pointer;
        // the streamed name tells which one it was.
        ASSERT_TRUE(control) << name;
        const SkinBounds b = ReadSkinBounds(items(key));
        EXPECT_EQ(control->geometry(), QRect(b.Left, b.Top, b.Width, b.Height)) << name;
    }
    EXPECT_EQ(form.size(), QSize(641, 461));

    // The level display at rest in the skin's colours, the gauge over the whole volume range.
    auto *levels = dynamic_cast<LevelDisplay *>(form.findChild<QWidget *>(QStringLiteral("PaintBox1")));
    ASSERT_TRUE(levels);
    EXPECT_EQ(levels->Background(), form.Panel.FGraphicAnalyserBGColor);
    EXPECT_EQ(levels->Pen(), form.Panel.FGraphicAnalyserPlFGColor);
    auto *gauge = dynamic_cast<VolumeGauge *>(form.findChild<QWidget *>(QStringLiteral("CGauge1")));
    ASSERT_TRUE(gauge);
    EXPECT_EQ(gauge->MaxValue, 65535);
    // The level is put straight into the field, and ShowOutVolume has to carry it to the gauge
    // unscaled: 32768 in, 32768 of 65535 shown.
    form.Volume.FOutVolume = 32768;
    form.ShowOutVolume();
    EXPECT_EQ(gauge->Progress(), 32768);

    // The size box holds the sixteen sizes with "9" chosen; the counter and mark are ready.
    auto *sizes = form.findChild<QComboBox *>(QStringLiteral("cmFontSize"));
    ASSERT_TRUE(sizes);
    ASSERT_EQ(sizes->count(), 16);
    EXPECT_EQ(sizes->itemText(0), "8");
    EXPECT_EQ(sizes->itemText(15), "72");
    EXPECT_EQ(sizes->currentText(), "9");
    EXPECT_EQ(form.findChild<TProLabel *>(QStringLiteral("Count"))->Caption(), "00:00 / 00:00");
    auto *mark = form.findChild<TProImage *>(QStringLiteral("TransMarkImage"));
    ASSERT_TRUE(mark);
    // The form was never shown, so isVisible would be false for every child; isHidden tells
    // whether the mark itself is hidden.
    EXPECT_TRUE(mark->isHidden());
    EXPECT_EQ(mark->x(), form.Panel.message->x());
}

TEST(MainWindow, CarriesTheProcessLaunchComponentAsStored)
{
    TKIVForm form;
    ASSERT_NE(form.AppExec, nullptr);
    EXPECT_EQ(form.AppExec->parent(), &form);
    EXPECT_FALSE(form.AppExec->ChangeDir);
    EXPECT_FALSE(form.AppExec->Wait);
    EXPECT_EQ(form.AppExec->WindowState(), wsNormal);
    EXPECT_EQ(form.AppExec->ErrNo(), -1);
}

TEST(MainWindow, WithoutATrayIconTheWindowComesBackAndTheExitButtonCloses)
{
    TKIVForm form;
    form.SetNoTray(false);
    EXPECT_EQ(form.Panel.exitButton->toolTip(), "Minimize to SysTray");
    form.show();
    form.hide(); // left in the tray
    // Turning the tray off while the window is hidden must show it again, since the icon was the
    // way back to it.
    form.SetNoTray(true);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Panel.exitButton->toolTip(), "Close");
    EXPECT_TRUE(form.Settings.FNoTray);
}

TEST(MainWindow, WithoutAnyLoadableSkinItSaysSoAndClosesWithoutTouchingTheSettings)
{
    ScopedScriptedDialogs boxes;
    auto form = std::make_unique<TKIVForm>();
    ASSERT_FALSE(form->Window.FStartFailed);
    // The stored position differs from the place the window is moved to, 400 and 300. If the close
    // saved the position after a failed start, the reads at the end would not find 100 and 120.
    form->WriteSetting("KIVX", "100");
    form->WriteSetting("KIVY", "120");
    form->move(400, 300);
    TempDir empty;
    form->FProgramFolder = empty.path() + "/";
    EXPECT_FALSE(form->LoadStartSkin());
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text, "Skin files demaged!");
    EXPECT_TRUE(form->Window.FStartFailed);
    // The close is still waiting in the event queue at this point, so the window is checked only
    // after the event loop has run.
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
        OpenInTestFolders(form, docs.path(), work.path());
        // Copied out because the form, and the name it holds, is gone when the files are checked.
        folder = form.Doc().FTempFolder;
        form.SaveNotes();
        // Both files must exist before the teardown, or their absence afterwards would prove
        // nothing.
        ASSERT_TRUE(FileExists(WorkingFiles::Cassette(folder)));
        ASSERT_TRUE(FileExists(folder + "~$mvkiv_Strings_0.rtf"));
    }
    EXPECT_FALSE(FileExists(WorkingFiles::Cassette(folder)));
    EXPECT_FALSE(FileExists(folder + "~$mvkiv_Strings_0.rtf"));
}

TEST(MainWindow, TeardownStopsARunningRecordingBeforeReleasingItsFiles)
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    // The card is one instance shared by the whole process. It is reset before use and again at
    // the end, so that inputs left open by one test cannot upset the counts of another.
    card.Reset();
    ScopedScriptedDialogs boxes;
    TempDir docs, work;
    std::string folder;
    {
        TKIVForm form;
        OpenInTestFolders(form, docs.path(), work.path());
        folder = form.Doc().FTempFolder;
        form.recButtonClick();
        ASSERT_TRUE(form.FRecording);
        card.RunFor(500);
        // One open input here makes the zero after the scope a result of the teardown.
        ASSERT_EQ(card.OpenInputs(), 1);
    } // destroyed while recording
    EXPECT_EQ(card.OpenInputs(), 0);
    Audio::DeliverPending(); // nothing late reaches the freed window
    EXPECT_FALSE(FileExists(WorkingFiles::Cassette(folder)));
    EXPECT_TRUE(boxes->shown.empty());
    card.Reset();
}
