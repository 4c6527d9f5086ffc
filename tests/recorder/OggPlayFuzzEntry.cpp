// Fuzz entry point of the playback of a compressed section: its Ogg Vorbis file opened as the
// player opens it and played in blocks from the start, from jumps into the middle, near and past
// the end and back again, as the positioner and the step keys move it. Built only with
// -DQUORVEL_FUZZ. Every input plays without a crash, a hang or unbounded memory; a block is never
// larger than a play block, and within one run of blocks the position never goes backwards. The
// first block after a jump is exempt: the jump lands on the position's linear scale, and the
// decoder then reports the raw byte where it stands, which on a variable bitrate (or before bytes
// trailing the last page) can lie before the position jumped to.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "platform/AudioFormat.h"
#include "recorder/DocumentAudio.h"
#include "recorder/OggPlaySource.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace {

// Plays up to blocks blocks from readPos on.
void Play(OggPlaySource &source, int64_t readPos, int blocks)
{
    for (int i = 0; i < blocks; ++i) {
        const int64_t before = readPos;
        bool last = false;
        const TWaveBufferPtr block = source.NextBlock(readPos, last);
        if (!block)
            return;
        if (block->Data.size() > static_cast<size_t>(PLAY_BLOCK_SIZE) || (i > 0 && readPos < before))
            std::abort();
        (void)source.PositionOfPlayed(static_cast<int64_t>(block->Data.size()));
        if (last)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string file = FuzzFolder() + "section.ogg";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    int32_t channels = 0, bits = 0, rate = 0;
    (void)OggSectionFormat(file, channels, bits);
    (void)OggFileSamples(file, &rate);

    OggPlaySource source;
    TWaveFormat format;
    if (!source.Open(file, format))
        return 0;
    const auto end = static_cast<int64_t>(size);
    Play(source, 0, 8);
    // Jumps as the positioner makes them: the middle, a step back, near and past the end, the start.
    const int64_t jumps[] = {end / 2, end / 2 - 1, end / 3, end - 1, end - 64, end, end + 4096, 1, 0,
                             source.PositionOfPlayed(4096)};
    for (const int64_t at : jumps)
        if (at >= 0)
            Play(source, at, 2);
    source.Close();
    Play(source, 0, 1);
    return 0;
}
#endif
