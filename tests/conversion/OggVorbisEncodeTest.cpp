/*
 * Encodes generated or hand-built PCM with TMvOggVorbis and decodes the result again to compare
 * format, frame count and quality. The stepwise path is PrepareEncode, any number of Encode calls,
 * and FinishEncode, which also completes a stream whose input was never ended by a zero-length
 * Encode. WavEncode and FileEncode run that path from a source file and write to FileName.
 * Refusals must leave no output file, which shows as a GetFileLength of -1, and write errors
 * arrive through OnErrorMsg and EncodeFailed.
 */
#include "OggTestSupport.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace oggtest;

namespace {

// Name becomes part of the test's name, so it has to be unique in the table and made of letters,
// digits and underscores.
struct RoundTripCase {
    const char *Name;
    Signal Kind;
    PcmFormat Format;
    size_t Piece;
    bool EndInput;     // a zero-length Encode before FinishEncode
    double MinSnrDb;   // measured on the decoded samples; 0 = not checked
};

// GoogleTest prints a parameter through this operator; without it a failure would show the struct
// as raw bytes.
std::ostream &operator<<(std::ostream &os, const RoundTripCase &c) { return os << c.Name; }

class OggRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Encoding in pieces and decoding again gives back exactly the frames handed in, with the quality
// the encoder's settings promise; the reference tools read the file.
TEST_P(OggRoundTrip, GivesTheSampleCountBackAtTheExpectedQuality)
{
    const RoundTripCase &c = GetParam();
    TempDir dir;
    const std::vector<uint8_t> pcm = Generate(c.Kind, c.Format, 1.5);
    TMvOggVorbis ogg;
    SetFormat(ogg, c.Format);
    ogg.Compression = 0.3f;
    const std::string file = dir.file("a.ogg");
    EncodeInPieces(ogg, file, pcm, c.Piece, c.EndInput);
    EXPECT_FALSE(ogg.EncodeFailed());

    const Decoded d = DecodeFile(file);
    ASSERT_TRUE(d.Ok);
    EXPECT_EQ(d.Rate, c.Format.Rate);
    EXPECT_EQ(d.Channels, c.Format.Channels);
    const int64_t frames = static_cast<int64_t>(pcm.size()) / c.Format.FrameBytes();
    // The counts must match exactly, although Vorbis works in blocks: 1.5 s at 44100 Hz is 66150
    // frames, and padding in the last block must not be heard as extra ones.
    EXPECT_EQ(d.Frames, frames);
    EXPECT_EQ(d.TotalFrames, frames);
    const std::vector<double> ref = ToDouble(pcm, c.Format.Bits);
    const std::vector<double> got = ToDouble(d.Pcm16, 16);
    // A signal-to-noise ratio needs signal power, which silence lacks, so the loudest decoded
    // sample is bounded instead.
    if (c.Kind == Signal::Silence) {
        double peak = 0;
        for (double v : got)
            peak = std::max(peak, std::abs(v));
        EXPECT_LT(peak, 0.001);
    } else {
        const double snr = SnrDb(ref, got);
        RecordProperty("snr_db", std::to_string(snr));
        std::printf("[ snr ] %s: %.1f dB\n", c.Name, snr);
        EXPECT_GE(snr, c.MinSnrDb);
    }
    const std::vector<PageInfo> pages = Pages(file);
    // Stops the test here when no pages were found, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(pages.back().Eos);
    EXPECT_TRUE(ToolsAccept(file));
}

// The bounds follow the signal: a sine codes well, 8-bit sources start with more rounding noise,
// and white noise is what a lossy codec reproduces least closely, hence only 2 dB. The piece of
// 1023 bytes splits 4-byte frames across calls.
const RoundTripCase RoundTripCases[] = {
    {"sine_mono16_44100", Signal::Sine, {44100, 1, 16}, 1024, true, 20},
    {"sine_stereo16_48000", Signal::Sine, {48000, 2, 16}, 1024, true, 20},
    {"sine_mono8_11025", Signal::Sine, {11025, 1, 8}, 1024, true, 15},
    {"sine_stereo8_22050", Signal::Sine, {22050, 2, 8}, 1024, true, 15},
    {"sine_mono16_32000_no_end_call", Signal::Sine, {32000, 1, 16}, 1024, false, 20},
    {"sine_stereo16_odd_pieces", Signal::Sine, {44100, 2, 16}, 1023, true, 20},
    {"noise_mono16_44100", Signal::Noise, {44100, 1, 16}, 1024, true, 2},
    {"noise_stereo8_11025", Signal::Noise, {11025, 2, 8}, 1024, false, 2},
    {"silence_mono16_22050", Signal::Silence, {22050, 1, 16}, 1024, true, 0},
    {"silence_stereo8_48000", Signal::Silence, {48000, 2, 8}, 1024, false, 0},
};

INSTANTIATE_TEST_SUITE_P(Signals, OggRoundTrip, ::testing::ValuesIn(RoundTripCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(OggEncode, EventsAndPositionsFollowTheBytesHandedIn)
{
    TempDir dir;
    TMvOggVorbis ogg;
    SetFormat(ogg, {22050, 1, 16});
    // The range only sets the size announced at the start, 2100 - 100 = 2000, and the first
    // position; the bytes themselves come from the Encode calls. After 1001 bytes the position is
    // therefore 1101.
    ogg.PCMSourceStartPos = 100;
    ogg.PCMSourceEndPos = 2100;
    std::vector<std::string> events;
    ogg.OnEncodeBegin = [&](void *, int64_t size) { events.push_back("begin " + std::to_string(size)); };
    ogg.OnProgress = [&](void *, int64_t size) { events.push_back("progress " + std::to_string(size)); };
    ogg.OnEncodeEnd = [&](void *) { events.push_back("end"); };
    ogg.SetEncOffset(0);
    ASSERT_TRUE(ogg.PrepareEncode(dir.file("a.ogg")));
    EXPECT_TRUE(ogg.Encoding());
    ogg.SetEncOffset(5);   // ignored while encoding
    const std::vector<uint8_t> pcm = Generate(Signal::Sine, {22050, 1, 16}, 0.1);
    ogg.Encode(pcm.data(), 1001);   // half a frame at the end is kept for the next buffer
    EXPECT_EQ(ogg.PCMCurrentPosition(), 1101);
    // Completes the split frame: 1001 + 999 bytes are 1000 whole frames, the count decoded at the
    // end. Losing the odd byte would shift all later samples.
    ogg.Encode(pcm.data() + 1001, 999);
    // Marks the end of the input. It adds no bytes but still fires OnProgress, which is why 2000
    // appears twice in the events.
    ogg.Encode(nullptr, 0);
    EXPECT_TRUE(ogg.EndOfStream());
    ogg.FinishEncode();
    EXPECT_FALSE(ogg.Encoding());
    // The offset ends at the file's length, which also shows that the 5 set during encoding had no
    // effect.
    EXPECT_EQ(ogg.EncOffset(), TMvOggVorbis::GetFileLength(dir.file("a.ogg")));
    EXPECT_EQ(events, (std::vector<std::string> {"begin 2000", "progress 1001", "progress 2000", "progress 2000", "end"}));
    EXPECT_EQ(DecodeFile(dir.file("a.ogg")).Frames, 1000);
}

TEST(OggEncode, RefusedFormatOpensNothing)
{
    TempDir dir;
    TMvOggVorbis ogg;
    bool began = false;
    ogg.OnEncodeBegin = [&](void *, int64_t) { began = true; };
    SetFormat(ogg, {44100, 1, 16});
    // Each setting is put right again before the next one is spoiled, so every refusal has a
    // single cause: the bitrate, then the sample width, then the channel count.
    ogg.UseBitrate = true;
    ogg.NominalBitrate = 5000000;   // far above what the encoder offers for one channel
    EXPECT_FALSE(ogg.PrepareEncode(dir.file("a.ogg")));
    ogg.UseBitrate = false;
    ogg.SetBits(12);
    EXPECT_FALSE(ogg.PrepareEncode(dir.file("a.ogg")));
    ogg.SetBits(16);
    ogg.Channels = 0;
    EXPECT_FALSE(ogg.PrepareEncode(dir.file("a.ogg")));
    EXPECT_FALSE(began);
    EXPECT_FALSE(ogg.Encoding());
    EXPECT_EQ(TMvOggVorbis::GetFileLength(dir.file("a.ogg")), -1);
}

// A shorter stream written over a longer file ends the file: no stale pages follow it.
TEST(OggEncode, OverwritingALongerFileLeavesNoStaleTail)
{
    TempDir dir;
    const std::string file = dir.file("a.ogg");
    EncodeFile(file, Generate(Signal::Noise, {44100, 1, 16}, 3.0), {44100, 1, 16});
    const int64_t longer = TMvOggVorbis::GetFileLength(file);
    EncodeFile(file, Generate(Signal::Sine, {44100, 1, 16}, 0.5), {44100, 1, 16});
    // Half a second of sine takes far less room than three seconds of noise, so a file that kept
    // the old tail would fail this bound.
    EXPECT_LT(TMvOggVorbis::GetFileLength(file), longer / 2);
    EXPECT_EQ(DecodeFile(file).Frames, 22050);
    EXPECT_TRUE(ToolsAccept(file));
}

// The recorder ends without a zero-length Encode: the last audio and the end-of-stream page are
// still written.
TEST(OggEncode, FinishWithoutEndOfInputKeepsTheTail)
{
    TempDir dir;
    TMvOggVorbis ogg;
    SetFormat(ogg, {11025, 1, 8});
    const std::vector<uint8_t> pcm = Generate(Signal::Sine, {11025, 1, 8}, 0.7);
    EncodeInPieces(ogg, dir.file("a.ogg"), pcm, 1024, false);
    EXPECT_TRUE(ogg.EndOfStream());
    const std::vector<PageInfo> pages = Pages(dir.file("a.ogg"));
    EXPECT_TRUE(pages.back().Eos);
    // The last page's granule position is the stream's length in frames. In 8-bit mono a frame is
    // one byte, so the byte count can be compared with it directly.
    EXPECT_EQ(pages.back().Granule, static_cast<int64_t>(pcm.size()));
}

TEST(OggEncode, WriteFailureIsReportedNotTakenAsSuccess)
{
    SmallDisk disk("64k");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here";
    TMvOggVorbis ogg;
    SetFormat(ogg, {44100, 2, 16});
    ogg.Compression = 1.0f;
    std::vector<std::string> errors;
    // Records the state from inside the handler: encoding still counts as active when the error is
    // reported and is over once FinishEncode is done.
    bool encodingAtError = false;
    ogg.OnErrorMsg = [&](void *, const std::string &m) {
        errors.push_back(m);
        encodingAtError = ogg.Encoding();
    };
    // Noise hardly compresses, so three seconds of it outgrow the 64k disk and a write must fail
    // on the way.
    EncodeInPieces(ogg, disk.file("a.ogg"), Generate(Signal::Noise, {44100, 2, 16}, 3.0), 1024);
    EXPECT_TRUE(ogg.EncodeFailed());
    EXPECT_EQ(errors, std::vector<std::string> {"Stream write error (" + disk.file("a.ogg") +
                                                "). The system says: No space left on device."});
    EXPECT_TRUE(encodingAtError);
    EXPECT_FALSE(ogg.Encoding());
}

TEST(OggEncode, CommentsKeepEachLineAndAreClearedByFinish)
{
    TempDir dir;
    TMvOggVorbis ogg;
    SetFormat(ogg, {22050, 1, 16});
    TStringList comments;
    // The repeated TITLE would be lost if comments were kept by key, and the final comparison
    // checks their order too.
    comments.Add("TITLE=first");
    comments.Add("TITLE=second");
    comments.Add("ARTIST=Somebody");
    ogg.SetComments(comments);
    EncodeInPieces(ogg, dir.file("a.ogg"), Generate(Signal::Sine, {22050, 1, 16}, 0.2), 1024);
    EXPECT_EQ(ogg.Comments().Count(), 0);
    TMvOggVorbis reader;
    reader.ConvertPCMOnDecode = false;
    ASSERT_TRUE(reader.PrepareDecode(dir.file("a.ogg")));
    EXPECT_EQ(reader.Comments().Items(), comments.Items());
    reader.FinishDecode();
}

// Rate and channel conversion on the way in: the stream has the target format and the duration of
// the input.
TEST(OggEncode, ConversionOnEncodeKeepsTheDuration)
{
    TempDir dir;
    TMvOggVorbis ogg;
    SetFormat(ogg, {44100, 2, 16});
    ogg.ConvertPCMOnEncode = true;
    // Sets the stream's channel count, not the input's. If the input were taken for mono, its 2 s
    // of stereo would come out as 4 s, 88200 frames instead of 44100.
    ogg.SetChannels(1);
    ogg.EncodeToSampleRate = 22050;
    const std::vector<uint8_t> pcm = Generate(Signal::Sine, {44100, 2, 16}, 2.0);
    EncodeInPieces(ogg, dir.file("a.ogg"), pcm, 1024, false);
    const Decoded d = DecodeFile(dir.file("a.ogg"));
    EXPECT_EQ(d.Rate, 22050);
    EXPECT_EQ(d.Channels, 1);
    EXPECT_NEAR(static_cast<double>(d.Frames), 44100.0, 2.0);
}

// Builds a WAV with a 44-byte header, followed on request by a LIST chunk. No pad byte is written,
// so pcm needs an even length. formatTag changes only the tag, not the samples, which is enough to
// make a file that must be refused.
void WriteWav(const std::string &name, const PcmFormat &f, const std::vector<uint8_t> &pcm, bool trailingList,
              int formatTag = 1)
{
    std::vector<uint8_t> bytes;
    // RIFF numbers are stored lowest byte first: 22050, or 0x5622, becomes 22 56 00 00.
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    };
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make 36, plus the audio and the 20-byte LIST.
    put32(static_cast<uint32_t>(36 + pcm.size() + (trailingList ? 20 : 0)));
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(static_cast<uint16_t>(formatTag));
    put16(static_cast<uint16_t>(f.Channels));
    put32(static_cast<uint32_t>(f.Rate));
    put32(static_cast<uint32_t>(f.Rate * f.FrameBytes()));
    put16(static_cast<uint16_t>(f.FrameBytes()));
    put16(static_cast<uint16_t>(f.Bits));
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put32(static_cast<uint32_t>(pcm.size()));
    bytes.insert(bytes.end(), pcm.begin(), pcm.end());
    if (trailingList) {
        // The size of 12 covers INFO, ICMT and a zero length, 4 bytes each; with the 8-byte chunk
        // header that makes 20.
        const char chunk[20] = {'L', 'I', 'S', 'T', 12, 0, 0, 0, 'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 0, 0, 0, 0};
        bytes.insert(bytes.end(), chunk, chunk + 20);
    }
    WriteAll(name, bytes);
}

TEST(OggEncode, WavEncodeEncodesTheDataChunkOnlyAndRestoresTheComponent)
{
    TempDir dir;
    const PcmFormat f {22050, 2, 16};
    const std::vector<uint8_t> pcm = Generate(Signal::Sine, f, 1.0);
    WriteWav(dir.file("in.wav"), f, pcm, true);
    TMvOggVorbis ogg;
    ogg.FileName = dir.file("out.ogg");
    // These settings and the range below disagree with the WAV on purpose. WavEncode must take the
    // format and range from the file's header and then put the component's own values back.
    SetFormat(ogg, {8000, 1, 8});
    ogg.Compression = 0.2f;
    ogg.PCMSourceStartPos = 3;
    ogg.PCMSourceEndPos = 4;
    // 1.7 lies above 1.0, the top of Vorbis's quality scale, and the encode is still expected to
    // succeed.
    EXPECT_TRUE(ogg.WavEncode(dir.file("in.wav"), 1.7f));
    EXPECT_EQ(ogg.SampleRate, 8000);
    EXPECT_EQ(ogg.Channels, 1);
    EXPECT_EQ(ogg.Bits(), 8);
    EXPECT_FLOAT_EQ(ogg.Compression, 0.2f);
    EXPECT_EQ(ogg.PCMSourceStartPos, 3);
    EXPECT_EQ(ogg.PCMSourceEndPos, 4);
    const Decoded d = DecodeFile(dir.file("out.ogg"));
    // Frames of the data chunk only; taking in the 20-byte LIST would add 5 more.
    EXPECT_EQ(d.Frames, 22050);
    EXPECT_GE(SnrDb(ToDouble(pcm, 16), ToDouble(d.Pcm16, 16)), 20.0);
}

TEST(OggEncode, WavEncodeRefusesWhatIsNotPlainPcm)
{
    TempDir dir;
    const PcmFormat f {22050, 1, 16};
    WriteWav(dir.file("float.wav"), f, Generate(Signal::Sine, f, 0.1), false, 3);
    // A RIFF header whose size of 4 covers just the WAVE form type, so there is no fmt or data
    // chunk to find.
    WriteAll(dir.file("junk.wav"), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    TMvOggVorbis ogg;
    ogg.FileName = dir.file("out.ogg");
    EXPECT_FALSE(ogg.WavEncode(dir.file("float.wav"), 0.3f));
    EXPECT_FALSE(ogg.WavEncode(dir.file("junk.wav"), 0.3f));
    EXPECT_FALSE(ogg.WavEncode(dir.file("missing.wav"), 0.3f));
    EXPECT_EQ(TMvOggVorbis::GetFileLength(dir.file("out.ogg")), -1);
}

TEST(OggEncode, FileEncodeEncodesTheRangeAndLetsTheHandlerChangeTheBytes)
{
    TempDir dir;
    const PcmFormat f {11025, 1, 16};
    const std::vector<uint8_t> pcm = Generate(Signal::Sine, f, 1.0);
    WriteAll(dir.file("in.raw"), pcm);
    TMvOggVorbis ogg;
    ogg.FileName = dir.file("out.ogg");
    SetFormat(ogg, {f.Rate, 1, 16});
    // Bytes 200 to 10200 are 10000 bytes, or 5000 frames. They are read as four blocks of 2048 and
    // one of 1808.
    ogg.PCMSourceStartPos = 200;
    ogg.PCMSourceEndPos = 10200;
    int reads = 0;
    // Also called for the final read of 0 bytes, so a handler has to accept a length of 0; fill_n
    // then writes nothing.
    ogg.OnModifyReadBuffer = [&](void *, void *buffer, int len) {
        ++reads;
        std::fill_n(static_cast<uint8_t *>(buffer), len, 0);
    };
    ogg.FileEncode(dir.file("in.raw"));
    const Decoded d = DecodeFile(dir.file("out.ogg"));
    EXPECT_EQ(d.Frames, 5000);
    EXPECT_EQ(reads, 6);   // five reads of 2048 bytes or less, then the read of 0 that ends the stream
    // The source is a sine, so near-silence in the output proves that the encoder received the
    // buffer after the handler had changed it. A small margin is left for coding noise.
    for (size_t i = 0; i < d.Pcm16.size(); i += 2)
        ASSERT_LT(std::abs(static_cast<int16_t>(d.Pcm16[i] | (d.Pcm16[i + 1] << 8))), 40);

    ogg.PCMSourceEndPos = 100;   // an empty range: the headers and an empty end of stream
    // The first run leaves the offset at the end of out.ogg; going back to 0 makes the empty
    // stream replace the old one instead of following it.
    ogg.SetEncOffset(0);
    ogg.FileEncode(dir.file("in.raw"));
    EXPECT_EQ(DecodeFile(dir.file("out.ogg")).Frames, 0);
    EXPECT_TRUE(Pages(dir.file("out.ogg")).back().Eos);
}

} // namespace
