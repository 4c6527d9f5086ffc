// Fuzz entry point of the audio editor's cut journal and undo file, as the next start finds them
// after a cut or an undo was broken off. Built only with -DQUORVEL_FUZZ. The input holds, as parts
// (tests/FuzzParts.h), the journal, the working cassette and the undo file (an empty part: no such
// file). Finishing must never crash or hang, nor write outside the working folder; the journal is
// gone afterwards exactly when the cut or undo was finished.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "FuzzParts.h"
#include "base/SysUtils.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/WorkingFiles.h"

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A write past 64 MB fails as on a full disk instead of filling the machine's.
    static const bool limited = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 20, 64 << 20};
        AudioEditPcmCut::Chunk = 4096;
        return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    (void)limited;
    const std::string folder = FuzzFolder();
    const std::string journal = folder + WorkingFiles::EditJournalName;
    const std::string cassette = WorkingFiles::Cassette(folder);
    const std::string undo = folder + WorkingFiles::EditUndoPcmName;
    for (const std::string &file : {journal, cassette, undo})
        DeleteFile(file);
    const std::vector<std::string> parts = FuzzParts(data, size);
    const std::string files[] = {journal, cassette, undo};
    for (size_t i = 0; i < parts.size() && i < std::size(files); ++i)
        if (!parts[i].empty())
            std::ofstream(files[i], std::ios::binary | std::ios::trunc)
                .write(parts[i].data(), static_cast<std::streamsize>(parts[i].size()));

    if (AudioEditPcmCut::FinishInterrupted(folder, cassette) && (FileExists(journal) || FileExists(undo)))
        std::abort();
    return 0;
}
#endif
