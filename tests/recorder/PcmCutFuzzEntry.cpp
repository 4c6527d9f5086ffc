// Fuzz entry point of the audio editor's cut of an uncompressed working cassette: a range is cut
// out in place and the cut is undone. Built only with -DQUORVEL_FUZZ. The input's first two bytes
// give the ends of the range as fractions of the cassette's size; the rest is the cassette (audio,
// then the section directory) as an opened lecture file leaves it. Nothing crashes or hangs; a cut
// that does not go through leaves the cassette as it was, and the undo of one that does gives the
// cassette back byte for byte with no journal or undo file left behind; a progress the editor
// shows is ended.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "base/SysUtils.h"
#include "recorder/AudioEditPcmCut.h"
#include "platform/UserInterface.h"
#include "recorder/WorkingFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The progress the editor shows: every operation it begins it ends, and it advances only inside one.
class CheckedProgress : public IProgress {
public:
    void Begin(const std::string &, int64_t) override
    {
        if (FOpen)
            std::abort();
        FOpen = true;
    }
    void Advance(int64_t) override
    {
        if (!FOpen)
            std::abort();
    }
    void End() override
    {
        if (!FOpen)
            std::abort();
        FOpen = false;
    }
    bool Open() const { return FOpen; }

private:
    bool FOpen = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Small chunks, so that the moves of a small cassette take several steps.
    static const bool chunked = [] {
        AudioEditPcmCut::Chunk = 64;
        return true;
    }();
    (void)chunked;
    const std::string folder = FuzzFolder();
    WorkingFiles::DeleteAll(folder);
    const std::string cassette = WorkingFiles::Cassette(folder);
    const std::string original(reinterpret_cast<const char *>(data + 2), size - 2);
    FuzzWrite(cassette, original);

    // The ends of the range, 0 to a little past the size; the second may lie before the first.
    const auto length = static_cast<int64_t>(original.size());
    const int64_t start = length * data[0] / 240, end = length * data[1] / 240;
    AudioEditPcmCut cut(folder, cassette);
    CheckedProgress progress;
    const TEditResult result = cut.Cut(start, end, &progress);
    if (result != TEditResult::Done) {
        if (FuzzRead(cassette) != original || cut.CanUndo())
            std::abort(); // a cut that did not go through changed the cassette
    } else if (cut.Undo(&progress) != TEditResult::Done || FuzzRead(cassette) != original ||
               FileExists(cut.JournalFile())) {
        std::abort(); // the undo did not give the cassette back as it was
    }
    if (progress.Open())
        std::abort(); // a progress shown for the cut or the undo was left open
    WorkingFiles::DeleteAll(folder);
    DeleteFile(cut.UndoFile());
    DeleteFile(cut.JournalFile());
    return 0;
}
#endif
