// The codec drivers through their streams: MP3 round trips and the MP3 info frame, rate changes and
// compressed WAV data, each fed in pieces that split frames and blocks, with the end flushed.
#include "WavFixtures.h"
#include "conversion/Waveio.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecManager.h"
#include "conversion/codec/CodecStream.h"
#include "conversion/codec/Mp3Formats.h"
#include "conversion/riff/RawWavFile.h"
#include "fakes/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace wav;

namespace {

Bytes Through(const TACMWaveFormat &in, const TACMWaveFormat &out, const Bytes &data, size_t piece)
{
    std::unique_ptr<CodecStream> stream;
    EXPECT_EQ(CodecManager::Instance().StreamOpen(in, out, stream), AcmResult::Ok);
    if (!stream)
        return {};
    Bytes result;
    for (size_t at = 0; at < data.size(); at += piece)
        EXPECT_EQ(stream->Convert(data.data() + at, std::min(piece, data.size() - at), result), AcmResult::Ok);
    EXPECT_EQ(stream->Finish(result), AcmResult::Ok);
    return result;
}

// Sample frames of the PCM a reference decoder makes of an MP3 file.
int64_t ReferenceDecodedFrames(const std::string &mp3, const std::string &wavOut, int channels)
{
    if (!RunTool("mpg123 -q -w '" + wavOut + "' '" + mp3 + "'"))
        return -1;
    TACMWaveFormat f;
    RawWavData data;
    if (RawWavFile::Read(QString::fromStdString(wavOut), f, data) != 0)
        return -1;
    return data.DataSize / (2 * channels);
}

// An MP3 encoding: its rate, channels and bit rate, and the sample frames encoded.
struct Mp3Case {
    uint32_t rate;
    uint16_t channels;
    unsigned kbps;
    size_t frames;
};

} // namespace

TEST(CodecStream, Mp3RoundTripKeepsTheDurationWithinOneFrame)
{
    TempDir dir;
    const Mp3Case cases[] = {{22050, 1, 64, 44100}, {44100, 2, 128, 66150}, {11025, 1, 32, 11025 + 300}, {48000, 2, 192, 1000}};
    for (const auto &c : cases) {
        const Bytes pcm = Sine16(c.rate, c.channels, c.frames);
        const TACMWaveFormat pcmFormat = TACMWaveFormat::Pcm(c.rate, c.channels, 16, 0);
        const TACMWaveFormat mp3Format = Mp3Formats::Format(c.channels, c.rate, c.kbps);
        const Bytes mp3 = Through(pcmFormat, mp3Format, pcm, 1001);
        const Bytes back = Through(mp3Format, pcmFormat, mp3, 777);
        const int64_t decoded = static_cast<int64_t>(back.size()) / (2 * c.channels);
        // The decoded audio is the input behind the codec's fixed delay (576 encoder + 529 decoder
        // samples) with less than one frame of padding at the end: no tail is lost.
        const int64_t frame = Mp3Formats::SamplesPerFrame(c.rate), delay = 576 + 529;
        EXPECT_GE(decoded, static_cast<int64_t>(c.frames) + delay) << c.rate;
        EXPECT_LT(decoded, static_cast<int64_t>(c.frames) + delay + frame) << c.rate;
        // The reference decoder agrees on the length of the encoded file.
        const std::string path = dir.file(std::to_string(c.rate) + ".mp3");
        WriteFile(path, mp3);
        EXPECT_EQ(ReferenceDecodedFrames(path, dir.file("ref.wav"), c.channels), decoded) << c.rate;
    }
}

TEST(CodecStream, RateChangesKeepTheDuration)
{
    const struct {
        uint32_t from, to;
        uint16_t inChannels, outChannels, outBits;
    } cases[] = {{44100, 22050, 2, 2, 16}, {22050, 44100, 1, 1, 16}, {11025, 8000, 1, 2, 8}, {8000, 11025, 2, 1, 16},
                 {22050, 16000, 1, 1, 8}};
    for (const auto &c : cases) {
        const size_t frames = c.from * 13 / 10;
        const Bytes in = Sine16(c.from, c.inChannels, frames, 300);
        const TACMWaveFormat out = TACMWaveFormat::Pcm(c.to, c.outChannels, c.outBits, 0);
        const Bytes result = Through(TACMWaveFormat::Pcm(c.from, c.inChannels, 16, 0), out, in, 1023);
        const double expected = static_cast<double>(frames) * c.to / c.from;
        EXPECT_NEAR(static_cast<double>(result.size() / out.nBlockAlign), expected, 1.0) << c.from << "->" << c.to;
    }
}

TEST(CodecStream, CompressedWavDecodesToItsExactLength)
{
    TempDir dir;
    const std::string source = dir.file("sine.wav");
    WriteFile(source, PcmWav(Sine16(22050, 1, 22050)));
    const struct {
        const char *encoding;
        uint16_t tag;
    } cases[] = {{"ima-adpcm", WAVE_FORMAT_IMA_ADPCM}, {"ms-adpcm", WAVE_FORMAT_ADPCM}, {"a-law", WAVE_FORMAT_ALAW},
                 {"u-law", WAVE_FORMAT_MULAW}};
    for (const auto &c : cases) {
        const std::string path = dir.file(std::string(c.encoding) + ".wav");
        ASSERT_TRUE(RunTool("sox '" + source + "' -e " + c.encoding + " '" + path + "'")) << "sox is needed";
        TFileWaveStream file(QString::fromStdString(path), nullptr);
        ASSERT_EQ(file.Format().wFormatTag, c.tag);
        TPCMWaveReader reader(&file);
        EXPECT_EQ(reader.Size(), 22050) << c.encoding;
        EXPECT_EQ(reader.PCMFormat().wBitsPerSample, 16);
        // Read in pieces that cross the decoder's buffers; the signal survives the codec.
        Bytes pcm(22050 * 2 + 64);
        int64_t total = 0;
        for (int64_t n; (n = reader.Read(pcm.data() + total * 2, 1000)) > 0;)
            total += n;
        EXPECT_EQ(total, 22050) << c.encoding;
        pcm.resize(22050 * 2);
        const Bytes original = Sine16(22050, 1, 22050);
        double error = 0;
        for (size_t i = 0; i < 22050; ++i)
            error += std::abs(static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8)) -
                              static_cast<int16_t>(original[2 * i] | (original[2 * i + 1] << 8)));
        EXPECT_LT(error / 22050, 600.0) << c.encoding;

        // The same data through a stream in pieces that split blocks gives the same PCM.
        TACMWaveFormat format;
        RawWavData data;
        ASSERT_EQ(RawWavFile::Read(QString::fromStdString(path), format, data), 0);
        const Bytes all = ReadFile(path);
        const Bytes body(all.begin() + data.DataOffset, all.begin() + data.DataOffset + data.DataSize);
        const Bytes whole = Through(format, reader.PCMFormat(), body, body.size());
        EXPECT_EQ(Through(format, reader.PCMFormat(), body, 333), whole) << c.encoding;
        EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 44100), pcm) << c.encoding;
    }
}

TEST(CodecStream, Mp3InfoFrameLetsTheDecoderTrimDelayAndPadding)
{
    TempDir dir;
    const Mp3Case cases[] = {{44100, 1, 64, 44100 + 77}, {22050, 2, 64, 22050}, {11025, 1, 32, 11025 + 300}, {48000, 2, 192, 1000}};
    for (const auto &c : cases) {
        const Bytes pcm = Sine16(c.rate, c.channels, c.frames);
        std::unique_ptr<CodecStream> stream;
        ASSERT_EQ(CodecManager::Instance().StreamOpen(TACMWaveFormat::Pcm(c.rate, c.channels, 16, 0),
                                                      Mp3Formats::Format(c.channels, c.rate, c.kbps), stream),
                  AcmResult::Ok);
        Bytes mp3;
        stream->SetWriteInfoFrame(true);
        ASSERT_EQ(stream->Convert(pcm.data(), pcm.size(), mp3), AcmResult::Ok);
        ASSERT_EQ(stream->Finish(mp3), AcmResult::Ok);
        // The frame fits the one reserved at the start, with the same kind of frame (only the
        // joint-stereo bits of its header may differ).
        const Bytes info = stream->InfoFrame();
        ASSERT_GT(info.size(), 4u) << c.rate;
        ASSERT_GE(mp3.size(), info.size());
        EXPECT_TRUE(std::equal(info.begin(), info.begin() + 3, mp3.begin())) << c.rate;
        std::copy(info.begin(), info.end(), mp3.begin());
        const std::string path = dir.file(std::to_string(c.rate) + ".mp3");
        WriteFile(path, mp3);
        const int64_t decoded = ReferenceDecodedFrames(path, dir.file("ref.wav"), c.channels);
        EXPECT_LE(std::abs(decoded - static_cast<int64_t>(c.frames)), Mp3Formats::SamplesPerFrame(c.rate)) << c.rate;
        // Once reset the stream starts again with a reserved frame; without asking it has none.
        stream->Reset();
        EXPECT_TRUE(stream->InfoFrame().empty());
        stream->SetWriteInfoFrame(false);
        Bytes plain;
        stream->Convert(pcm.data(), pcm.size(), plain);
        stream->Finish(plain);
        EXPECT_TRUE(stream->InfoFrame().empty()) << c.rate;
    }
}
