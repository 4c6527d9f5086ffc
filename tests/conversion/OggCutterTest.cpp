/*
 * Splits and joins Ogg Vorbis files encoded from generated signals, then judges the outcome by
 * decoding the outputs, walking their pages and passing them to ToolsAccept. The tests share a
 * fixture that encodes a three-second source and hooks the callbacks of one TMvOggVorbis, so that
 * messages, events and progress can be compared after a call. The events also show how far a
 * failed call came: an empty list means it stopped before its begin callback, while a final end
 * event means it had started. One test of a damaged page goes below that class and drives the
 * oggcut functions directly.
 */
#include "OggTestSupport.h"
#include "conversion/OggCutter.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

using namespace oggtest;

namespace {

// One channel of 16 bits makes a frame two bytes, which is why byte counts are halved to get
// frames throughout these tests.
const PcmFormat Mono44 {44100, 1, 16};

class OggSplitMerge : public ::testing::Test {
protected:
    // Runs anew before each test, so messages and events never carry over from one test to
    // another; within a test they pile up unless it clears them.
    void SetUp() override
    {
        pcm = Generate(Signal::Sine, Mono44, 3.0);
        EncodeFile(source, pcm, Mono44);
        // Three seconds at 44100 Hz are 264600 bytes, so total is 132300 frames.
        total = static_cast<int64_t>(pcm.size() / 2);
        ogg.OnErrorMsg = [this](void *, const std::string &m) { errors.push_back(m); };
        // The size goes into the event text, so that one comparison checks the order of the
        // callbacks and the value they were given.
        ogg.OnSplitBegin = [this](void *, int64_t size) { events.push_back("split " + std::to_string(size)); };
        ogg.OnSplitEnd = [this](void *) { events.push_back("split end"); };
        ogg.OnMergeBegin = [this](void *, int64_t size) { events.push_back("merge " + std::to_string(size)); };
        ogg.OnMergeEnd = [this](void *) { events.push_back("merge end"); };
        ogg.OnProgress = [this](void *, int64_t size) { lastProgress = size; };
    }
    // The original samples from frame begin on, as many as the decoded file holds.
    double SnrAgainstSource(const Decoded &d, int64_t begin) const
    {
        // begin can serve as an index into the samples only because the source is mono; with two
        // channels it would have to be multiplied by the channel count.
        const std::vector<double> ref = ToDouble(pcm, 16);
        return SnrDb(std::vector<double>(ref.begin() + begin, ref.end()), ToDouble(d.Pcm16, 16));
    }
    // Must stay declared before the paths below: members are initialised in order of declaration,
    // and their initialisers call dir.file.
    TempDir dir;
    std::string source = dir.file("src.ogg");
    std::string out1 = dir.file("one.ogg");
    std::string out2 = dir.file("two.ogg");
    std::vector<uint8_t> pcm;
    int64_t total = 0;
    TMvOggVorbis ogg;
    std::vector<std::string> errors;
    std::vector<std::string> events;
    int64_t lastProgress = -1;
};

// Vorbis header pages have granule 0 and a page on which no packet ends has -1, so the first
// positive granule is where the first page with finished audio ends. Gives 0 if there is no such
// page.
int64_t FirstAudioGranule(const std::string &file)
{
    for (const PageInfo &p : Pages(file))
        if (p.Granule > 0)
            return p.Granule;
    return 0;
}

// Names places rather than sample numbers, because the positions depend on the encoded source,
// which exists only once SetUp has run.
enum class CutAt { FirstAudioPage, Middle, NearEnd };

// Adds the parameter to the shared fixture through WithParamInterface, so the plain TEST_F tests
// can use the same base without one.
class OggSplitAt : public OggSplitMerge, public ::testing::WithParamInterface<CutAt> {};

// Both parts are valid streams of their own: the first decodes to the cut point, the second to the
// rest, each sample where it was in the source.
TEST_P(OggSplitAt, GivesTwoStreamsThatAddUpToTheSource)
{
    int64_t cut = 0;
    switch (GetParam()) {
    // Half the first audio page's granule lies within that page, so the cut comes before any
    // complete audio page has gone by.
    case CutAt::FirstAudioPage: cut = FirstAudioGranule(source) / 2; break;
    // With 132300 frames this is 66150 + 123 = 66273; the near-end cut is 129300.
    case CutAt::Middle: cut = total / 2 + 123; break;
    case CutAt::NearEnd: cut = total - 3000; break;
    }
    ogg.FileName = source;
    ASSERT_TRUE(ogg.Split(out1, out2, cut, cutPCMSamples)) << (errors.empty() ? "" : errors[0]);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(events, (std::vector<std::string> {"split " + std::to_string(TMvOggVorbis::GetFileLength(source)),
                                                 "split end"}));
    EXPECT_GT(lastProgress, 0);
    const Decoded a = DecodeFile(out1);
    const Decoded b = DecodeFile(out2);
    EXPECT_EQ(a.Frames, cut);
    EXPECT_EQ(a.TotalFrames, cut);
    EXPECT_EQ(b.Frames, total - cut);
    EXPECT_EQ(b.TotalFrames, total - cut);
    // The coding is lossy, so the samples cannot be compared for equality. The ratio also checks
    // position: the second part is held against the source from the cut onwards.
    EXPECT_GE(SnrAgainstSource(a, 0), 25.0);
    EXPECT_GE(SnrAgainstSource(b, cut), 25.0);
    const std::vector<PageInfo> p1 = Pages(out1), p2 = Pages(out2), p0 = Pages(source);
    // The first part keeps the source's serial number while the second gets another, so the two
    // remain distinct streams.
    EXPECT_EQ(p1.front().Serial, p0.front().Serial);
    EXPECT_NE(p2.front().Serial, p0.front().Serial);
    EXPECT_TRUE(p1.back().Eos);
    EXPECT_EQ(p1.back().Granule, cut);
    EXPECT_TRUE(p2.back().Eos);
    // The second part opens with the last packet before the cut and the cut packet on one page,
    // whose granule is the cut packet's samples after the cut.
    ASSERT_GE(p2.size(), 3u);
    // Pages 0 and 1 hold the headers, which makes index 2 the first audio page.
    EXPECT_GT(p2[2].Granule, 0);
    EXPECT_LE(p2[2].Granule, 2048);
    EXPECT_TRUE(ToolsAccept(out1));
    EXPECT_TRUE(ToolsAccept(out2));
}

INSTANTIATE_TEST_SUITE_P(Cuts, OggSplitAt, ::testing::Values(CutAt::FirstAudioPage, CutAt::Middle, CutAt::NearEnd));

// The file's bytes with each page's serial number and checksum blanked: the second part of a split
// gets a serial number of its own each time.
std::vector<uint8_t> WithoutSerials(const std::string &file)
{
    std::vector<uint8_t> bytes = ReadAll(file);
    // Bytes 14 to 17 of a page header are the serial number and 22 to 25 the checksum. The
    // checksum covers the serial number, so it differs whenever that does and has to be blanked
    // too.
    for (const PageInfo &p : Pages(file))
        for (int k : {14, 15, 16, 17, 22, 23, 24, 25})
            bytes[static_cast<size_t>(p.Offset + k)] = 0;
    return bytes;
}

// A part given no name is not written, and the part that is written is the one a split into both
// gives.
TEST_F(OggSplitMerge, OnePartAloneIsThePartOfAFullSplit)
{
    const std::string longer = dir.file("long.ogg");
    EncodeFile(longer, Generate(Signal::Noise, Mono44, 8.0), Mono44);
    // 132377 frames, deliberately off a whole second and well inside the 352800 of the source.
    const int64_t cut = 3 * 44100 + 77;
    ogg.FileName = longer;
    ASSERT_TRUE(ogg.Split_vcut(out1, out2, cut));
    for (const bool head : {true, false}) {
        SCOPED_TRACE(head ? "head" : "tail");
        const std::string alone = dir.file("alone.ogg");
        // Reset so that the check below proves progress was reported by this call and not by the
        // one before.
        lastProgress = -1;
        ASSERT_TRUE(ogg.Split_vcut(head ? alone : std::string(), head ? std::string() : alone, cut))
            << (errors.empty() ? "" : errors[0]);
        EXPECT_TRUE(errors.empty());
        EXPECT_GT(lastProgress, 0);
        EXPECT_EQ(WithoutSerials(alone), WithoutSerials(head ? out1 : out2));
        // The head keeps the source's serial number, so it must match byte for byte without any
        // blanking.
        if (head) {
            EXPECT_EQ(ReadAll(alone), ReadAll(out1));
        }
        // Removed so that the tail's turn cannot pass on the file left by the head's.
        std::remove(alone.c_str());
    }
}

// A false result does not mean there is no output here: the first file is complete and decodes to
// the full length. The cutter's notes and the closing lines arrive as one message, not one
// callback per line.
TEST_F(OggSplitMerge, CutPastTheEndFailsAndKeepsEverythingInTheFirstPart)
{
    ogg.FileName = source;
    EXPECT_FALSE(ogg.Split(out1, out2, total + 5000, cutPCMSamples));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Found EOS before cut point.\nCutpoint not within stream. Second file will be empty\n"
                         "Error writing first output file\nProcessing failed");
    EXPECT_EQ(events.back(), "split end");
    EXPECT_EQ(DecodeFile(out1).Frames, total);
}

TEST_F(OggSplitMerge, RawCutInTheHeadersDoesNothing)
{
    // Byte 30 still lies in the first header page, where no audio position corresponds to it. The
    // call is refused before the begin event and before either output is created, which the length
    // of -1 shows.
    EXPECT_FALSE(ogg.FileSplit(source, out1, out2, 30, cutRawBytes));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(TMvOggVorbis::GetFileLength(out1), -1);
    EXPECT_EQ(TMvOggVorbis::GetFileLength(out2), -1);
}

TEST_F(OggSplitMerge, RawAndByteCutsLandOnSamples)
{
    const std::string longer = dir.file("long.ogg");
    EncodeFile(longer, Generate(Signal::Noise, Mono44, 20.0), Mono44);
    ASSERT_TRUE(ogg.FileSplit(longer, out1, out2, TMvOggVorbis::GetFileLength(longer) / 2, cutRawBytes))
        << (errors.empty() ? "" : errors[0]);
    const int64_t first = DecodeFile(out1).Frames;
    // Half the bytes are only roughly half the time, so one second of leeway is given around
    // 441000. The sum of both parts has no leeway: no frame may be lost or doubled at the cut.
    EXPECT_NEAR(static_cast<double>(first), 441000.0, 44100.0);
    EXPECT_EQ(first + DecodeFile(out2).Frames, 882000);
    // 20000 bytes of PCM at two bytes a frame are a cut at frame 10000.
    ASSERT_TRUE(ogg.FileSplit(source, out1, out2, 20000, cutPCMBytes));
    EXPECT_EQ(DecodeFile(out1).Frames, 10000);
}

TEST_F(OggSplitMerge, RefusedWhileDecoding)
{
    // The object counts as decoding from PrepareDecode until FinishDecode, and both operations
    // must be turned down in between.
    ogg.ConvertPCMOnDecode = false;
    ASSERT_TRUE(ogg.PrepareDecode(source));
    EXPECT_FALSE(ogg.Split(out1, out2, 1000, cutPCMSamples));
    TStringList list;
    list.Add(source);
    list.Add(source);
    EXPECT_FALSE(ogg.Merge(list, dir.file("m.ogg")));
    ogg.FinishDecode();
    EXPECT_TRUE(events.empty());
}

TEST_F(OggSplitMerge, OpenFailuresAreNamed)
{
    ogg.FileName = dir.file("missing.ogg");
    EXPECT_FALSE(ogg.Split_vcut(out1, out2, 100));
    ogg.FileName = source;
    EXPECT_FALSE(ogg.Split_vcut(dir.file("no/such/dir.ogg"), out2, 100));
    // Messages of both calls, in order: the input that cannot be opened is reported by the first,
    // the output by the second. Neither gets as far as a begin event.
    EXPECT_EQ(errors, (std::vector<std::string> {
                          "Couldn't open " + dir.file("missing.ogg") + " for reading. The system says: No such file or directory.",
                          "Couldn't open " + dir.file("no/such/dir.ogg") + " for writing. The system says: No such file or directory."}));
    EXPECT_TRUE(events.empty());
}

// Three parts of one recording joined: one stream with the first part's serial, granules that never
// fall back, the end mark on the last page only, and a length the granules and the decoder agree
// on. The list tells where each part ends in the output.
TEST_F(OggSplitMerge, ThreeFilesJoinIntoOneStream)
{
    const std::string parts[3] = {dir.file("p0.ogg"), dir.file("p1.ogg"), dir.file("p2.ogg")};
    const double seconds[3] = {1.0, 0.5, 1.3};
    int64_t sum = 0;
    int64_t inputBytes = 0;
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> part = Generate(Signal::Sine, Mono44, seconds[i]);
        // The parts get serial numbers 1000, 1001 and 1002, so finding 1000 on each output page
        // shows that the later parts were renumbered.
        EncodeFile(parts[i], part, Mono44, 0.3f, 1000 + i);
        sum += static_cast<int64_t>(part.size() / 2);
        inputBytes += TMvOggVorbis::GetFileLength(parts[i]);
    }
    TStringList list;
    for (const std::string &p : parts)
        list.Add(p);
    const std::string output = dir.file("joined.ogg");
    ASSERT_TRUE(ogg.Merge(list, output)) << (errors.empty() ? "" : errors[0]);
    EXPECT_EQ(events, (std::vector<std::string> {"merge " + std::to_string(inputBytes), "merge end"}));
    EXPECT_EQ(lastProgress, inputBytes);
    // Merge has replaced the file names in the list with end offsets written as decimal text, so
    // the list cannot be passed to another merge as it is. The first offset equals the first
    // file's size, as that part takes up the same number of bytes in the output.
    EXPECT_EQ(list[0], std::to_string(TMvOggVorbis::GetFileLength(parts[0])));
    EXPECT_LT(std::stoll(list[0]), std::stoll(list[1]));
    EXPECT_LT(std::stoll(list[1]), std::stoll(list[2]));
    EXPECT_EQ(std::stoll(list[2]), TMvOggVorbis::GetFileLength(output));

    const std::vector<PageInfo> pages = Pages(output);
    int64_t granule = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].Serial, 1000);
        EXPECT_EQ(pages[i].Bos, i == 0);
        EXPECT_EQ(pages[i].Eos, i + 1 == pages.size());
        // A granule of -1 would mark a page on which no packet ends; none is expected here, so the
        // check for rising granules needs no exception.
        EXPECT_NE(pages[i].Granule, -1);
        EXPECT_GE(pages[i].Granule, granule);
        granule = pages[i].Granule;
    }
    // The offsets in the list are page boundaries.
    bool boundary1 = false;
    // The second entry is the end of the second part, so a page starting right there is the first
    // of the third part.
    for (const PageInfo &p : pages)
        boundary1 = boundary1 || p.Offset == std::stoll(list[1]);
    EXPECT_TRUE(boundary1);

    const Decoded d = DecodeFile(output);
    std::printf("[ join ] %lld frames decoded for %lld joined\n", static_cast<long long>(d.Frames),
                static_cast<long long>(sum));
    EXPECT_EQ(d.Frames, d.TotalFrames);
    // Each joint keeps what a decoder produces where two streams meet: at most one long block.
    EXPECT_GE(d.Frames, sum);
    // Three parts meet at two joints, which allows up to 4096 frames above the sum.
    EXPECT_LE(d.Frames, sum + 2 * 2048);
    EXPECT_TRUE(ToolsAccept(output));
}

TEST_F(OggSplitMerge, SplitAndJoinAgainRestoresTheLength)
{
    ogg.FileName = source;
    // The cut falls at frame 44100. Joining makes a single joint, hence the tolerance of one long
    // block of 2048 frames below.
    ASSERT_TRUE(ogg.Split(out1, out2, total / 3, cutPCMSamples));
    TStringList list;
    list.Add(out1);
    list.Add(out2);
    ASSERT_TRUE(ogg.Merge(list, dir.file("again.ogg")));
    const Decoded d = DecodeFile(dir.file("again.ogg"));
    EXPECT_EQ(d.Frames, d.TotalFrames);
    EXPECT_NEAR(static_cast<double>(d.Frames), static_cast<double>(total), 2048.0);
    EXPECT_TRUE(ToolsAccept(dir.file("again.ogg")));
}

TEST_F(OggSplitMerge, MergeRefusesBadArgumentsWithoutEvents)
{
    TStringList one;
    one.Add(source);
    EXPECT_FALSE(ogg.Merge(one, dir.file("m.ogg")));
    TStringList two;
    two.Add(source);
    two.Add(source);
    EXPECT_FALSE(ogg.Merge(two, ""));
    EXPECT_TRUE(events.empty());
    // Writing over an input would destroy it.
    const int64_t before = TMvOggVorbis::GetFileLength(source);
    EXPECT_FALSE(ogg.Merge(two, source));
    EXPECT_EQ(TMvOggVorbis::GetFileLength(source), before);
    // Exactly one message: the list of one file and the empty output name are refused silently,
    // and only the output that is also an input is reported.
    EXPECT_EQ(errors, std::vector<std::string> {"Couldn't open " + source + " for writing"});
}

struct MismatchCase {
    const char *Name;
    PcmFormat Format;
    float Quality;
};

class OggMergeMismatch : public OggSplitMerge, public ::testing::WithParamInterface<MismatchCase> {};

// Packets are sized with the first file's set-up, so a file encoded otherwise cannot be appended.
TEST_P(OggMergeMismatch, IsRefused)
{
    const MismatchCase c = GetParam();
    // Each case departs from the source in one respect. The quality case has the same rate and
    // channels, so comparing the format alone would not catch it.
    EncodeFile(dir.file("other.ogg"), Generate(Signal::Sine, c.Format, 0.5), c.Format, c.Quality);
    TStringList list;
    list.Add(source);
    list.Add(dir.file("other.ogg"));
    EXPECT_FALSE(ogg.Merge(list, dir.file("m.ogg")));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Stream set-up differs from the first file.\nError reading second input file\nProcessing failed");
    // The mismatch shows only once the second file is read, so the merge has begun and must still
    // send its end event. The entry of the refused file keeps its name instead of an offset.
    EXPECT_EQ(events.back(), "merge end");
    EXPECT_EQ(list[1], dir.file("other.ogg"));
}

INSTANTIATE_TEST_SUITE_P(Setups, OggMergeMismatch,
                         ::testing::Values(MismatchCase {"rate", {22050, 1, 16}, 0.3f},
                                           MismatchCase {"channels", {44100, 2, 16}, 0.3f},
                                           MismatchCase {"quality", {44100, 1, 16}, 0.8f}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- Damaged input ----

TEST_F(OggSplitMerge, InputThatIsNotOggIsNamed)
{
    // A run of one repeated byte never contains the capture pattern that opens an Ogg page.
    WriteAll(dir.file("junk.ogg"), std::vector<uint8_t>(10000, 0x55));
    ogg.FileName = dir.file("junk.ogg");
    EXPECT_FALSE(ogg.Split(out1, out2, 1000, cutPCMSamples));
    EXPECT_EQ(errors, std::vector<std::string> {"Input not ogg.\nError reading headers\nProcessing failed"});
    TStringList list;
    list.Add(source);
    list.Add(dir.file("junk.ogg"));
    errors.clear();
    EXPECT_FALSE(ogg.Merge(list, dir.file("m.ogg")));
    // The first line is the same as for the split; the second tells which stage failed.
    EXPECT_EQ(errors, std::vector<std::string> {"Input not ogg.\nError reading second input file\nProcessing failed"});
}

// A damaged page is noted in the cutter's text and skipped; the cut still succeeds and both parts
// decode.
TEST_F(OggSplitMerge, DamagedPageIsNotedAndSkipped)
{
    std::vector<uint8_t> bytes = ReadAll(source);
    const std::vector<PageInfo> pages = Pages(source);
    ASSERT_GE(pages.size(), 4u);
    for (int64_t at = pages[3].Offset - 40; at < pages[3].Offset - 20; ++at)
        bytes[static_cast<size_t>(at)] ^= 0xA5;   // the body of the first audio page
    WriteAll(dir.file("bad.ogg"), bytes);
    // Uses the cutter's own functions because TMvOggVorbis refuses to split a file with a damaged
    // page before cutting starts.
    FILE *in = std::fopen(dir.file("bad.ogg").c_str(), "rb");
    FILE *f1 = std::fopen(out1.c_str(), "wb");
    FILE *f2 = std::fopen(out2.c_str(), "wb");
    auto state = oggcut_new_split();
    oggcut_set_files(*state, in, f1, f2);
    oggcut_set_cutpoint(*state, total - 1000, 0);
    EXPECT_EQ(oggcut_split(*state), 0);
    // The text can hold notes although the return value is 0, so it must not be taken as a sign of
    // failure by itself.
    EXPECT_EQ(oggcut_error_text(*state), "Page error. Corrupt input.\nBitstream error, continuing\n");
    state.reset();
    // The caller owns the files and closes them after the state that uses them is gone. Closing
    // also flushes the outputs, which are read back below.
    std::fclose(in);
    std::fclose(f1);
    std::fclose(f2);
    // The lost page lies well before the cut, and the second part still has its exact length. The
    // first part has lost audio, so it is only required to decode.
    EXPECT_EQ(DecodeFile(out2).Frames, 1000);
    EXPECT_TRUE(DecodeFile(out1).Ok);
    EXPECT_TRUE(ToolsAccept(out2));
}

TEST_F(OggSplitMerge, TruncatedHeadersAndManyBadPagesDoNotOverflow)
{
    std::vector<uint8_t> bytes = ReadAll(source);
    // 200 bytes end within the headers, before any audio.
    WriteAll(dir.file("short.ogg"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 200));
    ogg.FileName = dir.file("short.ogg");
    EXPECT_FALSE(ogg.Split(out1, out2, 1000, cutPCMSamples));
    EXPECT_EQ(errors, std::vector<std::string> {"EOF in headers\nError reading headers\nProcessing failed"});

    // The first audio page over and over, every other copy damaged.
    const std::vector<PageInfo> pages = Pages(source);
    std::vector<uint8_t> many(bytes.begin(), bytes.begin() + pages[2].Offset);
    const std::vector<uint8_t> page(bytes.begin() + pages[2].Offset, bytes.begin() + pages[3].Offset);
    for (int copy = 0; copy < 400; ++copy) {
        std::vector<uint8_t> damaged = page;
        // Ten bytes from the end is in the page's body, so the header still reads as a page but
        // the checksum no longer fits.
        damaged[damaged.size() - 10] ^= 0xFF;
        many.insert(many.end(), damaged.begin(), damaged.end());
        many.insert(many.end(), page.begin(), page.end());
    }
    WriteAll(dir.file("many.ogg"), many);
    errors.clear();
    ogg.FileName = dir.file("many.ogg");
    // The cut lies far beyond any granule in the file, so it cannot be reached.
    EXPECT_FALSE(ogg.Split(out1, out2, total * 1000, cutPCMSamples));
    ASSERT_EQ(errors.size(), 1u);
    // The length stays bounded however many of the 400 damaged copies are met; the 64 leaves room
    // for closing lines added to the capped text.
    EXPECT_LE(errors[0].size(), OggCutErrors::Cap + 64);
    EXPECT_NE(errors[0].find("Page error. Corrupt input."), std::string::npos) << errors[0];
}

} // namespace
