// MPEG frame headers and MP3 file information on crafted frames.
#include "conversion/AudioInfo.h"

#include "Mp3Bytes.h"
#include "base/Classes.h"
#include "base/Exceptions.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mp3bytes;

namespace {

TAudioInfo InfoOf(const Bytes &bytes)
{
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, so the stream is rewound before loading.
    stream.SetPosition(0);
    TAudioInfo info;
    info.LoadFromStream(stream, static_cast<int64_t>(bytes.size()));
    return info;
}

// Bit-rate index 9 is 128 kBit/s and sample-rate index 0 is 44100 Hz here. An unpadded frame has
// 144 * 128000 / 44100 = 417.96, cut to 417 bytes, the length used throughout the file tests.
const Header Cbr128{Mpeg1, LayerIII, 9, 0};

} // namespace

// Expected values for one header. A rate that cannot be decoded is -1, and a frame whose length
// cannot be computed counts as its 4 header bytes.
struct FrameCase {
    const char *Name;
    Header H;
    bool Ok;
    int KBitRate, Rate, FrameLen, Samples;
};

TEST(MpegFrameHdr, DecodesVersionsLayersAndFrameLengths)
{
    const FrameCase cases[] = {
        {"MPEG1 L3 128k 44.1k", {Mpeg1, LayerIII, 9, 0}, true, 128, 44100, 417, 1152},
        {"MPEG1 L3 128k 44.1k padded", {Mpeg1, LayerIII, 9, 0, true}, true, 128, 44100, 418, 1152},
        {"MPEG2 L3 8k 22.05k", {Mpeg2, LayerIII, 1, 0}, true, 8, 22050, 26, 576},
        {"MPEG2.5 L3 64k 11.025k", {Mpeg25, LayerIII, 8, 0}, true, 64, 11025, 417, 576},
        {"MPEG2.5 L3 8k 8k padded", {Mpeg25, LayerIII, 1, 2, true}, true, 8, 8000, 73, 576},
        {"MPEG1 L2 192k 48k", {Mpeg1, LayerII, 10, 1}, true, 192, 48000, 576, 1152},
        {"MPEG2 L2 64k 24k", {Mpeg2, LayerII, 8, 1}, true, 64, 24000, 384, 1152},
        {"MPEG1 L1 32k 44.1k", {Mpeg1, LayerI, 1, 0}, true, 32, 44100, 32, 384},
        {"MPEG1 L1 32k 44.1k padded", {Mpeg1, LayerI, 1, 0, true}, true, 32, 44100, 36, 384},
        {"MPEG2 L1 32k 22.05k", {Mpeg2, LayerI, 1, 0}, true, 32, 22050, 68, 384},
        {"free format", {Mpeg1, LayerIII, 0, 0}, true, 0, 44100, 4, 1152},
        {"bit-rate index 15", {Mpeg1, LayerIII, 15, 0}, false, -1, 44100, 4, 1152},
        {"sample-rate index 3", {Mpeg1, LayerIII, 9, 3}, false, 128, -1, 4, 1152},
        {"reserved version", {ReservedVersion, LayerIII, 9, 0}, false, -1, -1, 4, 576},
        {"reserved layer", {Mpeg1, ReservedLayer, 9, 0}, false, -1, 44100, 4, 1152},
        {"L2 32k only in mono", {Mpeg1, LayerII, 1, 0, false, Stereo}, false, 32, 44100, 104, 1152},
        {"L2 32k mono", {Mpeg1, LayerII, 1, 0, false, Mono}, true, 32, 44100, 104, 1152},
        {"L2 384k not in mono", {Mpeg1, LayerII, 14, 1, false, Mono}, false, 384, 48000, 1152, 1152},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes bytes = c.H.Encode();
        TMpegFrameHdr h;
        // The getters are checked for refused headers too: layer II at 32 kBit/s in stereo is not
        // Ok, yet its rates and its length of 104 are still decoded.
        EXPECT_EQ(h.Load(bytes.data(), bytes.size()), c.Ok);
        EXPECT_EQ(h.GetOk(), c.Ok);
        EXPECT_EQ(h.GetKBitRate(), c.KBitRate);
        EXPECT_EQ(h.GetSamplingRate(), c.Rate);
        EXPECT_EQ(h.GetFrameLen(), c.FrameLen);
        EXPECT_EQ(h.GetSamplesPerFrame(), c.Samples);
    }
}

TEST(MpegFrameHdr, LoadNeedsFourBytesAndLocateFindsTheFirstValidHeader)
{
    TMpegFrameHdr h;
    const Bytes header = Cbr128.Encode();
    EXPECT_FALSE(h.Load(header.data(), 3));
    // Offsets 1 to 4 all begin with sync bits, but the third byte from each has bit-rate index 15,
    // which is refused. The search must step on by single bytes to reach offset 5.
    Bytes bytes = {0x00, 0xFF, 0xFF, 0xFF, 0xFF};   // sync bytes of an invalid header first
    Append(bytes, header);
    EXPECT_EQ(h.Locate(bytes.data(), bytes.size()), 5);
    // The header covers bytes 5 to 8 and so needs a count of 9.
    EXPECT_EQ(h.Locate(bytes.data(), 8), -1);   // the header would run past the count
}

TEST(MpegFrameHdr, Strings)
{
    TMpegFrameHdr h;
    // The same object is loaded again and again, so each string must come from the latest header
    // and not from an earlier one.
    auto load = [&](Header x) { const Bytes b = x.Encode(); h.Load(b.data(), b.size()); };
    load({Mpeg25, LayerIII, 8, 0, false, JointStereo, 2});
    EXPECT_EQ(h.GetVersionStr(), "2.5");
    EXPECT_EQ(h.GetLayerStr(), "III");
    EXPECT_EQ(h.GetChannelModeStr(), "Joint Stereo");
    EXPECT_EQ(h.GetChannelModeExtStr(), "MS");
    EXPECT_EQ(h.GetEmphasisStr(), "None");
    // The mode extension depends on the layer: in layer III it names the stereo method, in layer
    // II the range of bands coded jointly.
    load({Mpeg1, LayerII, 10, 1, false, JointStereo, 1});
    EXPECT_EQ(h.GetChannelModeExtStr(), "Bands 8-31");
    // The extension bits are set but mean nothing outside joint stereo, so the text stays empty.
    load({Mpeg1, LayerIII, 9, 0, false, Stereo, 3});
    EXPECT_EQ(h.GetChannelModeExtStr(), "");
    EXPECT_EQ(h.GetChannelModeStr(), "Stereo");
}

TEST(AudioInfo, ConstantBitRateFile)
{
    const TAudioInfo info = InfoOf(Frames(Cbr128, 417, 10));
    EXPECT_TRUE(info.FrameHdr().GetOk());
    EXPECT_EQ(info.FirstFrame(), 0);
    EXPECT_FALSE(info.VBR());
    EXPECT_EQ(info.AudioBytes(), 4170);
    EXPECT_EQ(info.FrameCount(), 10);
    EXPECT_EQ(info.BitRate(), 128000);
    // 260.6 ms, rounded to the nearest millisecond.
    EXPECT_EQ(info.Duration(), 261);   // 4170 * 8 / 128000 s
}

// XingAt is the offset of the tag in the first frame: the 4 header bytes plus the layer III side
// information, which has 32 bytes for MPEG1 stereo, 17 for MPEG1 mono and MPEG2 stereo, and 9 for
// MPEG2 mono.
struct XingCase {
    const char *Name;
    Header H;
    int FrameLen, XingAt;
    const char *Tag;
    uint32_t Flags, XingFrames;
    int32_t Duration;
};

// The play time counts the samples a frame of that version and layer really holds.
TEST(AudioInfo, XingAndInfoDurations)
{
    // 1000 frames of 1152 samples at 44100 Hz last 26122 ms, as do 1000 of 576 at 22050 Hz and 500
    // of 576 at 11025 Hz. Counting 1152 samples for every version would double the last two.
    const XingCase cases[] = {
        {"MPEG1 stereo", {Mpeg1, LayerIII, 9, 0}, 417, 36, "Xing", 1, 1000, 26122},
        {"MPEG1 mono", {Mpeg1, LayerIII, 9, 0, false, Mono}, 417, 21, "Xing", 1, 1000, 26122},
        {"MPEG2 stereo", {Mpeg2, LayerIII, 8, 0}, 208, 21, "Xing", 1, 1000, 26122},
        {"MPEG2 mono", {Mpeg2, LayerIII, 8, 0, false, Mono}, 208, 13, "Xing", 1, 1000, 26122},
        {"MPEG2.5 stereo", {Mpeg25, LayerIII, 8, 0}, 417, 21, "Xing", 1, 500, 26122},
        {"LAME Info, MPEG1", {Mpeg1, LayerIII, 9, 0}, 417, 36, "Info", 1, 1000, 26122},
        {"MPEG1 layer II", {Mpeg1, LayerII, 10, 1}, 576, 36, "Xing", 1, 100, 2400},
    };
    for (const XingCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Flag value 1 announces the frame count alone, so the 999999 passed as a byte count must
        // have no effect.
        Bytes file = XingFrame(c.H, c.FrameLen, c.XingAt, c.Tag, c.Flags, c.XingFrames, 999999);
        // The file really holds six frames, so the expected durations and frame counts can come
        // only from the tag.
        Append(file, Frames(c.H, c.FrameLen, 5));
        const TAudioInfo info = InfoOf(file);
        ASSERT_TRUE(info.FrameHdr().GetOk());
        EXPECT_TRUE(info.VBR());
        EXPECT_EQ(info.XingFound(), 1u);
        EXPECT_EQ(info.XingFrames(), c.XingFrames);
        EXPECT_EQ(info.Duration(), c.Duration);
        EXPECT_EQ(info.FrameCount(), int32_t(c.XingFrames));
    }
}

TEST(AudioInfo, XingByteCountGivesBitRateAndAudioBytes)
{
    struct Case {
        const char *Name;
        uint32_t Flags, XingFrames, XingBytes;
        int32_t Duration, BitRate, AudioBytes, FrameCount;
    };
    // Flag 1 announces the frame count and flag 2 the byte count. In the cut file 8340 bytes are
    // announced and 4170 are there, so duration and frame count are halved to 131 ms and 5. The
    // bit rate still comes from the full figures: 8340 * 8000 / 261 = 255632.
    const Case cases[] = {
        {"only the frame count: no bit rate", 1, 10, 0, 261, 0, 4170, 10},
        {"frames and bytes", 3, 10, 4170, 261, 127816, 4170, 10},   // 4170 * 8000 / 261
        {"a cut file: half of the bytes", 3, 10, 8340, 131, 255632, 4170, 5},
        {"counts beyond 32 bits of ms are held, not wrapped", 1, 0xFFFFFFFFu, 0, INT32_MAX, 0, 4170, INT32_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = XingFrame(Cbr128, 417, 36, "Xing", c.Flags, c.XingFrames, c.XingBytes);
        // With the tag's own frame this makes ten frames, or 4170 bytes, so the audio size
        // includes that first frame.
        Append(file, Frames(Cbr128, 417, 9));
        const TAudioInfo info = InfoOf(file);
        EXPECT_EQ(info.Duration(), c.Duration);
        EXPECT_EQ(info.BitRate(), c.BitRate);
        EXPECT_EQ(info.AudioBytes(), c.AudioBytes);
        EXPECT_EQ(info.FrameCount(), c.FrameCount);
    }
}

TEST(AudioInfo, FrameSearch)
{
    struct SearchCase {
        const char *Name;
        Bytes File;
        int32_t FirstFrame;
    };
    auto zeros = [](size_t n) { return Bytes(n, 0); };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts)
            Append(out, p);
        return out;
    };
    // A valid header of 4 bytes at offset 10 with no frame behind it. Taking the first header that
    // decodes would give 10 instead of 114 and 414.
    Bytes stray = zeros(10);
    Append(stray, Cbr128.Encode());
    // The tag has a 10-byte header and a 200-byte body: a text frame of 10 + 5 bytes and 185 bytes
    // of padding. Audio may start at 210.
    const Bytes tag = join({Id3v2Header(200), Id3Frame("TIT2", 5, {0, 'a', 'b', 'c', 'd'}), zeros(185)});
    const Bytes paddingOnlyTag = join({Id3v2Header(2000), zeros(2000)});
    // The limit counts from the end of the tag, and the whole 4-byte header must lie within 10240
    // bytes: 10236 + 4 just fits, 10237 does not. The padding-only case is found at 11010 because
    // its tag takes up 2010 of those bytes.
    const SearchCase cases[] = {
        {"5000 zeros first", join({zeros(5000), Frames(Cbr128, 417, 4)}), 5000},
        {"after an ID3v2 tag", join({tag, Frames(Cbr128, 417, 4)}), 210},
        {"more than 10240 bytes after the tag", join({tag, zeros(10237), Frames(Cbr128, 417, 4)}), -1},
        {"last place inside the search limit", join({tag, zeros(10236), Frames(Cbr128, 417, 4)}), 210 + 10236},
        {"stray sync in the same chunk", join({stray, zeros(100), Frames(Cbr128, 417, 4)}), 114},
        {"stray sync in an earlier chunk", join({stray, zeros(400), Frames(Cbr128, 417, 4)}), 414},
        {"a single frame", Frames(Cbr128, 417, 1), 0},
        {"a tag holding only padding", join({paddingOnlyTag, zeros(9000), Frames(Cbr128, 417, 4)}), 11010},
        {"nothing", zeros(3000), -1},
        {"one byte", zeros(1), -1},
    };
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TAudioInfo info = InfoOf(c.File);
        EXPECT_EQ(info.FirstFrame(), c.FirstFrame);
        EXPECT_EQ(info.FrameHdr().GetOk(), c.FirstFrame >= 0);
        // Without a frame the figures are -1 and not 0, so that an unknown length differs from an
        // empty one.
        if (c.FirstFrame < 0) {
            EXPECT_EQ(info.Duration(), -1);
            EXPECT_EQ(info.FrameCount(), -1);
        }
    }
}

TEST(AudioInfo, Id3v1TagIsReadAndLeftOutOfTheAudio)
{
    Bytes file = Frames(Cbr128, 417, 10);
    Bytes tag(128, 0);
    // The title field follows the three letters of the marker; the rest of the 128 bytes stays
    // zero.
    std::copy_n("TAGTitle", 8, tag.begin());
    Append(file, tag);
    const TAudioInfo info = InfoOf(file);
    EXPECT_TRUE(info.ID3v1().Found());
    EXPECT_EQ(info.ID3v1().Title(), "Title");
    // The file has 4298 bytes; the last 128 belong to the tag and are not counted.
    EXPECT_EQ(info.AudioBytes(), 4170);
    EXPECT_EQ(info.FrameCount(), 10);
}

TEST(AudioInfo, LoadFromFileReadsSizeAndBlankNameLeavesTheClearedState)
{
    TAudioInfo info;
    // A blank name is no error, while a name that cannot be opened throws.
    info.LoadFromFile("  ");
    EXPECT_EQ(info.FileSize(), -1);
    EXPECT_EQ(info.Duration(), -1);
    EXPECT_THROW(info.LoadFromFile("/nonexistent/file.mp3"), EFOpenError);

    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/a.mp3";
    const Bytes bytes = Frames(Cbr128, 417, 3);
    TMemoryStream m;
    m.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    m.SaveToFile(path);
    // The object from the failed attempts is used again, so loading must replace all that they
    // left behind.
    info.LoadFromFile(path);
    EXPECT_EQ(info.FileSize(), 1251);
    EXPECT_NE(info.FileDate(), -1);
    EXPECT_EQ(info.FrameCount(), 3);
}
