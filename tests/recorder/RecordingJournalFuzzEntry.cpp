// Fuzz entry point of the recording journal and the recovery it drives, and of the note a session
// leaves in the working files' lock file. Built only with -DQUORVEL_FUZZ, as the lecture-file entry
// is. The input is split into a journal and a cassette; recovery must never crash, hang or write
// outside the working folder, however they disagree, and no audio the cassette held before the
// recording the journal names vanishes: those bytes are all there afterwards, as they were (all of
// them, when the journal does not fit the cassette and is set aside). The
// whole input is read as a lock note too.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "base/SysUtils.h"
#include "recorder/RecordingJournal.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string folder = FuzzFolder();
    const size_t split = size ? data[0] * size / 256 : 0;
    const auto *bytes = reinterpret_cast<const char *>(data);
    std::ofstream(WorkingFiles::Journal(folder), std::ios::binary | std::ios::trunc)
        .write(bytes, static_cast<std::streamsize>(split));
    std::ofstream(WorkingFiles::Cassette(folder), std::ios::binary | std::ios::trunc)
        .write(bytes + split, static_cast<std::streamsize>(size - split));
    const auto journal = TRecordingJournal::Parse(std::string(bytes, split));
    // The cassette's bytes before the running recording began; without a journal, all of them
    // but the part of a frame at the end (where a missing directory is put).
    const std::string cassette(bytes + split, size - split);
    size_t kept = journal ? cassette.size() : cassette.size() / 4 * 4;
    if (journal && journal->Kind == TRecordingJournal::jkNormal)
        kept = static_cast<size_t>(std::clamp<int64_t>(journal->RecordStartPos, 0, static_cast<int64_t>(kept)));
    std::string savingAs;
    if (const auto document = WorkingFiles::ParseLockNote(std::string(bytes, size), &savingAs))
        if (WorkingFiles::LockNote(*document, savingAs) != std::string(bytes, size))
            __builtin_trap(); // a note that reads must be exactly the one written for its document
    const TRecoveryResult result =
        RecordingRecovery::Recover(folder, "1%01.01.2026|2%00:00:00", MakePcmFormatWord(2, 16, 44100));
    // A journal that does not fit the cassette is set aside whole, and the cassette recovered as
    // one without a journal is.
    if (!result.JournalRefused.empty()) {
        if (result.JournalKept.empty() || !FileExists(result.JournalKept))
            __builtin_trap(); // set aside, but not kept
        kept = cassette.size() / 4 * 4;
    }
    std::ifstream after(WorkingFiles::Cassette(folder), std::ios::binary);
    std::string now(kept, '\0');
    after.read(now.data(), static_cast<std::streamsize>(kept));
    if (!result.Failed && (after.gcount() != static_cast<std::streamsize>(kept) || now != cassette.substr(0, kept)))
        __builtin_trap(); // audio that was there is gone or changed
    WorkingFiles::DeleteAll(folder);
    if (!result.JournalKept.empty())
        DeleteFile(result.JournalKept);
    return 0;
}
#endif
