// Damaged Ogg files: pages that are each whole (right checksums) but do not fit together, pages
// whose checksums are wrong, bytes that are no page. vorbisfile and libogg never see such a file
// as it is: it is not cut (the one pass that takes a stretch out checks the pages as it reads
// them) nor joined, and a decode reads its sound pages only, as one stream of pages that fit
// together, around the damage; a file with no sound audio pages is refused.
#include "OggTestSupport.h"
#include "conversion/MvOggVorbisPages.h"
#include "conversion/OggCutOut.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

using namespace oggtest;

namespace {

struct Damage {
    const char *Name;
    std::function<void(std::vector<RawPage> &, const std::vector<RawPage> &other)> Apply;
};

class OggDamagedStream : public ::testing::TestWithParam<Damage> {
protected:
    void SetUp() override
    {
        EncodeFile(good, Generate(Signal::Noise, {22050, 1, 16}, 3.0), {22050, 1, 16}, 0.3f, 11);
        EncodeFile(other, Generate(Signal::Sine, {44100, 2, 16}, 2.0), {44100, 2, 16}, 0.6f, 22);
        pages = ReadPages(good);
        ASSERT_GE(pages.size(), 6u);
    }
    TempDir dir;
    std::string good = dir.file("good.ogg"), other = dir.file("other.ogg"), bad = dir.file("bad.ogg");
    std::vector<RawPage> pages;
};

// The file is never handed to the libraries as it is: it is not cut nor joined, and a decode
// reads around its damage, or is refused. The frames decoded; -1 when the decode was refused.
int64_t ExpectNeverReadAsItIs(const std::string &bad, const std::string &good, const TempDir &dir)
{
    EXPECT_FALSE(OggPagesSound(bad));

    TMvOggVorbis ogg;
    ogg.ConvertPCMOnDecode = false;
    int64_t frames = -1;
    try {
        if (ogg.PrepareDecode(bad)) {
            EXPECT_TRUE(ogg.DecodingAroundDamage());
            std::vector<uint8_t> buffer(8192);
            int64_t bytes = 0;
            for (int32_t n; (n = ogg.Decode(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0;)
                bytes += n;
            frames = bytes / (2 * ogg.Channels);
            // Jumps land in what is left, also where audio was left out.
            for (const int64_t to : {ogg.TotalInPCMSamples() / 2, int64_t(0), ogg.TotalInPCMSamples() - 1}) {
                ogg.JumpInPCMSamples(to);
                ogg.Decode(buffer.data(), static_cast<int32_t>(buffer.size()));
            }
            ogg.JumpInRawBytes(ogg.TotalInRawBytes() / 3);
            ogg.Decode(buffer.data(), static_cast<int32_t>(buffer.size()));
            ogg.FinishDecode();
        }
    } catch (const EInvalidFile &) {
        EXPECT_FALSE(ogg.GetDecoding());
        EXPECT_FALSE(ogg.Valid());
    }

    std::string error;
    ogg.OnErrorMsg = [&](void *, const std::string &text) { error = text; };
    ogg.FileName = bad;
    EXPECT_FALSE(ogg.Split_vcut(dir.file("a.ogg"), dir.file("b.ogg"), 22050));
    EXPECT_EQ(error, "Page error. Corrupt input.\nProcessing failed");
    error.clear();
    TStringList list;
    list.Add(good);
    list.Add(bad);
    EXPECT_FALSE(ogg.Merge(list, dir.file("m.ogg")));
    EXPECT_EQ(error, "Page error. Corrupt input.\nProcessing failed");
    // The one pass that takes a stretch out checks the pages as it reads them.
    int64_t samples = 0;
    EXPECT_NE(ogg.FileCutOut(bad, dir.file("c.ogg"), 11025, 33075, samples), TOggCutOut::Done);
    return frames;
}

// The damage is in the audio pages: the decode gives the audio of the pages that fit, never more
// than the whole file holds.
TEST_P(OggDamagedStream, IsReadAroundTheDamageAndNeverCut)
{
    const std::vector<RawPage> otherPages = ReadPages(other);
    GetParam().Apply(pages, otherPages);
    WritePages(bad, pages);
    const int64_t frames = ExpectNeverReadAsItIs(bad, good, dir);
    EXPECT_GT(frames, 0);
    EXPECT_LE(frames, 3 * 22050);
}

// Files found by fuzzing on which the system's vorbisfile and libogg write out of bounds in a seek
// or a read (pages of several encoder settings pieced together, out of order and overlapping).
TEST_F(OggDamagedStream, FilesThatBreakTheLibrariesAreNeverReadAsTheyAre)
{
    const QDir fixtures(QStringLiteral(QUORVEL_FIXTURES_DIR "/ogg-damaged"));
    const QStringList names = fixtures.entryList({QStringLiteral("*.ogg")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ExpectNeverReadAsItIs(fixtures.filePath(name).toStdString(), good, dir);
    }
}

// A file found sound is not read again while it stays as it was; damage written into it in place,
// of the same size, is found at the next open.
TEST_F(OggDamagedStream, AFileDamagedAfterItsCheckIsCheckedAnew)
{
    const std::string file = dir.file("section.ogg");
    WritePages(file, pages);
    ASSERT_TRUE(OggPagesSound(file));
    TMvOggVorbis ogg;
    ASSERT_TRUE(ogg.PrepareDecode(file));
    ogg.FinishDecode();
    std::swap(pages[3], pages[4]);
    std::vector<uint8_t> bytes;
    for (const RawPage &p : pages) {
        bytes.insert(bytes.end(), p.Header.begin(), p.Header.end());
        bytes.insert(bytes.end(), p.Body.begin(), p.Body.end());
    }
    {
        TFileStream stream(file, fmOpenReadWrite);
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    EXPECT_GT(ExpectNeverReadAsItIs(file, good, dir), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, OggDamagedStream,
    ::testing::Values(
        Damage {"TwoPagesSwapped", [](auto &p, auto &) { std::swap(p[3], p[4]); }},
        Damage {"APageMissing", [](auto &p, auto &) { p.erase(p.begin() + 3); }},
        Damage {"APageTwice", [](auto &p, auto &) { p.insert(p.begin() + 3, p[3]); }},
        Damage {"ContinuedFlagFlipped",
                [](auto &p, auto &) {
                    p[4].Header[5] ^= 1;
                    p[4].Seal();
                }},
        Damage {"GranuleGoingBack", [](auto &p, auto &) { p[4].SetGranule(p[3].Granule() / 2); }},
        Damage {"GranuleMissingWherePacketsEnd", [](auto &p, auto &) { p[4].SetGranule(-1); }},
        Damage {"GranuleBeyondAnyStream", [](auto &p, auto &) { p.back().SetGranule(int64_t(1) << 62); }},
        Damage {"AudioPageOfAStreamNeverBegun", [](auto &p, auto &o) { p.insert(p.begin() + 4, o[3]); }},
        Damage {"PagesAfterTheEnd",
                [](auto &p, auto &) {
                    RawPage extra = p[3];
                    extra.SetPageNo(static_cast<uint32_t>(p.size()));
                    p.push_back(extra);
                }},
        Damage {"AChecksumWrong", [](auto &p, auto &) { p[4].Body[10] ^= 1; }},
        Damage {"GarbageBetweenPages",
                [](auto &p, auto &) { p[3].Body.insert(p[3].Body.end(), 100, 'x'); }}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(OggSoundStream, ChainedFilesAndAnUnfinishedLastPageAreTaken)
{
    TempDir dir;
    const std::string a = EncodeFile(dir.file("a.ogg"), Generate(Signal::Sine, {22050, 1, 16}, 1.0), {22050, 1, 16}, 0.3f, 5);
    const std::string b = EncodeFile(dir.file("b.ogg"), Generate(Signal::Sine, {44100, 2, 16}, 1.0), {44100, 2, 16}, 0.3f, 6);
    EXPECT_TRUE(OggPagesSound(a));
    // A chain, also of two links that share the serial number.
    std::vector<RawPage> chain = ReadPages(a);
    std::vector<RawPage> second = ReadPages(b);
    for (RawPage &p : second)
        p.SetSerial(5);
    chain.insert(chain.end(), second.begin(), second.end());
    WritePages(dir.file("chain.ogg"), chain);
    EXPECT_TRUE(OggPagesSound(dir.file("chain.ogg")));
    TMvOggVorbis ogg;
    ogg.ConvertPCMOnDecode = false;
    ASSERT_TRUE(ogg.PrepareDecode(dir.file("chain.ogg")));
    EXPECT_TRUE(ogg.JumpInPCMSamples(ogg.TotalInPCMSamples() / 2));
    ogg.FinishDecode();
    // A recording cut short: the last page is unfinished.
    std::vector<RawPage> cut = ReadPages(a);
    const RawPage last = cut.back();
    cut.pop_back();
    std::vector<uint8_t> tail(last.Header.begin(), last.Header.end());
    tail.insert(tail.end(), last.Body.begin(), last.Body.begin() + static_cast<long>(last.Body.size() / 2));
    WritePages(dir.file("cut.ogg"), cut, tail);
    EXPECT_TRUE(OggPagesSound(dir.file("cut.ogg")));
    EXPECT_FALSE(OggPagesSound(dir.file("missing.ogg")));
}

// A page in the middle of a stream is damaged (its checksum no longer fits) or has bytes that are
// no page written into it: the audio before and after it decodes as from the sound file, and
// what is lost is the damaged page's share with at most the neighbouring pages' (the packets
// they share with it). Damaged header pages leave nothing sound: the file is refused.
TEST(OggDamagedMiddle, TheAudioBeforeAndAfterADamagedPageDecodes)
{
    TempDir dir;
    const struct {
        const char *name;
        PcmFormat format;
        float quality;
        double seconds;
    } streams[] = {
        {"q-1 mono 8 kHz", {8000, 1, 16}, -0.1f, 40.0},
        {"q6 stereo 44.1 kHz", {44100, 2, 16}, 0.6f, 4.0},
    };
    for (const auto &stream : streams) {
        const std::string good = EncodeFile(dir.file("good.ogg"), Generate(Signal::Noise, stream.format, stream.seconds),
                                            stream.format, stream.quality);
        const Decoded whole = DecodeFile(good);
        ASSERT_TRUE(whole.Ok);
        const std::vector<PageInfo> pages = Pages(good);
        ASSERT_GE(pages.size(), 8u) << stream.name;
        const size_t k = pages.size() / 2;
        const int64_t frameBytes = 2 * stream.format.Channels;
        for (const bool junk : {false, true}) {
            SCOPED_TRACE(std::string(stream.name) + (junk ? ", junk in a page" : ", a page's checksum"));
            std::vector<uint8_t> bytes = ReadAll(good);
            const auto middle = static_cast<long>((pages[k].Offset + pages[k + 1].Offset) / 2);
            if (junk)
                bytes.insert(bytes.begin() + middle, 3000, 'J');
            else
                bytes[static_cast<size_t>(middle)] ^= 0x5A;
            const std::string bad = dir.file("bad.ogg");
            WriteAll(bad, bytes);

            // Played: decoded in blocks.
            TMvOggVorbis ogg;
            ogg.ConvertPCMOnDecode = false;
            ASSERT_TRUE(ogg.PrepareDecode(bad));
            EXPECT_TRUE(ogg.DecodingAroundDamage());
            std::vector<uint8_t> pcm, buffer(4096);
            for (int32_t n; (n = ogg.Decode(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0;)
                pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + n);
            ogg.FinishDecode();
            const int64_t lost = whole.Frames - static_cast<int64_t>(pcm.size()) / frameBytes;
            EXPECT_GE(lost, pages[k].Granule - pages[k - 1].Granule) << "the damaged page's share";
            EXPECT_LE(lost, pages[k + 1].Granule - pages[k - 2].Granule) << "with its neighbours' at most";
            const auto before = static_cast<size_t>(pages[k - 2].Granule * frameBytes);
            ASSERT_GE(pcm.size(), before);
            EXPECT_TRUE(std::equal(pcm.begin(), pcm.begin() + static_cast<long>(before), whole.Pcm16.begin()))
                << "the audio before the damage";
            const auto after = static_cast<size_t>((whole.Frames - pages[k + 2].Granule) * frameBytes);
            ASSERT_GE(pcm.size(), after);
            EXPECT_TRUE(std::equal(pcm.end() - static_cast<long>(after), pcm.end(), whole.Pcm16.end() - static_cast<long>(after)))
                << "the audio after the damage";

            // Exported: decoded to a WAV file, the same audio.
            TMvOggVorbis exporter;
            exporter.ConvertPCMOnDecode = false;
            exporter.FileName = bad;
            exporter.DecodeToWav(dir.file("out.wav"));
            const std::vector<uint8_t> wav = ReadAll(dir.file("out.wav"));
            ASSERT_EQ(wav.size(), 44 + pcm.size());
            EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), wav.begin() + 44));
        }
        // Damage in the header pages leaves nothing sound.
        std::vector<uint8_t> bytes = ReadAll(good);
        bytes[static_cast<size_t>(pages[1].Offset + 40)] ^= 0x5A;
        WriteAll(dir.file("headers.ogg"), bytes);
        TMvOggVorbis ogg;
        EXPECT_THROW(ogg.PrepareDecode(dir.file("headers.ogg")), EInvalidFile) << stream.name;
    }
}

} // namespace
