#pragma once
// One open conversion between two wave formats. A stream is stateful: Convert consumes every byte
// it is given and appends exactly what it produced; bytes that do not yet make a whole unit (a
// partial PCM frame, an MP3 frame split across calls, a partial ADPCM block) are kept for the next
// call, and the codec's own delay is kept too. Finish ends the input and appends everything still
// held (the encoder's last frames, the resampler's delay line); Reset forgets all state, so the
// next Convert starts a new stream. Nothing is ever dropped between calls.
#include <cstddef>
#include <cstdint>
#include <vector>

class CodecStream {
public:
    virtual ~CodecStream() = default;
    // Returns AcmResult::Ok, or an AcmResult failure (the stream is then unusable until Reset).
    virtual unsigned Convert(const uint8_t *data, size_t size, std::vector<uint8_t> &out) = 0;
    virtual unsigned Finish(std::vector<uint8_t> &out) = 0;
    virtual void Reset() = 0;
    // An upper bound of the output for size more input bytes (given what is held), and the input
    // bytes needed for about size output bytes: the stream-size questions of the converter.
    virtual size_t EstimateOutput(size_t size) const = 0;
    virtual size_t EstimateInput(size_t size) const = 0;

    // An MP3 encoder can reserve its first frame for an info frame (the frame count, the encoder
    // delay and the padding, which let a decoder give back exactly the samples that went in). It
    // is known only at the end: after Finish, InfoFrame gives the bytes to write over the start of
    // the output. Set before the first Convert; off by default, and an unwritten reserved frame
    // would play as a frame of silence. Other streams write none and give an empty frame.
    virtual void SetWriteInfoFrame(bool) {}
    virtual std::vector<uint8_t> InfoFrame() const { return {}; }
};
