// The main window's popup menus as a user reaches them: each opens under its skin button (or at
// the settings button for Alt+S), its items are enabled for the recorder's state when it opens,
// and its items run the window commands: always on top, ticker speed and direction, looping,
// delete all sections; and the keys and hot keys that reach the same commands.
#include <gtest/gtest.h>

#include "app/AboutUnit.h"
#include "app/KIVMainForm.h"
#include "app/MenuButtons.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

#include "FormFolders.h"
#include "controls/LrRichEdit.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "platform/Shell.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "skins/Marquee.h"

namespace {

// A popup menu that showed, and where.
struct ShownMenu {
    QMenu *menu = nullptr;
    QPoint pos;
};

// Runs open, which shows a popup menu modally, and closes the menu as soon as it shows.
ShownMenu MenuShownBy(const std::function<void()> &open)
{
    ShownMenu shown;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            shown = {menu, menu->pos()};
            menu->close();
        }
    });
    closer.start();
    open();
    return shown;
}

class MainWindowMenus : public WindowInTestFolders {
protected:
    QAction *item(const char *name) { return form->findChild<QAction *>(QString::fromLatin1(name)); }
    // A document of n one-second sections in the working cassette.
    void sections(int n)
    {
        form->Doc().CloseCassetteStream();
        std::string all, entries;
        for (int i = 1; i <= n; ++i) {
            const auto start = static_cast<uint32_t>(all.size());
            all += fixture::audio(176400, static_cast<unsigned>(i));
            entries += fixture::entry(i, start, static_cast<uint32_t>(all.size()));
        }
        fixture::write(WorkingFiles::Cassette(work.path() + "/"), all + fixture::header(fixture::pcmWord()) + entries);
        form->Doc().FCassType = ctPCM;
        ASSERT_TRUE(form->ReadCassetteFooter());
        form->Doc().CloseCassetteStream();
    }
};

} // namespace

TEST_F(MainWindowMenus, EachMenuButtonOpensItsMenuUnderTheButton)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const struct {
        const char *button;
        QMenu *menu;
    } cases[] = {{"fileButton", form->FMenus.FileMenu},       {"editButton", form->FMenus.EditMenu},
                 {"optionsButton", form->FMenus.OptionsMenu}, {"helpButton", form->FMenus.HelpMenu},
                 {"sendButton", form->FMenus.EMailMenu}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QWidget *button = form->findChild<QWidget *>(QString::fromLatin1(c.button));
        const ShownMenu shown = MenuShownBy([&] { QTest::mousePress(button, Qt::LeftButton, {}, QPoint(2, 2)); });
        EXPECT_EQ(shown.menu, c.menu);
        EXPECT_EQ(shown.pos, button->mapToGlobal(QPoint(0, button->height())));
        EXPECT_FALSE(form->FMenus.MenuTimer->isActive());
    }
    // Resting on a button starts the two-second timer; leaving it stops it.
    MenuButtonMouseEnter(*form, 2);
    EXPECT_TRUE(form->FMenus.MenuTimer->isActive());
    EXPECT_EQ(form->FMenus.MenuTimer->interval(), 2000);
    EXPECT_EQ(form->FMenus.FActiveMenuButton, 2);
    MenuButtonMouseLeave(*form, 2);
    EXPECT_FALSE(form->FMenus.MenuTimer->isActive());
    QWidget *options = form->findChild<QWidget *>(QStringLiteral("optionsButton"));
    QCursor::setPos(options->mapToGlobal(options->rect().center()));
    const ShownMenu rested = MenuShownBy([&] { form->MenuTimerTimer(); });
    EXPECT_EQ(rested.menu, form->FMenus.OptionsMenu);
    // The pointer still on the button when the menu closed does not open it again by resting;
    // once it left, it does.
    MenuButtonMouseEnter(*form, 2);
    EXPECT_FALSE(form->FMenus.MenuTimer->isActive());
    MenuButtonMouseLeave(*form, 2);
    MenuButtonMouseEnter(*form, 2);
    EXPECT_TRUE(form->FMenus.MenuTimer->isActive());
    MenuButtonMouseLeave(*form, 2);
    // A menu closed with the pointer elsewhere (an item chosen below the button): coming back to
    // the button at once rests there anew.
    QCursor::setPos(options->mapToGlobal(QPoint(0, options->height() + 40)));
    EXPECT_EQ(MenuShownBy([&] { form->MenuTimerTimer(); }).menu, form->FMenus.OptionsMenu);
    MenuButtonMouseEnter(*form, 2);
    EXPECT_TRUE(form->FMenus.MenuTimer->isActive());
    MenuButtonMouseLeave(*form, 2);

    // The settings menu from the keyboard opens at the settings button, not at the screen's corner.
    const ShownMenu settings = MenuShownBy([&] { QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier); });
    EXPECT_EQ(settings.menu, form->FMenus.PopupMenu2);
    const QWidget *more = form->findChild<QWidget *>(QStringLiteral("moreButton"));
    // At the button's top-left corner, moved left only as far as the screen's edge asks.
    const QPoint corner = more->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(settings.pos.y(), corner.y());
    EXPECT_LE(settings.pos.x(), corner.x());
    EXPECT_GT(settings.pos.x() + settings.menu->width(), corner.x());
}

TEST_F(MainWindowMenus, FileMenuFollowsTheRecorderWhenItOpens)
{
    QPoint at;
    form->FMenus.FActiveMenuButton = 0;
    PrepareButtonMenu(*form, at);
    for (const char *name : {"New1", "Open2", "Save1", "SaveAs1", "Close1", "Print1"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    item("Import1")->setEnabled(false);
    form->FPlaying = true;
    EXPECT_EQ(PrepareButtonMenu(*form, at), form->FMenus.FileMenu);
    for (const char *name : {"New1", "Open2", "Save1", "SaveAs1", "Close1", "Print1", "Export1", "Settings3"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_FALSE(item("Import1")->isEnabled()) << "Import keeps its state";
    EXPECT_TRUE(item("Exit2")->isEnabled());
    form->FPlaying = false;
}

TEST_F(MainWindowMenus, AlwaysOnTopKeepsItsThreeItemsTheSettingAndTheWindowInStep)
{
    form->TrayIcon();
    auto checks = [&] {
        return std::to_string(item("AlwaysonTop1")->isChecked()) + std::to_string(item("AlwaysonTop2")->isChecked()) +
               std::to_string(item("AlwaysonTop3")->isChecked());
    };
    form->WriteSetting("OnTop", "OFF");
    form->ApplyOnTop();
    // From each menu's own item in turn: the item toggles itself first, as a click does.
    const struct {
        const char *item;
        const char *setting;
        const char *checks;
    } cases[] = {{"AlwaysonTop3", "ON", "111"}, {"AlwaysonTop2", "OFF", "000"}, {"AlwaysonTop1", "ON", "111"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        item(c.item)->trigger();
        EXPECT_EQ(form->ReadSetting("OnTop"), c.setting);
        EXPECT_EQ(checks(), c.checks);
        EXPECT_EQ(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint), std::string(c.setting) == "ON");
    }
    // Refused while playing: the clicked item goes back, nothing else changes.
    form->FPlaying = true;
    item("AlwaysonTop3")->trigger();
    EXPECT_EQ(form->ReadSetting("OnTop"), "ON");
    EXPECT_EQ(checks(), "111");
    form->FPlaying = false;
    form->WriteSetting("OnTop", "OFF");
}

// The About box, from each of its items, opens with the window out of the topmost band and puts
// it back there afterwards; the key that closes the box does not act on the window.
TEST_F(MainWindowMenus, TheAboutBoxLeavesTheTopmostBandWhileOpen)
{
    form->TrayIcon();
    form->WriteSetting("OnTop", "ON");
    form->ApplyOnTop();
    for (const char *name : {"About1", "About2", "About3"}) {
        SCOPED_TRACE(name);
        form->Keys.FSkipNextKey = false;
        bool about = false, topmostWhileOpen = true;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            about = dynamic_cast<TAboutForm *>(box) != nullptr;
            topmostWhileOpen = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (box)
                box->close();
        });
        item(name)->trigger();
        EXPECT_TRUE(about);
        EXPECT_FALSE(topmostWhileOpen);
        EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(form->Keys.FSkipNextKey);
    }
    form->WriteSetting("OnTop", "OFF");
}

TEST_F(MainWindowMenus, TickerSpeedDirectionAndLoopItems)
{
    form->TrayIcon();
    item("Fast1")->trigger();
    EXPECT_EQ(form->ReadSetting("MSpeed"), "Fast");
    EXPECT_EQ(form->Panel.mname->Speed(), tsFast);
    EXPECT_TRUE(item("Fast1")->isChecked());
    EXPECT_FALSE(item("Slow1")->isChecked());
    item("None1")->trigger();
    EXPECT_EQ(form->ReadSetting("MDirection"), "None");
    EXPECT_EQ(form->Panel.mname->Direction, tdNone);
    item("Right1")->trigger();
    EXPECT_EQ(form->Panel.mname->Direction, tdRight);
    EXPECT_FALSE(item("None1")->isChecked());
    form->WriteSetting("MSpeed", "Slow");
    form->WriteSetting("MDirection", "Left");

    // The two loop items and the window's flag stay one.
    item("Loop2")->trigger();
    EXPECT_TRUE(form->Settings.FLoopMessage);
    EXPECT_TRUE(item("Loop1")->isChecked());
    item("Loop1")->trigger();
    EXPECT_FALSE(form->Settings.FLoopMessage);
    EXPECT_FALSE(item("Loop2")->isChecked());

    // So do the Options menu's and the tray's transcription items, each toggling once.
    item("TranscriptionMode1")->trigger();
    EXPECT_TRUE(form->GetTranscription());
    EXPECT_TRUE(item("TranscriptionMode2")->isChecked());
    item("TranscriptionMode2")->trigger();
    EXPECT_FALSE(form->GetTranscription());
    EXPECT_FALSE(item("TranscriptionMode1")->isChecked());
}

TEST_F(MainWindowMenus, SectionMenuAndDeleteAllSections)
{
    sections(3);
    form->Notes.edSubject->setText(QStringLiteral("Optics"));
    form->Doc().FModified = false;
    form->PrepareSectionMenu();
    EXPECT_TRUE(item("DeleteCassette1")->isEnabled());
    form->FPlaying = true;
    form->PrepareSectionMenu();
    for (const char *name : {"delMsg", "DeleteCassette1", "ListNotations1", "RearrangeCassette1", "EnterNote1"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    form->FPlaying = false;
    form->PrepareSectionMenu();

    // No: nothing at all changes.
    boxes->answers = {mrNo};
    item("DeleteCassette1")->trigger();
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown.back().text, "Delete All Sections in Current Lecture file?");
    EXPECT_EQ(boxes->shown.back().caption, "Confirm Delete All");
    EXPECT_EQ(form->Doc().FSectionCount, 3);
    EXPECT_FALSE(form->Doc().FModified);
    // Yes: the audio goes, the header fields stay, the document is modified.
    boxes->answers = {mrYes};
    form->DeleteCassette1Click();
    EXPECT_EQ(form->Doc().FSectionCount, 0);
    EXPECT_TRUE(form->Doc().FModified);
    EXPECT_EQ(form->Notes.edSubject->text(), QStringLiteral("Optics"));
    EXPECT_FALSE(item("delMsg")->isEnabled());
}

TEST_F(MainWindowMenus, KeysReachTheMenuCommands)
{
    std::vector<std::string> opened;
    Shell::SetOpener([&](const std::string &target) {
        opened.push_back(target);
        return true;
    });
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F1);
    QTest::keyClick(form.get(), Qt::Key_H, Qt::AltModifier);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], form->FProgramFolder + "Help/index.html");
    Shell::SetOpener(nullptr);

    // Alt+Del: one section while there are sections, else all of them.
    sections(2);
    boxes->answers = {mrNo};
    QTest::keyClick(form.get(), Qt::Key_Delete, Qt::AltModifier);
    ASSERT_FALSE(boxes->shown.empty());
    EXPECT_EQ(boxes->shown.back().text, "Delete Section?");
    form->Doc().FSectionCount = 0;
    boxes->answers = {mrNo};
    QTest::keyClick(form.get(), Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(boxes->shown.back().text, "Delete All Sections in Current Lecture file?");

    // Ctrl+B and Ctrl+U in the notes.
    form->Notes.reNotes->setPlainText(QStringLiteral("words"));
    form->Notes.reNotes->setFocus();
    form->Notes.reNotes->selectAll();
    const struct {
        Qt::Key key;
        TFontStyles style;
    } styles[] = {{Qt::Key_B, fsBold}, {Qt::Key_U, fsUnderline}};
    for (const auto &s : styles) {
        QTest::keyClick(form->Notes.reNotes, s.key, Qt::ControlModifier);
        EXPECT_TRUE(form->Notes.reNotes->SelAttributes.GetStyle() & s.style) << int(s.style);
        QTest::keyClick(form->Notes.reNotes, s.key, Qt::ControlModifier);
        EXPECT_FALSE(form->Notes.reNotes->SelAttributes.GetStyle() & s.style) << int(s.style);
    }
    EXPECT_EQ(form->Notes.reNotes->toPlainText(), "words");
}

TEST_F(MainWindowMenus, VolumeAndPreRewindHotKeys)
{
    const struct {
        int32_t before;
        bool up;
        int32_t after;
    } volumes[] = {{30000, true, 34000}, {63000, true, 65535}, {30000, false, 26000}, {2000, false, 0}, {-1, true, 4000}};
    for (const auto &v : volumes) {
        form->Volume.FOutVolume = v.before;
        v.up ? form->HKVolUpHotKey() : form->HKVolDownHotKey();
        EXPECT_EQ(form->Volume.FOutVolume, v.after) << v.before << (v.up ? " up" : " down");
        EXPECT_TRUE(form->Keys.HKTimer->isActive());
    }

    // 0.3 s back in whole frames, never before the section start.
    sections(2);
    form->GoToSection(2);
    const int64_t start = form->Doc().GetMessageStart();
    const int64_t back = 3 * 176400 / 10; // 0.3 s of 44.1 kHz 16-bit stereo, a whole number of frames
    form->TheTransport().SetCurrentPos(start + 100000);
    EXPECT_TRUE(form->PreRewind());
    EXPECT_EQ(form->Doc().GetCurrentPos(), start + 100000 - back);
    form->PreRewind();
    form->PreRewind();
    EXPECT_EQ(form->Doc().GetCurrentPos(), start);
    form->FRecording = true;
    EXPECT_FALSE(form->PreRewind());
    form->FRecording = false;
}

TEST_F(MainWindowMenus, PreRewindWhilePlayingGoesBackAtNormalSpeedAndPlaysOn)
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    sections(1);
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    card.RunFor(500);
    form->PlayFaster();
    ASSERT_NE(form->TheTransport().Player.PlayRate, 0);
    card.RunFor(200);
    form->TheTransport().Player.Timer2Timer();
    const int64_t before = form->TheTransport().CurrentPos();
    ASSERT_TRUE(form->PreRewind());
    EXPECT_EQ(form->TheTransport().Player.PlayRate, 0) << "back to normal speed";
    EXPECT_EQ(form->Doc().GetCurrentPos(), std::max<int64_t>(form->Doc().GetMessageStart(), before - 3 * 176400 / 10));
    EXPECT_TRUE(form->FPlaying);
    card.RunFor(3000);
    EXPECT_FALSE(form->FPlaying) << "plays on to the section end";
    Audio::DeliverPending();
    card.Reset();
}

TEST_F(MainWindowMenus, StartUpStepAppliesTheTopmostSettingOnce)
{
    form->WriteSetting("OnTop", "ON");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_TRUE(form->Window.Timer9->isActive());
    EXPECT_EQ(form->Window.Timer9->interval(), 700);
    form->overrideWindowFlags(form->windowFlags().setFlag(Qt::WindowStaysOnTopHint, false));
    form->Timer9Timer();
    EXPECT_FALSE(form->Window.FStartupInfoPending);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->repaint();
    EXPECT_FALSE(form->Window.Timer9->isActive()) << "later paints do not start it again";
    form->WriteSetting("OnTop", "OFF");
}
