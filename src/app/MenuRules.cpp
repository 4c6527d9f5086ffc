/*
 * Pure functions that turn recorder and document state into lists of item states, without touching
 * any widget. Each popup has its own rule, and most build their list through Enable, while
 * CompressItem serves the two menus that offer compression. A field left unset tells the applying
 * code to leave that property alone, so separate rules can set different properties of one item.
 */
#include "app/MenuRules.h"

namespace MenuRules {

namespace {

// The paused flags are not consulted, so a paused recording counts as running as long as its
// recording flag is set.
bool Running(const TransportState &t) { return t.playing || t.recording; }

void Enable(MenuItemStates &out, std::initializer_list<const char *> names, bool enabled)
{
    for (const char *name : names)
        out.push_back({name, enabled, std::nullopt, std::nullopt});
}

// The caption follows the audio format even when the item is disabled: an open Vorbis document
// with two sections reads "Decompress" during playback, but greyed.
MenuItemState CompressItem(const char *name, const TransportState &t, const DocumentState &d)
{
    return {name, !Running(t) && d.hasAudio,
            std::string(d.vorbis ? "Decompress Lecture file ..." : "Compress Lecture file ..."), std::nullopt};
}

} // namespace

MenuItemStates FileMenu(const TransportState &t, const DocumentState &d)
{
    MenuItemStates out;
    // While running, the document does not matter: the whole fixed set goes off.
    if (Running(t)) {
        Enable(out, {"New1", "Open2", "Save1", "SaveAs1", "Print1", "Close1", "AvailableSpace2", "Settings3", "Export1"},
               false);
        return out;
    }
    Enable(out, {"New1", "Open2", "AvailableSpace2", "Settings3"}, true);
    Enable(out, {"Save1", "SaveAs1", "Print1", "Close1"}, d.cassetteIn);
    // Either kind of content is enough, so notes without any section can be exported.
    Enable(out, {"Export1"}, d.hasText || d.hasAudio);
    return out;
}

MenuItemStates SettingsMenu(const TransportState &t, const DocumentState &d)
{
    MenuItemStates out;
    Enable(out, {"AvailableSpace1", "Settings2", "AlwaysonTop1"}, !Running(t));
    Enable(out, {"EMailAudio1"}, d.hasAudio);
    Enable(out, {"EMailText1"}, d.hasText);
    Enable(out, {"EMailAll1"}, d.hasAudio && d.hasText);
    out.push_back(CompressItem("Compress1", t, d));
    return out;
}

MenuItemStates OptionsMenu(const TransportState &t, const DocumentState &d)
{
    return {CompressItem("Compress2", t, d)};
}

MenuItemStates EditMenu(const TransportState &t, const DocumentState &d)
{
    MenuItemStates out;
    Enable(out, {"AudioEditor1"}, !d.currentSectionEmpty && !Running(t));
    return out;
}

MenuItemStates SectionMenu(const TransportState &t, const DocumentState &d)
{
    MenuItemStates out;
    Enable(out, {"delMsg", "DeleteCassette1", "ListNotations1", "RearrangeCassette1", "EnterNote1"},
           !Running(t) && d.sectionCount != 0);
    return out;
}

// Takes no transport state, so these items stay available during playback and recording.
MenuItemStates EMailMenu(bool sendEmailEnabled, const DocumentState &d)
{
    MenuItemStates out;
    Enable(out, {"EMailAudio2"}, sendEmailEnabled && d.hasAudio);
    Enable(out, {"EMailText2"}, sendEmailEnabled && d.hasText);
    Enable(out, {"EMailAll2"}, sendEmailEnabled && d.hasAudio && d.hasText);
    return out;
}

MenuItemStates TrayMenu(const TransportState &t)
{
    // Recording wins if both flags are set: Play1 is disabled and Record1 offers "Stop Recording".
    // With playback alone, Play1 offers "Stop Section" and Record1 is disabled.
    const bool playingOnly = t.playing && !t.recording;
    return {
        {"Play1", !t.recording, std::string(playingOnly ? "Stop Section" : "Play Section"), std::nullopt},
        {"Record1", !playingOnly, std::string(t.recording ? "Stop Recording" : "Start Recording"), std::nullopt},
        {"Settings1", !Running(t), std::nullopt, std::nullopt},
        {"AlwaysonTop2", !Running(t), std::nullopt, std::nullopt},
    };
}

// Leaves the enabled state unset, so what SettingsMenu and TrayMenu decided for these names stays.
MenuItemStates OnTopChecks(bool onTop)
{
    MenuItemStates out;
    for (const char *name : {"AlwaysonTop1", "AlwaysonTop2", "AlwaysonTop3"})
        out.push_back({name, std::nullopt, std::nullopt, onTop});
    return out;
}

bool CanToggleOnTop(const TransportState &t) { return !Running(t); }

MenuItemStates LoopChecks(bool loop)
{
    return {{"Loop1", std::nullopt, std::nullopt, loop}, {"Loop2", std::nullopt, std::nullopt, loop}};
}

} // namespace MenuRules
