#include "OggTestSupport.h"
#include "conversion/OggJoinSeam.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace oggtest;

// A join copies packets and never decodes, so where two streams meet the decoder overlaps the end of
// one with the start of the next: the output holds every input's audio in order plus a short seam
// at each joint (at most one long block), and decodes to exactly its final granule.
namespace {

enum class Kind { Noise, Tone };

// Noise or a tone under a slow envelope, different for every seed, so that a stretch of it is found
// at one place only. A tone makes the encoder use long blocks, noise mostly short ones.
std::vector<uint8_t> Distinct(Kind kind, const PcmFormat &f, double seconds, unsigned seed)
{
    const size_t frames = static_cast<size_t>(f.Rate * seconds);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < f.Channels; ++c) {
            const double t = static_cast<double>(i);
            const double carrier = kind == Kind::Noise ? noise(random) : std::sin(2 * M_PI * (300.0 + 70 * seed) * t / f.Rate);
            const double v = 0.3 * carrier * (0.6 + 0.4 * std::sin(t / 900.0 + seed));
            const auto s = static_cast<int16_t>(std::lround(v * 32767));
            out.push_back(static_cast<uint8_t>(s & 0xFF));
            out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
        }
    return out;
}

int16_t SampleAt(const std::vector<uint8_t> &pcm, int64_t index)
{
    return static_cast<int16_t>(pcm[static_cast<size_t>(2 * index)] | (pcm[static_cast<size_t>(2 * index + 1)] << 8));
}

bool SameFrame(const Decoded &a, int64_t fa, const Decoded &b, int64_t fb)
{
    for (int c = 0; c < a.Channels; ++c)
        if (SampleAt(a.Pcm16, fa * a.Channels + c) != SampleAt(b.Pcm16, fb * b.Channels + c))
            return false;
    return true;
}

// Where part (decoded on its own) stands in joined, searched from `from` on over one long block and
// a little; -1 when no place fits. The match is made on a stretch in the middle of the part.
int64_t FindPart(const Decoded &joined, const Decoded &part, int64_t from)
{
    const int64_t probe = part.Frames / 2;
    for (int64_t at = from; at <= from + 4096 && at + part.Frames <= joined.Frames; ++at) {
        bool all = true;
        for (int64_t k = 0; k < 256 && all; ++k)
            all = SameFrame(joined, at + probe + k, part, probe + k);
        if (all)
            return at;
    }
    return -1;
}

// Frames of part at its head and at its tail that differ from joined at offset at.
std::pair<int64_t, int64_t> EdgeDifferences(const Decoded &joined, const Decoded &part, int64_t at)
{
    int64_t lastHead = -1, firstTail = part.Frames;
    for (int64_t k = 0; k < part.Frames; ++k)
        if (!SameFrame(joined, at + k, part, k)) {
            if (k < part.Frames / 2)
                lastHead = k;
            else if (firstTail == part.Frames)
                firstTail = k;
        }
    return {lastHead + 1, part.Frames - firstTail};
}

// Frames oggdec writes for the file; -1 when the tool is missing.
int64_t OggdecFrames(const std::string &file, const std::string &wav, int channels)
{
    if (RunTool("oggdec", {"-Q", "-o", QString::fromStdString(wav), QString::fromStdString(file)}) != 0)
        return -1;
    return static_cast<int64_t>(ReadAll(wav).size() - 44) / (2 * channels);
}

// Finds every part (decoded on its own) in joined, in order: the first at the start, each further
// one at most maxSeam frames after the end of the one before, every frame of it unchanged, and the
// last one ending where joined ends. Returns the seams, the frames between one part and the next.
std::vector<int64_t> LocateParts(const Decoded &joined, const std::vector<Decoded> &parts, int64_t maxSeam)
{
    std::vector<int64_t> seams;
    int64_t end = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const int64_t at = FindPart(joined, parts[i], end);
        EXPECT_GE(at, 0) << "part " << i << " not found after frame " << end;
        if (at < 0)
            return seams;
        if (i == 0) {
            EXPECT_EQ(at, 0);
        } else {
            seams.push_back(at - end);
            EXPECT_LE(at - end, maxSeam) << "part " << i;
        }
        const auto [head, tail] = EdgeDifferences(joined, parts[i], at);
        EXPECT_EQ(head, 0) << "part " << i;
        EXPECT_EQ(tail, 0) << "part " << i;
        end = at + parts[i].Frames;
    }
    EXPECT_EQ(joined.Frames, end);
    return seams;
}

std::string Listed(const std::vector<int64_t> &values)
{
    std::string text;
    for (int64_t v : values)
        text += (text.empty() ? "" : ", ") + std::to_string(v);
    return text;
}

int BlockSize(const std::string &file, int which)
{
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0)
        return 0;
    const int size = vorbis_info_blocksize(ov_info(&vf, -1), which);
    ov_clear(&vf);
    return size;
}

struct JoinCase {
    const char *Name;
    Kind Signal;
    PcmFormat Format;
    std::vector<double> Seconds;
    float Quality;
};

std::ostream &operator<<(std::ostream &os, const JoinCase &c) { return os << c.Name; }

class OggJoinSeams : public ::testing::TestWithParam<JoinCase> {};

TEST_P(OggJoinSeams, KeepEveryPartInOrderWithOneBoundedSeamPerJoint)
{
    const JoinCase &c = GetParam();
    TempDir dir;
    TStringList list;
    std::vector<Decoded> parts;
    int64_t sum = 0;
    for (size_t i = 0; i < c.Seconds.size(); ++i) {
        const std::string name = dir.file("p" + std::to_string(i) + ".ogg");
        const std::vector<uint8_t> pcm = Distinct(c.Signal, c.Format, c.Seconds[i], static_cast<unsigned>(11 + i));
        EncodeFile(name, pcm, c.Format, c.Quality, static_cast<int>(500 + i));
        parts.push_back(DecodeFile(name));
        ASSERT_EQ(parts.back().Frames, static_cast<int64_t>(pcm.size()) / c.Format.FrameBytes());
        sum += parts.back().Frames;
        list.Add(name);
    }
    const std::string output = dir.file("joined.ogg");
    TMvOggVorbis ogg;
    ASSERT_TRUE(ogg.Merge(list, output));

    // The decoder stops exactly at the final granule, so nothing of the last part is cut off.
    const Decoded joined = DecodeFile(output);
    ASSERT_TRUE(joined.Ok);
    EXPECT_EQ(joined.Frames, joined.TotalFrames);
    const int64_t oggdec = OggdecFrames(output, dir.file("joined.wav"), c.Format.Channels);
    if (oggdec >= 0) {
        EXPECT_EQ(oggdec, joined.Frames);
    }

    const std::vector<int64_t> seams = LocateParts(joined, parts, BlockSize(output, 1));

    const std::vector<PageInfo> pages = Pages(output);
    int64_t granule = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].Eos, i + 1 == pages.size());
        EXPECT_GE(pages[i].Granule, granule);
        granule = pages[i].Granule;
    }
    EXPECT_TRUE(ToolsAccept(output));
    std::printf("[ seams ] %s (blocks %d/%d): inputs %lld frames, joined %lld (oggdec %lld, final granule %lld), seams %s\n",
                c.Name, BlockSize(output, 0), BlockSize(output, 1),
                static_cast<long long>(sum), static_cast<long long>(joined.Frames), static_cast<long long>(oggdec),
                static_cast<long long>(granule), Listed(seams).c_str());
}

const PcmFormat Mono44 {44100, 1, 16};
const PcmFormat Stereo44 {44100, 2, 16};
const PcmFormat Mono22 {22050, 1, 16};
const PcmFormat Mono11 {11025, 1, 16};
const PcmFormat Stereo48 {48000, 2, 16};
const PcmFormat Mono8 {8000, 1, 16};

INSTANTIATE_TEST_SUITE_P(Joins, OggJoinSeams,
                         ::testing::Values(JoinCase {"NoiseMono44Two", Kind::Noise, Mono44, {1.0, 0.73}, 0.3f},
                                           JoinCase {"ToneMono44Three", Kind::Tone, Mono44, {0.41, 1.27, 0.66}, 0.3f},
                                           JoinCase {"NoiseStereo44Three", Kind::Noise, Stereo44, {0.8, 0.35, 1.1}, 0.3f},
                                           JoinCase {"ToneMono22Three", Kind::Tone, Mono22, {1.3, 0.2, 0.9}, 0.3f},
                                           JoinCase {"ToneMono11Two", Kind::Tone, Mono11, {0.6, 1.9}, 0.3f},
                                           JoinCase {"NoiseMono8Three", Kind::Noise, Mono8, {0.5, 0.77, 0.31}, 0.1f},
                                           JoinCase {"ToneStereo48Three", Kind::Tone, Stereo48, {0.9, 1.5, 0.25}, 0.5f},
                                           JoinCase {"ToneMono44HighQuality", Kind::Tone, Mono44, {0.7, 0.9}, 0.9f},
                                           JoinCase {"ToneStereo44Two", Kind::Tone, Stereo44, {1.2, 0.8}, 0.3f},
                                           JoinCase {"NoiseMono22Two", Kind::Noise, Mono22, {0.9, 0.4}, 0.3f},
                                           // Parts of one page each (first and last page at once).
                                           JoinCase {"ToneMono44OnePageParts", Kind::Tone, Mono44, {0.15, 0.2, 0.12}, 0.3f},
                                           JoinCase {"NoiseStereo44OnePageParts", Kind::Noise, Stereo44, {0.05, 0.08, 0.06}, 0.3f}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace

namespace {

struct InsertCase {
    const char *Name;
    Kind Signal;
    PcmFormat Format;
    double CutAt;          // part of the recording before the insertion point
    bool PiecesSwapped = false; // joins second piece, new audio, first piece: a trimmed start comes first
    double NewSeconds = 0.6;
};

std::ostream &operator<<(std::ostream &os, const InsertCase &c) { return os << c.Name; }

class OggInsertJoin : public ::testing::TestWithParam<InsertCase> {};

// An insert cuts a recording at a sample, then joins the first piece, the new audio and the second
// piece. Each of the three decodes on its own to audio that the joined file holds unchanged and in
// order; a seam stays within the limit the insert's check allows: besides the overlap, the second
// piece brings the part of its first block that lies before the cut.
TEST_P(OggInsertJoin, PutsTheNewAudioBetweenThePieces)
{
    const InsertCase &c = GetParam();
    TempDir dir;
    const std::string recording = dir.file("rec.ogg"), first = dir.file("a.ogg"), second = dir.file("b.ogg");
    const std::string inserted = dir.file("new.ogg"), output = dir.file("joined.ogg");
    const std::vector<uint8_t> pcm = Distinct(c.Signal, c.Format, 2.0, 3);
    EncodeFile(recording, pcm, c.Format, 0.3f, 77);
    EncodeFile(inserted, Distinct(c.Signal, c.Format, c.NewSeconds, 9), c.Format, 0.3f, 78);
    const int64_t frames = static_cast<int64_t>(pcm.size()) / c.Format.FrameBytes();
    const int64_t cut = static_cast<int64_t>(static_cast<double>(frames) * c.CutAt);

    TMvOggVorbis ogg;
    ogg.FileName = recording;
    ASSERT_TRUE(ogg.Split(first, second, cut, cutPCMSamples));
    TStringList list;
    for (const std::string &name : {first, inserted, second})
        list.Add(name);
    if (c.PiecesSwapped)
        std::swap(list[0], list[2]);
    std::vector<Decoded> parts;
    for (int i = 0; i < list.Count(); ++i)
        parts.push_back(DecodeFile(list[i]));
    EXPECT_EQ(parts[c.PiecesSwapped ? 2 : 0].Frames, cut);
    EXPECT_EQ(parts[c.PiecesSwapped ? 0 : 2].Frames, frames - cut);
    ASSERT_TRUE(ogg.Merge(list, output));

    const Decoded joined = DecodeFile(output);
    EXPECT_EQ(joined.Frames, joined.TotalFrames);
    const std::vector<int64_t> seams = LocateParts(joined, parts, OggJoinSeamLimit(output));
    EXPECT_TRUE(ToolsAccept(output));
    std::printf("[ insert ] %s (blocks %d/%d): pieces %lld + %lld + %lld frames, joined %lld, seams %s\n", c.Name,
                BlockSize(output, 0), BlockSize(output, 1), static_cast<long long>(parts[0].Frames),
                static_cast<long long>(parts[1].Frames), static_cast<long long>(parts[2].Frames),
                static_cast<long long>(joined.Frames), Listed(seams).c_str());
}

INSTANTIATE_TEST_SUITE_P(Inserts, OggInsertJoin,
                         ::testing::Values(InsertCase {"ToneMono44Middle", Kind::Tone, PcmFormat {44100, 1, 16}, 0.5},
                                           InsertCase {"ToneMono44Early", Kind::Tone, PcmFormat {44100, 1, 16}, 0.03},
                                           InsertCase {"NoiseStereo44", Kind::Noise, PcmFormat {44100, 2, 16}, 0.37},
                                           InsertCase {"ToneMono22", Kind::Tone, PcmFormat {22050, 1, 16}, 0.61},
                                           InsertCase {"ToneStereo48", Kind::Tone, PcmFormat {48000, 2, 16}, 0.8},
                                           InsertCase {"ToneMono44Swapped", Kind::Tone, PcmFormat {44100, 1, 16}, 0.45, true},
                                           InsertCase {"NoiseStereo44Swapped", Kind::Noise, PcmFormat {44100, 2, 16}, 0.7, true},
                                           InsertCase {"ToneMono44ShortNewAudio", Kind::Tone, PcmFormat {44100, 1, 16}, 0.4, false, 0.1}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace

// The second piece of a cut starts with a trim (its first packets reach back before the cut). Cut
// again, its first part still starts where it did, and the two parts hold its audio exactly.
TEST(OggCutOfAPiece, KeepsTheTrimmedStart)
{
    TempDir dir;
    const PcmFormat format {44100, 1, 16};
    const std::string recording = dir.file("rec.ogg"), a = dir.file("a.ogg"), b = dir.file("b.ogg");
    const std::string b1 = dir.file("b1.ogg"), b2 = dir.file("b2.ogg");
    EncodeFile(recording, Distinct(Kind::Tone, format, 2.0, 5), format, 0.3f, 21);
    TMvOggVorbis ogg;
    ogg.FileName = recording;
    ASSERT_TRUE(ogg.Split(a, b, 30011, cutPCMSamples));
    ogg.FileName = b;
    ASSERT_TRUE(ogg.Split(b1, b2, 20011, cutPCMSamples));
    const Decoded whole = DecodeFile(b);
    const Decoded first = DecodeFile(b1), second = DecodeFile(b2);
    EXPECT_EQ(first.Frames, 20011);
    EXPECT_EQ(first.Frames + second.Frames, whole.Frames);
    EXPECT_EQ(EdgeDifferences(whole, first, 0), (std::pair<int64_t, int64_t> {0, 0}));
    EXPECT_EQ(EdgeDifferences(whole, second, first.Frames), (std::pair<int64_t, int64_t> {0, 0}));
}
