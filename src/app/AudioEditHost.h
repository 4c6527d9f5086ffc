#pragma once
// What the audio editor needs of the main window: the open document, its transport commands
// and settings. The main window provides it; tests provide their own.
#include <string>

class LectureDocument;

class IAudioEditHost {
public:
    virtual ~IAudioEditHost() = default;
    virtual LectureDocument &Document() = 0;
    // Playback runs (paused or not) / is paused.
    virtual bool Playing() = 0;
    virtual bool PlayPaused() = 0;
    // The main window's play command from the document's position, and its stop command.
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // The main window's own decoder still holds the section file open.
    virtual bool DecodeOpen() = 0;
    virtual bool AutoRewind() = 0;
    virtual void SetAutoRewind(bool on) = 0;
    virtual std::string ReadSetting(const std::string &name) = 0;
    virtual void WriteSetting(const std::string &name, const std::string &value) = 0;
    // The editor's skin picture "Skin/Default/Editor.tga" beside the program.
    virtual std::string SkinFile() = 0;
    // The current section's range changed (a cut or an undo): the player takes it over.
    virtual void SectionChanged() = 0;
};
