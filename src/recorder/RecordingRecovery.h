#pragma once
// Brings the working cassette of a program run that ended unexpectedly (killed, crashed, power
// lost) back into a document: the recording that was running when it ended becomes a section,
// from the journal that the recording kept beside the cassette; audio without any directory
// becomes one section. Nothing of the audio is removed.
#include <cstdint>
#include <string>

struct TRecoveryResult {
    bool HoldsAudio = false;     // the cassette now holds at least one live section
    bool RecordingFiled = false; // a recording that was running became a section
    int32_t SectionNumber = 0;   // that section's number
    int32_t SectionCount = 0;
    uint32_t FormatWord = 0;
};

namespace RecordingRecovery {

// Puts the working cassette of folder in order. title: the 128-byte title a filed recording
// gets; fallbackWord: the format word of a cassette whose directory is gone altogether. The
// journal is removed once its recording is filed.
TRecoveryResult Recover(const std::string &folder, const std::string &title, uint32_t fallbackWord);

// True when the cassette's bytes are exactly the audio part of the lecture file (the document
// was saved after its last change, so the leftover holds nothing new).
bool SavedIn(const std::string &cassette, const std::string &lectureFile);

// A free name for the recovered document: the name itself when no file has it, else the name
// with " (recovered)" before its extension, numbered "(2)", "(3)", ... when that is taken too.
std::string RecoveredFileName(const std::string &name);

} // namespace RecordingRecovery
