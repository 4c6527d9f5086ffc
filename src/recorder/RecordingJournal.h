#pragma once
// The journal of a running recording: a small file beside the working cassette that holds what
// the recording keeps in memory until it stops (the section directory it took from the cassette,
// where the new audio goes and how much of it was stored). It is written when a recording starts
// and again every few seconds, and removed once the recording is filed; a journal found at start
// means the program ended while recording, and it is what puts the directory back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TFileStream;

struct TRecordingJournal {
    enum TKind : uint32_t {
        jkNormal = 0,   // new audio goes over the directory, from RecordStartPos on
        jkInsert = 1,   // new audio goes to the insert file; the cassette is untouched
        jkSplicing = 2, // the insert file's audio is being moved into the cassette
    };
    TKind Kind = jkNormal;
    int64_t RecordStartPos = 0; // where the new audio lands in the cassette
    int64_t CassetteSize = 0;   // the cassette's size when the recording started
    int64_t Recorded = 0;       // bytes of new audio stored when the journal was written
    int64_t Moved = 0;          // splicing: bytes of the old tail already moved up
    int32_t CurrentSection = 0;
    std::vector<uint8_t> Directory; // the directory as it was at the start (marker onwards)

    std::string Bytes() const;
    static std::optional<TRecordingJournal> Parse(const std::string &bytes);
};

namespace RecordingJournal {
// Replaces the journal file in one step (a crash leaves the old or the new one); false on failure.
bool Write(const std::string &path, const TRecordingJournal &journal);
// The largest journal a recording writes: its header and the deepest directory a document can
// hold. A file larger than this is no journal of ours and is never read.
int64_t MaxSize();
// None when there is no journal or it is damaged; a journal that is there but cannot be read
// (the disk fails) is none as well, with the reason in unreadable: it may be all that tells
// where a recording went, so it is no reason to recover without it. A file that is there but is
// no journal (larger than any journal, or damaged) is none, with the reason in refused; only
// MaxSize() bytes of a file are ever read.
std::optional<TRecordingJournal> Read(const std::string &path, std::string *unreadable = nullptr,
                                      std::string *refused = nullptr);
// Removes the temporaries a write killed before its rename left beside the journal (those of
// processes that no longer run): the journal itself, old or new, is what counts.
void RemoveLeftTemporaries(const std::string &path);
// The same for every working file of folder (ending in "/"): the temporaries of the edit journal,
// the notes and the other working files that a write killed before its rename left.
void RemoveLeftWorkingTemporaries(const std::string &folder);
// Updates only the count of moved bytes of an open journal file (one small write, cheap enough
// for every chunk of a splice).
void WriteMoved(TFileStream &journal, int64_t moved);
} // namespace RecordingJournal
