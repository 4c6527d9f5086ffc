// Ogg files whose pages are each whole (right checksums) but do not fit together, or one whose
// checksum is wrong: the component refuses them before vorbisfile or libogg see them, for decoding,
// seeking, cutting and joining.
#include "OggTestSupport.h"
#include "conversion/MvOggVorbisPages.h"
#include "conversion/OggCutOut.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

using namespace oggtest;

namespace {

// One page as owned bytes, with its checksum set again after a change.
struct RawPage {
    std::vector<unsigned char> Header, Body;
    void Seal()
    {
        ogg_page page {Header.data(), static_cast<long>(Header.size()), Body.data(), static_cast<long>(Body.size())};
        ogg_page_checksum_set(&page);
    }
    void SetPageNo(uint32_t n)
    {
        for (int i = 0; i < 4; ++i)
            Header[18 + i] = static_cast<unsigned char>(n >> (8 * i));
        Seal();
    }
    void SetGranule(int64_t g)
    {
        for (int i = 0; i < 8; ++i)
            Header[6 + i] = static_cast<unsigned char>(static_cast<uint64_t>(g) >> (8 * i));
        Seal();
    }
    void SetSerial(uint32_t s)
    {
        for (int i = 0; i < 4; ++i)
            Header[14 + i] = static_cast<unsigned char>(s >> (8 * i));
        Seal();
    }
    int64_t Granule() const
    {
        uint64_t g = 0;
        for (int i = 7; i >= 0; --i)
            g = g << 8 | Header[6 + i];
        return static_cast<int64_t>(g);
    }
};

std::vector<RawPage> ReadPages(const std::string &file)
{
    const std::vector<uint8_t> bytes = ReadAll(file);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::vector<RawPage> pages;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
        pages.push_back({{page.header, page.header + page.header_len}, {page.body, page.body + page.body_len}});
    ogg_sync_clear(&sync);
    return pages;
}

void WritePages(const std::string &file, const std::vector<RawPage> &pages, const std::vector<uint8_t> &tail = {})
{
    std::vector<uint8_t> bytes;
    for (const RawPage &p : pages) {
        bytes.insert(bytes.end(), p.Header.begin(), p.Header.end());
        bytes.insert(bytes.end(), p.Body.begin(), p.Body.end());
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    WriteAll(file, bytes);
}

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

// The file cannot be opened for decoding (so nothing seeks or reads in it), nor cut, nor joined.
void ExpectRefusedEverywhere(const std::string &bad, const std::string &good, const TempDir &dir)
{
    EXPECT_FALSE(OggPagesSound(bad));

    TMvOggVorbis ogg;
    ogg.ConvertPCMOnDecode = false;
    EXPECT_THROW(ogg.PrepareDecode(bad), EInvalidFile);
    EXPECT_FALSE(ogg.GetDecoding());
    EXPECT_FALSE(ogg.Valid());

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
}

TEST_P(OggDamagedStream, IsRefusedEverywhereItWouldBeReadOrCut)
{
    const std::vector<RawPage> otherPages = ReadPages(other);
    GetParam().Apply(pages, otherPages);
    WritePages(bad, pages);
    ExpectRefusedEverywhere(bad, good, dir);
}

// Files found by fuzzing on which the system's vorbisfile and libogg write out of bounds in a seek
// or a read (pages of several encoder settings pieced together, out of order and overlapping).
TEST_F(OggDamagedStream, FilesThatBreakTheLibrariesAreRefused)
{
    const QDir fixtures(QStringLiteral(QUORVEL_FIXTURES_DIR "/ogg-damaged"));
    const QStringList names = fixtures.entryList({QStringLiteral("*.ogg")}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ExpectRefusedEverywhere(fixtures.filePath(name).toStdString(), good, dir);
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
    ExpectRefusedEverywhere(file, good, dir);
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

} // namespace
