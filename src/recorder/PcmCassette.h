#pragma once
// The PCM working cassette as a file: its directory (found in the last 74000 bytes), writing an
// edited directory back in place, and packing (removing the audio of deleted sections by moving
// the later audio down, in place, under a journal).
#include <cstdint>
#include <optional>
#include <string>

#include "recorder/SectionDirectory.h"

class IProgress;

namespace PcmCassette {

struct TCassetteDirectory {
    SectionDirectory Directory;
    int64_t Offset = 0;  // the marker's offset: the end of the audio
};

// The directory of a cassette file; nullopt when the file cannot be read or holds no directory
// (why, when given, then names the file and says which).
std::optional<TCassetteDirectory> ReadDirectory(const std::string &cassette, std::string *why = nullptr);
// Writes an edited directory over the one at its offset (the entry count may change; the file
// is cut after it), in one step: what it replaces is kept in a journal beside the cassette until
// the new directory is on the disk, and put back when the write fails. Raises the stream errors.
void WriteDirectory(const std::string &cassette, const TCassetteDirectory &directory);
// Puts back the directory a write that was cut off (or could not put it back itself) left a
// journal of; false when that cannot be done now (the journal then stays).
bool FinishDirectoryWrite(const std::string &cassette);

struct TPackResult {
    bool Packed = false;       // false: no directory was found; nothing changed
    int64_t AudioEnd = 0;      // the end of the packed audio (the directory's new offset)
    bool CurrentFound = false; // the section `current` is live after the pack
    int64_t Start = 0, End = 0;  // its new range
};
// Removes the audio of every deleted entry: the live sections move down to close the gaps,
// keeping their numbers and titles, and the directory is rewritten with the live entries only.
// Every entry is visited once, in audio order; ranges are held within the audio, an overlap with
// the audio already taken is dropped from the later entry, and a zero-length entry is kept as
// it is. The moves and the new directory go under the journal of the audio editor's cut
// (AudioEditPcmCut::PackJournalled), so a run ended at any moment leaves the cassette as it was
// or packed once the next start has finished it. Progress: "Packing...", in bytes of the audio.
// Raises the stream errors.
TPackResult Pack(const std::string &cassette, int32_t current, IProgress *progress);

} // namespace PcmCassette
