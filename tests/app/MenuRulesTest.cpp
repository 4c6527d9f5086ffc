// Menu items in every transport state: what is enabled, what the tray items read, and the check
// items that must agree with each other.
#include "app/MenuItemApply.h"
#include "app/MenuRules.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>
#include <map>

namespace {

// One row of the transport table the tests loop over. The running flag is written out by hand, not
// derived from the transport, so the expected value does not lean on the code under test.
struct NamedState {
    const char *name;
    TransportState transport;
    bool running; // playing or recording, paused or not
};
// The flags stand in the order playing, recording, playback paused, recording paused, and a paused
// state keeps its main flag set too. TrayMenuInEveryTransportState reads this array by index, so a
// row added or moved here needs the same change there.
const NamedState kStates[] = {
    {"stopped", {}, false},
    {"playing", {true, false, false, false}, true},
    {"playback paused", {true, false, true, false}, true},
    {"recording", {false, true, false, false}, true},
    {"recording paused", {false, true, false, true}, true},
};

// Indexes the items by name. A name that occurs twice fails the test, yet the first item stays in
// the map and the run goes on. The callers look names up with at(), which throws for a missing one
// and so fails the test as well.
std::map<std::string, MenuItemState> ByName(const MenuItemStates &items)
{
    std::map<std::string, MenuItemState> map;
    for (const auto &item : items)
        EXPECT_TRUE(map.emplace(item.name, item).second) << "twice: " << item.name;
    return map;
}

// A document whose content holds none of the tested items back, so that in the loops over kStates
// their state depends on the transport alone.
DocumentState OpenDocument()
{
    DocumentState d;
    d.cassetteIn = true;
    d.sectionCount = 3;
    d.hasAudio = d.hasText = true;
    d.currentSectionEmpty = false;
    return d;
}

} // namespace

// The enabled member is an optional bool. An item without a value equals neither true nor false,
// so each comparison also demands that the rule has set one.
TEST(MenuRules, FileMenuInEveryTransportState)
{
    for (const auto &state : kStates) {
        SCOPED_TRACE(state.name);
        auto items = ByName(MenuRules::FileMenu(state.transport, OpenDocument()));
        for (const char *name : {"New1", "Open2", "Save1", "SaveAs1", "Print1", "Close1", "AvailableSpace2",
                                 "Settings3", "Export1"})
            EXPECT_EQ(items.at(name).enabled, !state.running) << name;
        // Import and Exit keep their state.
        EXPECT_FALSE(items.count("Import1"));
        EXPECT_FALSE(items.count("Exit2"));
    }
}

TEST(MenuRules, FileMenuFollowsTheDocumentWhenStopped)
{
    DocumentState none;
    auto items = ByName(MenuRules::FileMenu({}, none));
    EXPECT_TRUE(*items.at("New1").enabled);
    EXPECT_TRUE(*items.at("Open2").enabled);
    EXPECT_FALSE(*items.at("Save1").enabled);
    EXPECT_FALSE(*items.at("Close1").enabled);
    EXPECT_FALSE(*items.at("Export1").enabled);

    // Text alone or audio alone is enough for Export; the two cases together rule out a condition
    // that asks for both.
    DocumentState textOnly;
    textOnly.cassetteIn = true;
    textOnly.hasText = true;
    EXPECT_TRUE(*ByName(MenuRules::FileMenu({}, textOnly)).at("Export1").enabled);
    DocumentState audioOnly;
    audioOnly.cassetteIn = audioOnly.hasAudio = true;
    EXPECT_TRUE(*ByName(MenuRules::FileMenu({}, audioOnly)).at("Export1").enabled);
}

TEST(MenuRules, SettingsOptionsEditAndSectionMenusInEveryTransportState)
{
    for (const auto &state : kStates) {
        SCOPED_TRACE(state.name);
        auto settings = ByName(MenuRules::SettingsMenu(state.transport, OpenDocument()));
        for (const char *name : {"AvailableSpace1", "Settings2", "AlwaysonTop1", "Compress1"})
            EXPECT_EQ(settings.at(name).enabled, !state.running) << name;
        // The mail items ignore the transport: with a full document they stay enabled even while
        // playing or recording.
        for (const char *name : {"EMailAudio1", "EMailText1", "EMailAll1"})
            EXPECT_EQ(settings.at(name).enabled, true) << name;
        EXPECT_EQ(ByName(MenuRules::OptionsMenu(state.transport, OpenDocument())).at("Compress2").enabled,
                  !state.running);
        EXPECT_EQ(ByName(MenuRules::EditMenu(state.transport, OpenDocument())).at("AudioEditor1").enabled,
                  !state.running);
        auto sections = ByName(MenuRules::SectionMenu(state.transport, OpenDocument()));
        for (const char *name : {"delMsg", "DeleteCassette1", "ListNotations1", "RearrangeCassette1", "EnterNote1"})
            EXPECT_EQ(sections.at(name).enabled, !state.running) << name;
    }
}

TEST(MenuRules, DocumentDependentItemsWhenStopped)
{
    // Without text the audio can still be mailed, but the text item and the item for both are off.
    DocumentState pcm = OpenDocument();
    pcm.hasText = false;
    auto settings = ByName(MenuRules::SettingsMenu({}, pcm));
    EXPECT_TRUE(*settings.at("EMailAudio1").enabled);
    EXPECT_FALSE(*settings.at("EMailText1").enabled);
    EXPECT_FALSE(*settings.at("EMailAll1").enabled);
    EXPECT_EQ(*settings.at("Compress1").caption, "Compress Lecture file ...");

    DocumentState vorbis = OpenDocument();
    vorbis.vorbis = true;
    EXPECT_EQ(*ByName(MenuRules::OptionsMenu({}, vorbis)).at("Compress2").caption, "Decompress Lecture file ...");

    DocumentState empty;
    EXPECT_FALSE(*ByName(MenuRules::SettingsMenu({}, empty)).at("Compress1").enabled);
    EXPECT_FALSE(*ByName(MenuRules::EditMenu({}, empty)).at("AudioEditor1").enabled);
    for (const auto &item : MenuRules::SectionMenu({}, empty))
        EXPECT_FALSE(*item.enabled) << item.name;
}

TEST(MenuRules, TrayMenuInEveryTransportState)
{
    // While playback or recording runs, its own item reads as the stop command and stays enabled,
    // and the opposite item is disabled. A pause changes nothing in this, so the paused rows equal
    // the running ones.
    const struct {
        const char *state;
        bool playEnabled;
        const char *playCaption;
        bool recordEnabled;
        const char *recordCaption;
        bool othersEnabled;
    } rows[] = {
        {"stopped", true, "Play Section", true, "Start Recording", true},
        {"playing", true, "Stop Section", false, "Start Recording", false},
        {"playback paused", true, "Stop Section", false, "Start Recording", false},
        {"recording", false, "Play Section", true, "Stop Recording", false},
        {"recording paused", false, "Play Section", true, "Stop Recording", false},
    };
    // The entries rows[i] and kStates[i] must describe the same state; only their order ties them
    // together, and the name in rows serves the trace.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].state);
        auto items = ByName(MenuRules::TrayMenu(kStates[i].transport));
        EXPECT_EQ(items.at("Play1").enabled, rows[i].playEnabled);
        EXPECT_EQ(*items.at("Play1").caption, rows[i].playCaption);
        EXPECT_EQ(items.at("Record1").enabled, rows[i].recordEnabled);
        EXPECT_EQ(*items.at("Record1").caption, rows[i].recordCaption);
        EXPECT_EQ(items.at("Settings1").enabled, rows[i].othersEnabled);
        EXPECT_EQ(items.at("AlwaysonTop2").enabled, rows[i].othersEnabled);
    }
}

TEST(MenuRules, CheckItemsStayInStep)
{
    for (bool on : {true, false}) {
        const auto onTop = MenuRules::OnTopChecks(on);
        ASSERT_EQ(onTop.size(), 3u);
        for (const auto &item : onTop) {
            EXPECT_EQ(item.checked, on) << item.name;
            EXPECT_FALSE(item.enabled.has_value()) << "a check leaves the enabled state alone";
        }
        EXPECT_EQ(ByName(onTop).count("AlwaysonTop3"), 1u);
        const auto loop = MenuRules::LoopChecks(on);
        ASSERT_EQ(loop.size(), 2u);
        for (const auto &item : loop)
            EXPECT_EQ(item.checked, on) << item.name;
    }
    for (const auto &state : kStates)
        EXPECT_EQ(MenuRules::CanToggleOnTop(state.transport), !state.running) << state.name;
}

TEST(MenuRules, AppliedToTheWindowsActionsByName)
{
    QMenu tray;
    QAction *play = tray.addAction(QStringLiteral("Play Section"));
    play->setObjectName(QStringLiteral("Play1"));
    QAction *onTop = tray.addAction(QStringLiteral("Always on Top"));
    onTop->setObjectName(QStringLiteral("AlwaysonTop2"));
    TransportState playing;
    playing.playing = true;
    // TrayMenu returns more items than this small menu has, Record1 and Settings1 among them.
    // Names without an action are passed over, and the result counts the two that were applied.
    EXPECT_EQ(ApplyMenuItemStates(&tray, MenuRules::TrayMenu(playing)), 2);
    EXPECT_EQ(play->text(), QStringLiteral("Stop Section"));
    EXPECT_FALSE(onTop->isEnabled());
    ApplyMenuItemStates(&tray, MenuRules::OnTopChecks(true));
    EXPECT_TRUE(onTop->isChecked());
    // Still disabled from the playing state: the check item carries no enabled value, so applying
    // it must not switch the action back on.
    EXPECT_FALSE(onTop->isEnabled());
}

TEST(MenuRules, EMailMenuFollowsTheDocumentAndTheSendItem)
{
    DocumentState audioOnly = OpenDocument();
    audioOnly.hasText = false;
    auto items = ByName(MenuRules::EMailMenu(true, audioOnly));
    EXPECT_TRUE(*items.at("EMailAudio2").enabled);
    EXPECT_FALSE(*items.at("EMailText2").enabled);
    EXPECT_FALSE(*items.at("EMailAll2").enabled);
    EXPECT_TRUE(*ByName(MenuRules::EMailMenu(true, OpenDocument())).at("EMailAll2").enabled);
    // With the send item off, even a document with audio and text makes no mail item available.
    for (const auto &item : MenuRules::EMailMenu(false, OpenDocument()))
        EXPECT_FALSE(*item.enabled) << item.name;
}
