// Fuzz entry point of the recovery of a compressed document's working files. Built only with
// -DQUORVEL_FUZZ. The input holds, as parts (tests/FuzzParts.h), the recording journal, the
// footer, section files 1 and 2 and the insert file (an empty part: no such file). Recovery must
// never crash, hang or write outside the working folder; a section it files is one it lists, and
// what it put in order stays so: a second recovery finds the same sections. No audio it was given
// vanishes: the streams in the folder hold at least as many samples afterwards as before, but for
// an insert file whose section the journal says had taken it in already.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "FuzzParts.h"
#include "base/SysUtils.h"
#include "recorder/OggPlaySource.h"
#include "recorder/RecordingJournal.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

namespace {

// The samples the decoder reads in every stream of the folder: its section files and its insert.
int64_t samplesIn(const std::string &folder, bool withInsert)
{
    int64_t samples = 0;
    for (int n : WorkingFiles::SectionFileNumbers(folder))
        samples += std::max<int64_t>(0, OggFileSamples(WorkingFiles::SectionFile(folder, n)));
    if (withInsert)
        samples += std::max<int64_t>(0, OggFileSamples(WorkingFiles::Insert(folder)));
    return samples;
}

int64_t sizeOf(const std::string &file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    return in ? static_cast<int64_t>(in.tellg()) : -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A write past 64 MB fails as on a full disk instead of filling the machine's.
    static const bool limited = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 20, 64 << 20};
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    (void)limited;
    const std::string folder = FuzzFolder();
    WorkingFiles::DeleteAll(folder);
    const std::vector<std::string> parts = FuzzParts(data, size);
    const std::string files[] = {WorkingFiles::Journal(folder), WorkingFiles::Footer(folder),
                                 WorkingFiles::SectionFile(folder, 1), WorkingFiles::SectionFile(folder, 2),
                                 WorkingFiles::Insert(folder)};
    for (size_t i = 0; i < parts.size() && i < std::size(files); ++i)
        if (!parts[i].empty())
            std::ofstream(files[i], std::ios::binary | std::ios::trunc)
                .write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));

    // An insert whose section grew past the size the journal noted was spliced by its stop already:
    // the recovery lets it go, its audio being in the section.
    const auto journal = TRecordingJournal::Parse(parts.empty() ? std::string() : parts[0]);
    const bool spliced = journal && journal->Kind == TRecordingJournal::jkInsert &&
                         sizeOf(WorkingFiles::SectionFile(folder, journal->CurrentSection)) > journal->CassetteSize;
    const int64_t before = samplesIn(folder, !spliced);
    (void)RecordingRecovery::CompleteOggPagesEnd(files[2]);
    const TRecoveryResult result = RecordingRecovery::RecoverOgg(folder, "1%01.01.2026|2%00:00:00", 3);
    if (result.RecordingFiled && (result.SectionNumber <= 0 || result.SectionNumber > result.SectionCount))
        std::abort();
    if (samplesIn(folder, true) < before)
        std::abort(); // audio went that is neither in a section nor kept where it was
    // After a recovery that went through, a second one finds the same sections and nothing to file.
    const bool done = result.SectionCount > 0 || !result.HoldsAudio;
    const TRecoveryResult again = RecordingRecovery::RecoverOgg(folder, "1%01.01.2026|2%00:00:00", 3);
    if (done && (again.SectionCount != result.SectionCount || again.RecordingFiled))
        std::abort();
    WorkingFiles::DeleteAll(folder);
    for (const std::string &kept : {result.JournalKept, again.JournalKept})
        if (!kept.empty())
            DeleteFile(kept);
    return 0;
}
#endif
