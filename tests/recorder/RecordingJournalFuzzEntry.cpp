// Fuzz entry point of the recording journal and the recovery it drives, and of the note a session
// leaves in the working files' lock file. Built only with -DQUORVEL_FUZZ, as the lecture-file entry
// is. The input is split into a journal and a cassette at its first byte's share of its length,
// or, when it holds parts (tests/FuzzParts.h), is the journal, the cassette and the file of an
// insert recording that was under way; recovery must never crash, hang or write
// outside the working folder, however they disagree, and no audio the cassette held before the
// recording the journal names vanishes: those bytes are all there afterwards, as they were (all of
// them, when the journal does not fit the cassette and is set aside). The
// whole input is read as a lock note too.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "FuzzParts.h"
#include "base/Classes.h"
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
    const auto *bytes = reinterpret_cast<const char *>(data);
    const std::vector<std::string> parts = FuzzParts(data, size);
    const bool withInsert = parts.size() >= 3;
    std::string journalBytes, cassette;
    if (withInsert) {
        journalBytes = parts[0];
        cassette = parts[1];
        FuzzWrite(WorkingFiles::Insert(folder), parts[2]);
    } else {
        const size_t split = size ? data[0] * size / 256 : 0;
        journalBytes.assign(bytes, split);
        cassette.assign(bytes + split, size - split);
    }
    FuzzWrite(WorkingFiles::Journal(folder), journalBytes);
    FuzzWrite(WorkingFiles::Cassette(folder), cassette);
    const auto journal = TRecordingJournal::Parse(journalBytes);
    // The cassette's bytes before the running recording began; without a journal, all of them
    // but the part of a frame at the end (where a missing directory is put).
    // An insert recording's audio goes in at its start, or, without a journal that fits, into a
    // section filed at the end, where the directory the recovery finds begins: the bytes kept end
    // there.
    int64_t directory = -1;
    if (withInsert) {
        TFileStream stream(WorkingFiles::Cassette(folder), fmOpenRead | fmShareDenyNone);
        directory = FindDirectoryMagic(stream, stream.GetSize());
    }
    const auto keptOf = [&](bool fits) {
        size_t n = fits ? cassette.size() : cassette.size() / 4 * 4;
        if (fits && (journal->Kind == TRecordingJournal::jkNormal || withInsert))
            n = static_cast<size_t>(std::clamp<int64_t>(journal->RecordStartPos, 0, static_cast<int64_t>(n)));
        return directory >= 0 ? std::min(n, static_cast<size_t>(directory)) : n;
    };
    size_t kept = keptOf(journal.has_value());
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
        kept = keptOf(false);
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
