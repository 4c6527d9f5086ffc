/*
 * Forwards the audio editor's requests to the main window's form. Document and settings are the
 * form's own, playback state and section changes go through its transport, and play and stop run
 * its button handlers. Since the decoder is reported as never open, a cut or undo left pending
 * runs at the editor's next timer tick.
 */
#include "app/AudioEditMainHost.h"

#include "app/KIVMainForm.h"
#include "recorder/Transport.h"

LectureDocument &TAudioEditMainHost::Document() { return FForm.Doc(); }
bool TAudioEditMainHost::Playing() { return FForm.TheTransport().Playing(); }
bool TAudioEditMainHost::PlayPaused() { return FForm.TheTransport().Player.PlayPaused; }
void TAudioEditMainHost::Play() { FForm.playButtonClick(); }
void TAudioEditMainHost::Stop() { FForm.stopButtonClick(); }
// The transport closes its decoder when playback stops.
bool TAudioEditMainHost::DecodeOpen() { return false; }
bool TAudioEditMainHost::AutoRewind() { return FForm.Settings.FAutoRewindOnStop; }
// This overwrites the form's own setting, so the editor puts the value it found back when it
// hides.
void TAudioEditMainHost::SetAutoRewind(bool on) { FForm.Settings.FAutoRewindOnStop = on; }
std::string TAudioEditMainHost::ReadSetting(const std::string &name) { return FForm.ReadSetting(name); }
void TAudioEditMainHost::WriteSetting(const std::string &name, const std::string &value)
{
    FForm.WriteSetting(name, value);
}
std::string TAudioEditMainHost::SkinFile() { return FForm.FProgramFolder + "Skin/Default/Editor.tga"; }
void TAudioEditMainHost::SectionChanged() { FForm.TheTransport().DocumentChanged(); }
