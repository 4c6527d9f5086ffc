/*
 * Moves the payload from the program file into a PcmSink in blocks of at most 64 KiB. WAV samples
 * are copied unchanged after ReadWavData has found them, while MP3 bytes pass through mpg123's
 * feed interface, which reports the format the sink is opened with. Both players return false at
 * the first failed read, decode or write without calling End, which leaves the clean-up to the
 * sink's destructor.
 */
#include "StubDecoders.h"

#include <mpg123.h>

#include <algorithm>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace {

constexpr size_t BlockSize = 64 * 1024;

// Lets unique_ptr close and free the decoder on every return path after mpg123_new.
struct HandleDeleter {
    void operator()(mpg123_handle *h) const
    {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

} // namespace

bool PlayWav(std::FILE *file, const Payload &payload, PcmSink &sink)
{
    const WavData wav = ReadWavData(file, payload.Offset, payload.Size);
    if (!wav.Ok || !sink.Begin(wav.SampleRate, wav.Channels, wav.Bits))
        return false;
    if (fseeko(file, static_cast<off_t>(wav.DataOffset), SEEK_SET) != 0)
        return false;
    std::vector<uint8_t> block(BlockSize);
    // 150000 bytes go out as 65536, 65536 and 18928; with no data at all the loop is skipped and
    // End still runs.
    for (int64_t left = wav.DataSize; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(block.size())));
        if (std::fread(block.data(), 1, n, file) != n || !sink.Write(block.data(), n))
            return false;
        left -= static_cast<int64_t>(n);
    }
    return sink.End();
}

bool PlayMp3(std::FILE *file, const Payload &payload, PcmSink &sink)
{
    if (mpg123_init() != MPG123_OK)
        return false;
    std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, nullptr));
    mpg123_handle *mh = handle.get();
    if (!mh)
        return false;
    // 16-bit output at whatever rate and channel count the stream has.
    mpg123_format_none(mh);
    // All output formats are cleared at this point; allowing just the 16-bit encoding again is
    // what lets drain pass a fixed 16 to Begin.
    const long *rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK || fseeko(file, static_cast<off_t>(payload.Offset), SEEK_SET) != 0)
        return false;

    std::vector<uint8_t> in(BlockSize), out(BlockSize * 4);
    bool started = false;
    // Takes what the decoder has ready; false on a decoder or sink failure.
    auto drain = [&](const uint8_t *feed, size_t feedSize) {
        for (;;) {
            size_t done = 0;
            const int r = mpg123_decode(mh, feed, feedSize, out.data(), out.size(), &done);
            // The decoder has taken the block in the first round. Later rounds pass no input and
            // only fetch output that did not fit; passing the block again would decode it twice.
            feed = nullptr;
            feedSize = 0;
            if (r == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0, encoding = 0;
                mpg123_getformat(mh, &rate, &channels, &encoding);
                // A format change in mid-stream ends the running output before the sink is opened
                // with the new rate and channels.
                if (started && !sink.End())
                    return false;
                if (!sink.Begin(static_cast<int>(rate), channels, 16))
                    return false;
                started = true;
            }
            if (done > 0 && (!started || !sink.Write(out.data(), done)))
                return false;
            // Checked after the write, because the last samples of a block can arrive together
            // with the request for more input.
            if (r == MPG123_NEED_MORE || r == MPG123_DONE)
                return true;
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
                return false;
        }
    };
    for (int64_t left = payload.Size; left > 0;) {
        const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(in.size())));
        if (std::fread(in.data(), 1, n, file) != n || !drain(in.data(), n))
            return false;
        left -= static_cast<int64_t>(n);
    }
    // If no format was ever reported, an empty payload included, the sink was never begun and the
    // result is a failure.
    return started && sink.End();
}
