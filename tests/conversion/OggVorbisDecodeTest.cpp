/*
 * Decodes a two-second sine, encoded afresh for each fixture test, and compares what TMvOggVorbis
 * returns with the PCM that went in. The step-by-step path is PrepareDecode, then Decode until it
 * returns 0, then one FinishDecode for each successful open; DecodeToFile and DecodeToWav do all
 * of that themselves and are judged by their output. SampleRate and Channels work in two
 * directions: an open fills them from the stream, but with ConvertPCMOnDecode set they name the
 * wanted output and must be set first.
 */
#include "OggTestSupport.h"
#include "WavFixtures.h"
#include "conversion/MvOggVorbisState.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace oggtest;

namespace {

// Conversion is off by default here, so output keeps the file's rate and channel count; tests that
// convert switch it on before opening. The source is 88200 frames of 4 bytes, 352800 bytes in all,
// and the sizes expected in the tests derive from that.
class OggDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        pcm = Generate(Signal::Sine, {44100, 2, 16}, 2.0);
        EncodeFile(file, pcm, {44100, 2, 16});
        ogg.FileName = file;
        ogg.ConvertPCMOnDecode = false;
        ogg.SetBits(16);
    }
    // Needs an open stream. The loop ends on 0 and also on a negative result, so a decode error
    // just gives a short vector; callers have to check the size or EndOfStream to notice it.
    std::vector<uint8_t> DecodeAll(int32_t piece = 4096)
    {
        std::vector<uint8_t> out;
        std::vector<uint8_t> buffer(static_cast<size_t>(piece));
        int32_t r;
        while ((r = ogg.Decode(buffer.data(), piece)) > 0) {
            EXPECT_LE(r, piece);
            out.insert(out.end(), buffer.begin(), buffer.begin() + r);
        }
        return out;
    }
    // Must stay above file, whose initializer calls dir.file: members are initialized in the order
    // of declaration. They are destroyed in reverse, so ogg goes before the directory holding its
    // file.
    TempDir dir;
    std::string file = dir.file("a.ogg");
    std::vector<uint8_t> pcm;
    TMvOggVorbis ogg;
};

TEST_F(OggDecode, NestedOpensOnlyCountAndFireEveryTime)
{
    std::vector<std::string> events;
    ogg.OnDecodeBegin = [&](void *, int64_t size) { events.push_back("begin " + std::to_string(size)); };
    ogg.OnDecodeEnd = [&](void *) { events.push_back("end"); };
    ASSERT_TRUE(ogg.PrepareDecode(file));
    // A second open while one is active ignores the name: it succeeds although no such file was
    // made, and FileName stays as it was.
    ASSERT_TRUE(ogg.PrepareDecode("ignored"));
    EXPECT_EQ(ogg.FileName, file);
    ogg.FinishDecode();
    // The first FinishDecode only undoes the nested open, so the stream still answers; the second
    // one closes it.
    EXPECT_TRUE(ogg.GetDecoding());
    EXPECT_GT(ogg.TotalInPCMSamples(), 0);
    ogg.FinishDecode();
    EXPECT_FALSE(ogg.GetDecoding());
    EXPECT_EQ(events, (std::vector<std::string> {"begin 352800", "begin 352800", "end", "end"}));
    // Closing does not wipe what the open found out: validity, rate and channels can still be
    // read.
    EXPECT_TRUE(ogg.Valid());
    EXPECT_EQ(ogg.SampleRate, 44100);
    EXPECT_EQ(ogg.Channels, 2);
}

TEST_F(OggDecode, ReadsEveryByteThenZeroAndProgressStops)
{
    ASSERT_TRUE(ogg.PrepareDecode(file));
    // 352800 is not a multiple of 10000, so at least one piece has to come back shorter than asked
    // for.
    const std::vector<uint8_t> out = DecodeAll(10000);
    EXPECT_EQ(out.size(), pcm.size());
    EXPECT_TRUE(ogg.EndOfStream());
    const int64_t progress = ogg.Progress();
    EXPECT_EQ(progress, static_cast<int64_t>(pcm.size()));
    int events = 0;
    // Installed after the stream is drained, so it counts only the two Decode calls below. Both
    // report the unchanged total, even the one that returns -1 because the stream is closed.
    ogg.OnProgress = [&](void *, int64_t size) {
        ++events;
        EXPECT_EQ(size, progress);
    };
    uint8_t b[16];
    EXPECT_EQ(ogg.Decode(b, 16), 0);
    EXPECT_EQ(events, 1);
    ogg.FinishDecode();
    EXPECT_EQ(ogg.Decode(b, 16), -1);   // nothing open
    EXPECT_EQ(events, 2);
}

TEST_F(OggDecode, EightBitOutputIsUnsignedAndSizedByTheChosenWidth)
{
    // The width is set before the open because Size depends on it: 88200 frames of 2 channels at
    // one byte each are 176400 bytes, half the 16-bit figure.
    ogg.SetBits(8);
    ASSERT_TRUE(ogg.PrepareDecode(file));
    EXPECT_EQ(ogg.Size(), 88200 * 2);
    const std::vector<uint8_t> out = DecodeAll();
    ASSERT_EQ(out.size(), 88200u * 2);
    std::vector<double> ref = ToDouble(pcm, 16);
    // The bound allows for two losses, the lossy coding and the rounding to 8 bits.
    EXPECT_GE(SnrDb(ref, ToDouble(out, 8)), 25.0);
    ogg.FinishDecode();
}

TEST_F(OggDecode, PositionsAnswerOnlyWhileOpen)
{
    // With nothing open, jumps are refused and positions and totals are 0, so a caller cannot tell
    // a closed stream from an empty one by these values alone.
    EXPECT_FALSE(ogg.JumpInRawBytes(100));
    EXPECT_FALSE(ogg.JumpInPCMSamples(100));
    EXPECT_FALSE(ogg.JumpInPCMBytes(100));
    EXPECT_FALSE(ogg.JumpInSeconds(0.5));
    EXPECT_EQ(ogg.TellInRawBytes(), 0);
    EXPECT_EQ(ogg.TellInPCMSamples(), 0);
    EXPECT_EQ(ogg.TellInPCMBytes(), 0);
    EXPECT_EQ(ogg.TellInSeconds(), 0.0L);
    EXPECT_EQ(ogg.TotalInRawBytes(), 0);
    EXPECT_EQ(ogg.TotalInPCMSamples(), 0);
    EXPECT_EQ(ogg.TotalInPCMBytes(), 0);
    EXPECT_EQ(ogg.TotalInSeconds(), 0.0L);

    ASSERT_TRUE(ogg.PrepareDecode(file));
    // At 4 bytes a frame, byte 4000 is sample 1000; the two Tell calls below must agree on it.
    EXPECT_TRUE(ogg.JumpInPCMBytes(4000));
    EXPECT_EQ(ogg.TellInPCMSamples(), 1000);
    EXPECT_EQ(ogg.TellInPCMBytes(), 4000);
    EXPECT_EQ(ogg.TotalInPCMSamples(), 88200);
    EXPECT_EQ(ogg.TotalInPCMBytes(), 352800);
    EXPECT_NEAR(static_cast<double>(ogg.TotalInSeconds()), 2.0, 1e-9);
    EXPECT_GT(ogg.TotalInRawBytes(), 0);
    EXPECT_LE(ogg.TotalInRawBytes(), TMvOggVorbis::GetFileLength(file));
    EXPECT_TRUE(ogg.JumpInSeconds(1.5));
    EXPECT_NEAR(static_cast<double>(ogg.TellInSeconds()), 1.5, 1e-3);
    EXPECT_EQ(ogg.GetTime(), 2);
    ogg.FinishDecode();
}

// Reading to the end and jumping back reads on; the samples after the jump are the file's.
TEST_F(OggDecode, JumpAfterTheEndReadsAgain)
{
    ASSERT_TRUE(ogg.PrepareDecode(file));
    DecodeAll();
    ASSERT_TRUE(ogg.EndOfStream());
    // Sample 44100 is the middle of 88200, so 44100 frames, or 176400 bytes, are left to read. The
    // jump also has to clear the end-of-stream flag set by the drain.
    ASSERT_TRUE(ogg.JumpInPCMSamples(44100));
    EXPECT_FALSE(ogg.EndOfStream());
    const std::vector<uint8_t> rest = DecodeAll();
    EXPECT_EQ(rest.size(), 44100u * 4);
    ogg.FinishDecode();
}

TEST_F(OggDecode, NotOggRaisesAndLeavesNothingOpen)
{
    WriteAll(dir.file("x.ogg"), std::vector<uint8_t>(5000, 'x'));
    bool began = false;
    ogg.OnDecodeBegin = [&](void *, int64_t) { began = true; };
    // Two kinds of failure are kept apart: a file with the wrong content raises EInvalidFile with
    // the path in its message, while a missing file makes PrepareDecode return false.
    try {
        ogg.PrepareDecode(dir.file("x.ogg"));
        // FAIL returns from the test instead of throwing, so the handler below sees only what
        // PrepareDecode raised.
        FAIL() << "no exception";
    } catch (const EInvalidFile &e) {
        EXPECT_EQ(e.Message(), "File " + dir.file("x.ogg") + " is not valid Ogg Vorbis file");
    }
    EXPECT_FALSE(ogg.GetDecoding());
    EXPECT_FALSE(ogg.Valid());
    EXPECT_FALSE(began);
    EXPECT_FALSE(ogg.PrepareDecode(dir.file("missing.ogg")));
    EXPECT_FALSE(ogg.GetDecoding());
}

TEST_F(OggDecode, DecodeToFileAppendsAtMinusOne)
{
    // The filler value 7 shows whether old content survives: byte 999 is the last one before the
    // appended audio.
    WriteAll(dir.file("t.raw"), std::vector<uint8_t>(1000, 7));
    ogg.PCMDestinationPosition = -1;
    ogg.DecodeToFile(dir.file("t.raw"));
    // The -1 is replaced by the position actually used, the old file length.
    EXPECT_EQ(ogg.PCMDestinationPosition, 1000);
    const std::vector<uint8_t> out = ReadAll(dir.file("t.raw"));
    ASSERT_EQ(out.size(), 1000 + pcm.size());
    EXPECT_EQ(out[999], 7);
    EXPECT_FALSE(ogg.GetDecoding());
}

struct ConversionCase {
    int Rate;
    int Channels;
    bool Wav;
};

// Takes the parameter interface as a second base, since OggDecode already derives from
// testing::Test and TestWithParam would bring in that base again.
class OggDecodeConversion : public OggDecode, public ::testing::WithParamInterface<ConversionCase> {};

// Converting while decoding gives the whole duration in the new format, in pieces that never pass
// the caller's size.
TEST_P(OggDecodeConversion, KeepsTheFullDuration)
{
    const ConversionCase c = GetParam();
    ogg.ConvertPCMOnDecode = true;
    ogg.SampleRate = c.Rate;
    ogg.Channels = c.Channels;
    ogg.PCMDestinationPosition = 0;
    std::vector<uint8_t> out;
    if (c.Wav) {
        ogg.DecodeToWav(dir.file("t.wav"));
        int32_t rate = 0, channels = 0, bits = 0;
        ASSERT_TRUE(TMvOggVorbis::WavInfo(dir.file("t.wav"), rate, channels, bits));
        EXPECT_EQ(rate, c.Rate);
        EXPECT_EQ(channels, c.Channels);
        EXPECT_EQ(bits, 16);
        out = ReadAll(dir.file("t.wav"));
        // Drops the 44-byte header so that both branches leave bare PCM in out. At 16 bits the
        // data length is even, so no pad byte follows it.
        out.erase(out.begin(), out.begin() + 44);
        QString info;
        // An outside reading of the header's sample count; when sox cannot be run or fails, the
        // check is passed over.
        if (RunTool("sox", {"--i", "-s", QString::fromStdString(dir.file("t.wav"))}, &info) == 0) {
            EXPECT_EQ(info.trimmed().toLongLong(), static_cast<long long>(out.size() / (2 * c.Channels)));
        }
    } else {
        WriteAll(dir.file("t.raw"), {});
        ogg.DecodeToFile(dir.file("t.raw"));
        out = ReadAll(dir.file("t.raw"));
    }
    const double frames = static_cast<double>(out.size()) / (2 * c.Channels);
    // The resampler may round by a frame or two: for 22050 Hz anything from 44098 to 44102 frames
    // passes.
    EXPECT_NEAR(frames, 2.0 * c.Rate, 2.0);
    EXPECT_EQ(ogg.SampleRate, c.Rate);
}

INSTANTIATE_TEST_SUITE_P(Rates, OggDecodeConversion,
                         ::testing::Values(ConversionCase {22050, 2, false}, ConversionCase {32000, 1, false},
                                           ConversionCase {22050, 1, true}, ConversionCase {48000, 2, true}));

// An 8-bit mono WAV with an odd number of samples: the data chunk gets its pad byte and the sizes
// that say so; a disk that runs full leaves no WAV behind and says why.
TEST_F(OggDecode, ToWavWritesTheSizesOrNothing)
{
    ogg.SetBits(8);
    ogg.ConvertPCMOnDecode = true;
    ogg.Channels = 1;
    ogg.SampleRate = 11025;
    std::vector<std::string> errors;
    ogg.OnErrorMsg = [&](void *, const std::string &m) { errors.push_back(m); };
    const std::string target = dir.file("t.wav");
    ogg.DecodeToWav(target);
    ASSERT_TRUE(errors.empty());
    WavFileFormat format;
    ASSERT_TRUE(ReadWavFileFormat(target, format));
    EXPECT_EQ(format.Bits, 8);
    EXPECT_EQ(format.DataStart, 44);
    const std::vector<uint8_t> bytes = ReadAll(target);
    // For example, 22049 data bytes give a file of 44 + 22049 + 1 = 22094 bytes and a RIFF size of
    // 22086, so the RIFF size counts the pad byte while the data size does not.
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), 44 + format.DataSize + (format.DataSize & 1));
    EXPECT_EQ(wav::Get32(bytes, 4), bytes.size() - 8);
    EXPECT_NEAR(static_cast<double>(format.DataSize), 2.0 * 11025, 2.0);

    // The output is about 22 KB, more than this disk holds, so the write has to fail. The same
    // component is used again, with errors still empty, so the one message expected comes from
    // this run.
    SmallDisk disk("16k");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    ogg.DecodeToWav(disk.file("t.wav"));
    EXPECT_EQ(errors, std::vector<std::string> {"Stream write error (" + disk.file("t.wav") +
                                                "). The system says: No space left on device."});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(disk.file("t.wav"))));
    EXPECT_FALSE(ogg.GetDecoding());
}

TEST(OggWavInfo, OnlyPlainPcmAnswers)
{
    TempDir dir;
    std::vector<uint8_t> wav = wav::PcmWav(wav::Bytes(4, 0), 2, 22050, 16);
    WriteAll(dir.file("a.wav"), wav);
    // The -1 values show whether WavInfo writes its outputs; when it refuses a file they must be
    // left alone.
    int32_t rate = -1, channels = -1, bits = -1;
    ASSERT_TRUE(TMvOggVorbis::WavInfo(dir.file("a.wav"), rate, channels, bits));
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);
    // Offset 20 is the low byte of the format tag: 12 bytes of RIFF header and 8 of chunk header
    // come before it.
    wav[20] = 3;   // IEEE float
    WriteAll(dir.file("b.wav"), wav);
    rate = channels = bits = -1;
    EXPECT_FALSE(TMvOggVorbis::WavInfo(dir.file("b.wav"), rate, channels, bits));
    EXPECT_EQ(rate, -1);
    EXPECT_EQ(channels, -1);
    EXPECT_EQ(bits, -1);
}

} // namespace

namespace {

// A chained file whose second link has another rate and channel count is delivered in one format
// throughout: the second link is converted to the first link's format.
TEST(OggDecodeChained, DeliversEveryLinkInTheFirstLinksFormat)
{
    TempDir dir;
    EncodeFile(dir.file("l1.ogg"), Generate(Signal::Sine, {22050, 1, 16}, 1.0), {22050, 1, 16}, 0.3f, 1);
    EncodeFile(dir.file("l2.ogg"), Generate(Signal::Sine, {44100, 2, 16}, 1.0), {44100, 2, 16}, 0.3f, 2);
    std::vector<uint8_t> chained = ReadAll(dir.file("l1.ogg"));
    const std::vector<uint8_t> second = ReadAll(dir.file("l2.ogg"));
    // Ogg allows whole streams to follow one another, so joining the two files' bytes makes a
    // valid chained file.
    chained.insert(chained.end(), second.begin(), second.end());
    WriteAll(dir.file("chained.ogg"), chained);

    TMvOggVorbis ogg;
    ogg.ConvertPCMOnDecode = false;
    ogg.SetBits(16);
    ASSERT_TRUE(ogg.PrepareDecode(dir.file("chained.ogg")));
    EXPECT_EQ(ogg.SampleRate, 22050);
    EXPECT_EQ(ogg.Channels, 1);
    std::vector<uint8_t> buffer(4096);
    int64_t bytes = 0;
    int32_t r;
    while ((r = ogg.Decode(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0)
        bytes += r;
    ogg.FinishDecode();
    // Each second becomes 22050 mono frames of 2 bytes, 88200 bytes together. Passed on
    // unconverted, the second link alone would add 176400 bytes instead of 44100.
    EXPECT_NEAR(static_cast<double>(bytes) / 2, 2 * 22050.0, 4.0);
}

} // namespace
