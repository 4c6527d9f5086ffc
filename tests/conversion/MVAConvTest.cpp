// The audio converter: kinds from file names, its log and work files, exports of a cassette range
// to WAV and MP3, imports of WAV, ADPCM and MP3 files into cassettes, the whole-cassette export
// with separators, and targets that survive failures.
#include "ConverterFixtures.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/ConverterJob.h"
#include "conversion/ConverterKinds.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/Mp3Formats.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedFormatChooser.h"

#include <QCoreApplication>
#include <atomic>
#include <QDir>
#include <gtest/gtest.h>

// The address sanitizer's allocation hooks let a test see what the process asks for.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ALLOCATION_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(QUORVEL_ALLOCATION_HOOKS)
// Clang answers through __has_feature while GCC defines __SANITIZE_ADDRESS__, so both spellings
// are asked. The guard keeps a compiler that offers both from defining the macro twice.
#define QUORVEL_ALLOCATION_HOOKS 1
#endif
#ifdef QUORVEL_ALLOCATION_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

using namespace conv;
using wav::ReadFile;
using wav::RunTool;
using wav::WriteFile;

namespace {

// These are compared with the pairs collected in Events::done. A job that succeeds gives Success
// and then Closed, and one that fails still ends with Closed but never gives Success, so tests
// look at the last pair and count the Success ones.
const std::pair<int, int> Success{MVAConvDone::SuccessW, MVAConvDone::SuccessL}, Closed{1, 1};

// Hidden files are listed too, so a leftover whose name starts with a dot would also fail a
// comparison. QDir sorts by name by default, which is why callers can compare with a fixed,
// alphabetical list. Subfolders are not listed.
std::vector<std::string> FilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const QString &n : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
        names.push_back(n.toStdString());
    return names;
}

} // namespace

TEST(MVAConv, KindsComeFromTheLastExtension)
{
    // The last three columns are the expected kinds, with an empty string for a name that has
    // none. The paths with dots in folder names, such as /x.wav/noext, check that only the file
    // name's own last extension counts, in any letter case.
    const struct {
        const char *path, *cassette, *target, *source;
    } cases[] = {
        {"/home/a/talk.MDC", "MDC", "", ""},           {"/x/b.cst", "MDC", "", ""},
        {"/x/c.Cas", "MDC", "", ""},                   {"/x/d.mcc", "MCC", "", ""},
        {"/x/e.mac", "MAC", "", ""},                   {"/x/out.wav", "", "WAV", "WAV"},
        {"/x/out.Mp3", "", "MP3", "MP3"},              {"/x/run.exe", "", "EXE", ""},
        {"/x/My.exe files/talk.mp3", "", "MP3", "MP3"}, {"/lectures.mdc/notes.wav", "", "WAV", "WAV"},
        {"/x/talk.mp3.txt", "", "", ""},               {"/x/noext", "", "", ""},
        {"/x.wav/noext", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ConverterKinds::Cassette(c.path), c.cassette) << c.path;
        EXPECT_EQ(ConverterKinds::ExportTarget(c.path), c.target) << c.path;
        EXPECT_EQ(ConverterKinds::ImportSource(c.path), c.source) << c.path;
    }
}

TEST(MVAConv, SettersKeepOnlyTheFormatsACassetteHas)
{
    TMVAConv c("/nonexistent-folder");
    // The same number goes to both setters. Only 2 survives as a channel count and only 16 as a
    // sample size, and everything else falls back to 1 channel or 8 bits. So 2 gives 2 channels
    // and 8 bits, while 16 gives 1 channel and 16 bits.
    for (const auto &[given, channels, bits] : {std::tuple{0, 1, 8}, {2, 2, 8}, {3, 1, 8}, {16, 1, 16}, {24, 1, 8}}) {
        c.SetToChannels(given);
        c.SetFromBits(given);
        EXPECT_EQ(c.ChangeToChannels(), channels) << given;
        EXPECT_EQ(c.ChangeFromBits(), bits) << given;
    }
    // The message table is complete even though the component was built on a folder that does not
    // exist.
    EXPECT_EQ(c.Messages.size(), 30u);
}

TEST(MVAConv, LogStartsAfreshAndBoundsItsLinesAndWorkFilesGoWithTheComponent)
{
    TempDir dir;
    const std::string work = WorkFolder(dir);
    {
        TMVAConv c(work);
        // The work files are planted by hand so that the component's destructor, run at the end of
        // this inner block, has something to remove before the folder is listed.
        for (const std::string &name : TMVAConv::WorkFileNames())
            WriteFile(work + "/" + name, {1, 2, 3});
        c.WriteLog("old line");
        c.InitialLog();
        // The line is 431 characters long before its end mark, well over the limit that is checked
        // below.
        c.WriteLog("[DoExport]: File must exists: /" + std::string(400, 'x'));
        const Bytes log = ReadFile(c.LogFileName());
        const std::string text(log.begin(), log.end());
        // Searching backwards from position 0 can only match at the very start, so this is a
        // starts-with check.
        EXPECT_EQ(text.rfind("Captain's log :)\r\n\r\n[InitialLog]: ", 0), 0u) << text;
        EXPECT_EQ(text.find("old line"), std::string::npos);
        const size_t last = text.rfind("[DoExport]");
        // Counted from its bracketed name, the logged line is cut from 431 to 254 characters, and
        // the 2 extra are the CR and LF that end it.
        EXPECT_EQ(text.size() - last, 254u + 2u);
    }
    // The log is the only file that outlives the component.
    EXPECT_EQ(FilesIn(work), std::vector<std::string>{"MvMAC.log"});
}

TEST(MVAConv, SectionExportToWavKeepsTheSamplesAndNoticesOnce)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    // The odd 333 samples make the length no multiple of 1024 bytes: 22383 samples are 44766
    // bytes, so a lost or padded last block would show.
    const Bytes pcm = Tone16(22050, 22050 + 333);
    WriteFile(dir.file("talk.mac"), Mac(pcm, 22050));
    TMVAConv c(WorkFolder(dir));
    Events e;
    Hook(c, e);
    ExportSection(c, dir.file("talk.mac"), pcm.size(), 22050, dir.file("out.wav"), "WAV");
    EXPECT_TRUE(c.DoExport("", "", 0));
    const Bytes out = ReadFile(dir.file("out.wav"));
    // 44 bytes is a RIFF header with a plain PCM format chunk and a data chunk header. The size is
    // asserted first because the next check reads bytes 0 to 11.
    ASSERT_EQ(out.size(), pcm.size() + 44);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4) + std::string(out.begin() + 8, out.begin() + 12), "RIFFWAVE");
    EXPECT_EQ(WavData(out), pcm);
    EXPECT_EQ(e.codes, std::vector<std::string>{"185"});
    EXPECT_EQ(e.texts[0], "Conversion Done! File out.wav created!");
    EXPECT_EQ(e.done, (std::vector<std::pair<int, int>>{Success, Closed}));
    // The count is the range in KB, rounded up: (44766 + 1023) / 1024 gives 44.
    EXPECT_EQ(e.modified, static_cast<int>((pcm.size() + 1023) / 1024));
    // A temporary file left beside the target would appear in this listing.
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"out.wav", "talk.mac"}));
}

TEST(MVAConv, SixtySecondMp3ExportDecodesToSixtySeconds)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    constexpr uint32_t rate = 44100;
    const Bytes pcm = Tone16(rate, 60 * rate);
    WriteFile(dir.file("talk.mac"), Mac(pcm, rate));
    TMVAConv c(WorkFolder(dir));
    Events e;
    Hook(c, e);
    ExportSection(c, dir.file("talk.mac"), pcm.size(), rate, dir.file("talk.mp3"), "MP3");
    // With the choice switched off, the format set on the next line is used as it stands and no
    // chooser has to be scripted.
    c.DoChooseMP3Format = false;
    c.Convertor().FormatOut() = Mp3Formats::Format(1, rate, 64);
    EXPECT_TRUE(c.DoExport("Quorvel Export", "Week 3", 4));
    EXPECT_EQ(e.titles, std::vector<int>{13}) << "16-bit audio at the target's rate takes one pass";
    const int64_t decoded = Mpg123Frames(dir, dir.file("talk.mp3"));
    ASSERT_GT(decoded, 0) << "the mpg123 program is needed";
    // The info frame tells the decoder the encoder's delay and padding: it gives back the 60 s,
    // within one frame.
    const int64_t frame = 1152;
    // One frame of 1152 samples is about 26 ms at 44100 Hz, against the 2646000 samples that went
    // in.
    EXPECT_LE(std::abs(decoded - int64_t(60 * rate)), frame) << decoded - int64_t(60 * rate) << " samples over";
    // The info frame is read for the length, and covers the MP3 data between the ID3v2 tag before
    // it and the ID3v1 tag after it.
    TAudioInfo info;
    info.LoadFromFile(dir.file("talk.mp3"));
    EXPECT_EQ(info.XingFound(), 1u);
    EXPECT_EQ(info.FrameHdr().GetKBitRate(), 64);
    // The duration is in milliseconds and the bit rate in bits per second, whereas GetKBitRate
    // above gives thousands.
    EXPECT_NEAR(info.Duration(), 60000, 100);
    EXPECT_NEAR(info.BitRate(), 64000, 100);
    ASSERT_TRUE(info.ID3v2().Ok());
    // The three parts must add up to the whole file: the ID3v2 tag, the byte count stored in the
    // info frame and the 128 bytes that an ID3v1 tag takes. A stale count in the info frame, or
    // stray bytes between the parts, breaks the sum.
    EXPECT_EQ(info.ID3v2().GetSize() + int64_t(info.XingBytes()) + 128, int64_t(ReadFile(dir.file("talk.mp3")).size()));
    EXPECT_EQ(info.ID3v1().Title(), "Week 3");
    EXPECT_EQ(info.ID3v1().Artist(), "Quorvel Export");
    EXPECT_EQ(info.ID3v1().Track(), 4);
}

TEST(MVAConv, Mp3ExportFromOtherAudioPreparesItFirst)
{
    // Two seconds of 8-bit audio at another rate, and of 16-bit stereo for a mono MP3: the encoder
    // gets 16-bit PCM at the target's rate and channels from a preparatory pass.
    const struct {
        int rate, channels, bits;
    } cases[] = {{11025, 1, 8}, {22050, 2, 16}};
    for (const auto &k : cases) {
        TempDir dir;
        ScopedScriptedDialogs dialogs;
        ScopedFormatChooser chooser;
        // Two seconds take 22050 bytes in the first case and 2 * 22050 * 2 * 16 / 8 = 176400 in
        // the second.
        Bytes pcm(static_cast<size_t>(2 * k.rate * k.channels * k.bits / 8));
        // The wave is written byte by byte whatever the sample size is. That is enough here,
        // because the test looks at lengths, passes and notices and not at the sound.
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<uint8_t>(128 + 60 * std::sin(2 * M_PI * 440 * double(i) / k.rate));
        WriteFile(dir.file("talk.mac"), Mac(pcm, k.rate));
        TMVAConv c(WorkFolder(dir));
        Events e;
        Hook(c, e);
        ExportSection(c, dir.file("talk.mac"), pcm.size(), k.rate, dir.file("talk.mp3"), "MP3");
        c.SetFromBits(k.bits);
        c.SetFromChannels(k.channels);
        c.ChangeToFreq = 22050;
        EXPECT_TRUE(c.DoExport("", "", 0));
        // Two passes begin, the preparatory one with title 1 and the encoding one with title 13.
        // Audio that already fits gives 13 alone.
        EXPECT_EQ(e.titles, (std::vector<int>{1, 13})) << k.bits;
        // Only the pass that reads the source may count: 22050 bytes give 22 and 176400 give 173.
        // Counting the encoding pass too would raise these numbers.
        EXPECT_EQ(e.modified, static_cast<int>((pcm.size() + 1023) / 1024)) << "the source is shown once";
        ASSERT_EQ(chooser->requests.size(), 1u);
        // The chooser is offered the target's rate and channels, not the source's, so the 11025 Hz
        // and the stereo source lead to the same request.
        EXPECT_EQ(chooser->requests[0].FilterRate, 22050u);
        EXPECT_EQ(chooser->requests[0].FilterChannels, 1u);
        const int64_t decoded = Mpg123Frames(dir, dir.file("talk.mp3"));
        // This accepts 44629 to 45781 samples. Even the lower end is above the 44100 of two
        // seconds, so an encoder that dropped the end of the audio would fail.
        EXPECT_NEAR(static_cast<double>(decoded), 2 * 22050 + 1105, 576) << k.bits;
        EXPECT_EQ(e.codes, std::vector<std::string>{"185"});
    }
}

TEST(MVAConv, AFailedExportLeavesTheExistingTargetAsItWas)
{
    // The old target's content is compared byte for byte after each failure, so truncating the
    // file or opening it for writing too early would be noticed.
    const Bytes precious = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
    const struct {
        const char *target, *type, *code;
        bool pastEnd, cancel;
        const char *stubFolder;
    } cases[] = {
        {"out.wav", "WAV", "160", true, false, nullptr},      // the range runs past the source's end
        {"out.mp3", "MP3", "160", true, false, nullptr},
        {"out.mp3", "MP3", "", false, true, nullptr},         // the format choice is cancelled
        {"out.exe", "EXEWAV", "173", false, false, "/nonexistent-folder"}, // no stub
        {"out.exe", "EXEMP3", "160", true, false, nullptr},
    };
    for (const auto &k : cases) {
        TempDir dir;
        ScopedScriptedDialogs dialogs;
        ScopedFormatChooser chooser;
        // The scripted answer is queued before the converter runs, because DoExport asks for the
        // format while it is working.
        if (k.cancel)
            chooser->answers.push_back(AcmResult::Canceled);
        const Bytes pcm = Tone16(22050, 22050);
        WriteFile(dir.file("talk.mac"), Mac(pcm, 22050));
        WriteFile(dir.file(k.target), precious);
        TMVAConv c(WorkFolder(dir), k.stubFolder ? k.stubFolder : QUORVEL_BIN_DIR);
        Events e;
        Hook(c, e);
        // With pastEnd the range asks for 49100 bytes where the sound has 44100, so the failure
        // comes after reading has begun and not at the start.
        ExportSection(c, dir.file("talk.mac"), pcm.size() + (k.pastEnd ? 5000 : 0), 22050, dir.file(k.target), k.type);
        EXPECT_FALSE(c.DoExport("", "", 0)) << k.type;
        EXPECT_EQ(ReadFile(dir.file(k.target)), precious) << k.type;
        // A cancelled choice is the user's own decision and raises no notice, which the table
        // writes as an empty code.
        EXPECT_EQ(e.codes, k.code[0] ? std::vector<std::string>{k.code} : std::vector<std::string>{}) << k.type;
        EXPECT_EQ(e.done.back(), Closed);
        EXPECT_EQ(std::count(e.done.begin(), e.done.end(), Success), 0) << k.type;
        EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{k.target, "talk.mac"})) << "no partial file is left";
    }
}

TEST(MVAConv, ImportsReachTheirExactPcmLength)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    // One and a half seconds, which is 33075 samples or 66150 bytes.
    const Bytes pcm = Tone16(22050, 22050 * 3 / 2);
    WriteFile(dir.file("tone.wav"), wav::PcmWav(pcm));
    ASSERT_TRUE(RunTool("sox '" + dir.file("tone.wav") + "' -e ima-adpcm '" + dir.file("adpcm.wav") + "'")) << "sox is needed";
    ASSERT_TRUE(RunTool("lame --quiet -b 64 '" + dir.file("tone.wav") + "' '" + dir.file("lame.mp3") + "'"))
        << "lame is needed";
    // An encoder adds delay and padding, so the MP3's length cannot be derived from the tone. The
    // count from mpg123 serves as the reference instead.
    const int64_t mp3Frames = Mpg123Frames(dir, dir.file("lame.mp3"));
    ASSERT_GT(mp3Frames, 0) << "mpg123 is needed";
    // The flag exact is set only for the PCM source. ADPCM and MP3 are lossy, so for them the
    // length is compared and the samples are not.
    const struct {
        const char *source;
        int64_t frames;
        bool exact;
    } cases[] = {{"tone.wav", int64_t(pcm.size() / 2), true}, {"adpcm.wav", int64_t(pcm.size() / 2), false},
                 {"lame.mp3", mp3Frames, false}};
    for (const auto &k : cases) {
        const std::string target = dir.file(std::string(k.source) + ".mac");
        TMVAConv c(WorkFolder(dir));
        Events e;
        Hook(c, e);
        c.ChangeFrom = dir.file(k.source);
        c.ChangeTo = target;
        c.ChangeToFreq = 22050;
        c.SetToChannels(1);
        c.SetToBits(16);
        EXPECT_TRUE(c.DoImport()) << k.source;
        const Bytes out = ReadFile(target);
        ASSERT_GE(out.size(), 8u);
        // A MAC file is an 8-byte header and then the samples, here 2 bytes each: 66158 bytes give
        // 33075 frames. ADPCM stores samples in blocks of fixed size, so unused room in its last
        // block would show here as extra frames.
        EXPECT_EQ(static_cast<int64_t>(out.size() - 8) / 2, k.frames) << k.source;
        if (k.exact) {
            EXPECT_EQ(Body(out, 0, 8), pcm);
        }
        EXPECT_EQ(e.codes, std::vector<std::string>{"184"}) << k.source;
        EXPECT_EQ(e.texts[0], std::string("Conversion Done! File ") + k.source + " imported!");
        EXPECT_EQ(std::count(e.done.begin(), e.done.end(), Success), 1) << k.source;
        // MPEG audio is decoded straight into the cassette, not into a work WAV file first.
        if (std::string(k.source) == "lame.mp3") {
            EXPECT_FALSE(FileExists(c.TempPath() + "~mact0003.wav"));
        }
    }
}

namespace {

// The largest single allocation the process asks for while one is watched, seen through the
// address sanitizer's allocation hooks; -1 in a build without them.
#ifdef QUORVEL_ALLOCATION_HOOKS
std::atomic<bool> allocationWatched{false};
// The hooks run on whichever thread allocates, so the flag and the maximum are both atomic.
std::atomic<size_t> largestAllocationSeen{0};
// This runs inside the allocator, so it must not allocate memory itself.
void NoteAllocation(const volatile void *, size_t size)
{
    if (!allocationWatched)
        return;
    // This is a lock-free maximum. When another thread changes the value first, the exchange fails
    // and reloads seen, and the size is compared again. If 100 is stored and 300 gets in ahead of
    // 200, the retry for 200 sees 300 and stops.
    for (size_t seen = largestAllocationSeen; size > seen && !largestAllocationSeen.compare_exchange_weak(seen, size);)
        ;
}
// The hooks are installed as a pair, so the one for freeing has to exist although nothing is
// recorded there.
void NoteFree(const volatile void *) {}
#endif

// Watching starts when an object is made and ends with Stop or the destructor, whichever comes
// first. The state behind it is global, so two objects alive at once would reset and stop each
// other.
struct LargestAllocation {
    LargestAllocation()
    {
#ifdef QUORVEL_ALLOCATION_HOOKS
        // The static makes the installation happen once per process. Installed hooks stay in
        // place, and installing them again for each object would call NoteAllocation several times
        // per allocation.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(NoteAllocation, NoteFree) != 0;
        hooked = installed;
        // The maximum is cleared before watching is switched on, so that nothing noted in between
        // is lost.
        largestAllocationSeen = 0;
        allocationWatched = true;
#endif
    }
    ~LargestAllocation() { Stop(); }
    int64_t Stop()
    {
#ifdef QUORVEL_ALLOCATION_HOOKS
        allocationWatched = false;
        // A result of -1 means that nothing was measured, and callers must skip their check then.
        return hooked ? static_cast<int64_t>(largestAllocationSeen.load()) : -1;
#else
        return -1;
#endif
    }
    bool hooked = false;
};

// An ID3v2.3 tag header whose size field claims 0x0FFFFFFF bytes (256 MB, syncsafe), and the
// four bytes of a tag that end there.
Bytes LyingTag()
{
    return {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 'T', 'I', 'T', '2'};
}

} // namespace

// An MP3 file whose ID3v2 tags claim far more than the file holds: the import never sets aside
// what a tag claims, and the audio after the tags is imported. A tag between two frames further on
// ends the audio there, at no cost either.
TEST(MVAConv, LyingId3v2TagsCostNothing)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    WriteFile(dir.file("tone.wav"), wav::PcmWav(Tone16(22050, 22050)));
    ASSERT_TRUE(RunTool("lame --quiet -b 32 '" + dir.file("tone.wav") + "' '" + dir.file("lame.mp3") + "'"))
        << "lame is needed";
    const Bytes mp3 = ReadFile(dir.file("lame.mp3"));
    const int64_t mp3Frames = Mpg123Frames(dir, dir.file("lame.mp3"));
    ASSERT_GT(mp3Frames, 0) << "mpg123 is needed";
    const auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes &part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const Bytes tag = LyingTag();
    // A refused file has -1. The others may lose up to 1152 samples, which is two frames at 22050
    // Hz, where a layer III frame holds 576. For the tag between two copies of the audio, only
    // some sound from the first copy is demanded.
    const struct {
        const char *name;
        Bytes file;
        int64_t minFrames; // -1: refused
    } cases[] = {
        {"tag-only.mp3", tag, -1},
        {"tags-only.mp3", join({tag, tag, tag, tag, tag}), -1},
        {"tag-then-audio.mp3", join({tag, mp3}), mp3Frames - 1152},
        {"tags-then-audio.mp3", join({tag, tag, tag, mp3}), mp3Frames - 1152},
        {"tag-between-frames.mp3", join({mp3, tag, mp3}), 1152},
    };
    for (const auto &k : cases) {
        WriteFile(dir.file(k.name), k.file);
        const std::string target = dir.file(std::string(k.name) + ".mac");
        TMVAConv c(WorkFolder(dir));
        Events e;
        Hook(c, e);
        c.ChangeFrom = dir.file(k.name);
        c.ChangeTo = target;
        c.ChangeToFreq = 22050;
        c.SetToChannels(1);
        c.SetToBits(16);
        // Watching begins only now and stops right after the import, so the test's own file
        // contents and setup do not count.
        LargestAllocation allocation;
        const bool imported = c.DoImport();
        const int64_t largestAllocation = allocation.Stop();
        if (largestAllocation >= 0) {
            // The limit is 8 MB, far under the 256 MB that a tag claims and far over what these
            // small files need.
            EXPECT_LT(largestAllocation, 8 << 20) << k.name;
        }
        EXPECT_EQ(imported, k.minFrames >= 0) << k.name;
        if (k.minFrames >= 0) {
            const Bytes out = ReadFile(target);
            ASSERT_GE(out.size(), 8u) << k.name;
            const int64_t frames = static_cast<int64_t>(out.size() - 8) / 2;
            EXPECT_GE(frames, k.minFrames) << k.name;
            // Twice the frame count is the most that any case can hold, since the last one
            // contains the audio two times.
            EXPECT_LE(frames, 2 * mp3Frames) << k.name;
        } else {
            EXPECT_FALSE(FileExists(target)) << k.name;
        }
    }
}

TEST(MVAConv, WholeCassetteExportPutsTheSeparatorBetweenSections)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    // The three lengths differ, 6000, 4000 and 2000 bytes, so a swapped, repeated or missing
    // section changes the result.
    const Bytes sections[] = {Tone16(22050, 3000, 300), Tone16(22050, 2000, 500), Tone16(22050, 1000, 700)};
    const Bytes separator = Tone16(22050, 500, 1000);
    WriteFile(dir.file("sep.wav"), wav::PcmWav(separator));
    TMVAConv c(WorkFolder(dir));
    Events e;
    Hook(c, e);
    // Each round imports into the same cassette, and a later import adds a section after the
    // earlier ones instead of replacing them. The source file is overwritten every time.
    for (int i = 0; i < 3; ++i) {
        WriteFile(dir.file("s.wav"), wav::PcmWav(sections[i]));
        c.ChangeFrom = dir.file("s.wav");
        c.ChangeTo = dir.file("talk.mdc");
        c.ChangeToFreq = 22050;
        c.SetToBits(16);
        ASSERT_TRUE(c.DoImport()) << i;
    }
    // Three sections, each named after its file and holding its audio.
    TFileStream cassette(dir.file("talk.mdc"), fmOpenRead);
    const auto directory = TCassetteDirectory::Read(cassette);
    ASSERT_TRUE(directory);
    ASSERT_EQ(directory->ValidCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TCassetteEntry &entry = directory->Entries[static_cast<size_t>(i)];
        EXPECT_EQ(entry.End - entry.Start, static_cast<int64_t>(sections[i].size()));
        EXPECT_NE(entry.Title.find("|8388608%s\r"), std::string::npos) << entry.Title;
    }
    c.ChangeFrom = dir.file("talk.mdc");
    // This type asks for the whole cassette, so no range is set here, unlike in the section
    // exports.
    c.ChangeFromType = "CST";
    c.ChangeFromFreq = 22050;
    c.SetFromBits(16);
    c.SeparatorWAV = dir.file("sep.wav");
    c.ChangeTo = dir.file("all.wav");
    c.ChangeToType = "WAV";
    c.ChangeToFreq = 22050;
    c.SetToBits(16);
    ASSERT_TRUE(c.DoExport("", "", 0));
    // The export leaves out the separator's last 4 bytes, so 996 of its 1000 bytes are expected
    // each time.
    const Bytes cut(separator.begin(), separator.end() - 4);
    Bytes expected;
    for (int i = 0; i < 3; ++i) {
        expected.insert(expected.end(), sections[i].begin(), sections[i].end());
        // The separator goes between sections and not after the last one, which gives 12000 + 2 *
        // 996 = 13992 bytes in all.
        if (i < 2)
            expected.insert(expected.end(), cut.begin(), cut.end());
    }
    EXPECT_EQ(WavData(ReadFile(dir.file("all.wav"))), expected);
}

TEST(MVAConv, ImportFailuresAreReportedAndChangeNothing)
{
    TempDir dir;
    Bytes noFrames(20000);
    // The mask clears the top bit of every byte, so 0xFF, with which a frame sync begins, cannot
    // occur.
    for (size_t i = 0; i < noFrames.size(); ++i)
        noFrames[i] = static_cast<uint8_t>((i * 7919) % 251 & 0x7F);   // never a frame sync
    WriteFile(dir.file("noise.mp3"), noFrames);
    WriteFile(dir.file("text.wav"), Bytes(100, 'x'));
    WriteFile(dir.file("s.wav"), wav::PcmWav(Tone16(22050, 100)));
    WriteFile(dir.file("notes.txt"), Bytes(100, 'x'));
    const Bytes corrupt(90000, 0x11);   // no marker within the last 74000 bytes
    // Empty codes mean a refusal without a notice: a file name of no known kind, whether source or
    // target, ends the job silently.
    const struct {
        const char *source, *target;
        std::vector<std::string> codes;
    } cases[] = {
        {"noise.mp3", "new.mdc", {"195"}},      // an MP3 without a frame is not imported as noise
        {"text.wav", "new.mdc", {"195"}},       // one report; the reader's reason is logged
        {"missing.wav", "new.mdc", {"194"}},
        {"notes.txt", "new.mdc", {}},
        {"s.wav", "corrupt.mdc", {"198"}},
        {"s.wav", "notes.txt", {}},
    };
    for (const auto &k : cases) {
        // The damaged cassette is written anew for every case, so each one starts from the same
        // bytes whatever the case before it did.
        WriteFile(dir.file("corrupt.mdc"), corrupt);
        TMVAConv c(WorkFolder(dir));
        Events e;
        Hook(c, e);
        c.ChangeFrom = dir.file(k.source);
        c.ChangeTo = dir.file(k.target);
        EXPECT_FALSE(c.DoImport()) << k.source;
        EXPECT_EQ(e.codes, k.codes) << k.source;
        EXPECT_EQ(e.done.back(), Closed);
        EXPECT_EQ(std::count(e.done.begin(), e.done.end(), Success), 0) << k.source;
        // A failed import must not leave a new, empty cassette behind.
        EXPECT_FALSE(FileExists(dir.file("new.mdc")));
        EXPECT_EQ(ReadFile(dir.file("corrupt.mdc")), corrupt);
    }
}

TEST(MVAConv, FormatChoiceFailuresEndThePassWithTheirCodes)
{
    const struct {
        unsigned answer;
        // Only the last case changes the rate. Its chooser answers Ok, so code 116 comes from the
        // format itself and not from the answer.
        int rate;
        std::vector<std::string> codes;
        const char *text;
    } cases[] = {
        {AcmResult::Canceled, 22050, {}, ""},
        {AcmResult::InvalFlag, 22050, {"113"}, "Invalid flag for Format Choose."},
        {AcmResult::InvalParam, 22050, {"115"}, "Invalid parameter for Format Choose."},
        {AcmResult::NotPossible, 22050, {"112"}, "Installed codecs do not support this format details!"},
        // No MP3 format exists at 96 kHz.
        {AcmResult::Ok, 96000, {"116"},
         "Conversion to MP3 is not possible because MP3 codec installed on this computer\r\n"
         "does not support requested sound quality parameters. Lower the quality and try again."},
    };
    for (const auto &k : cases) {
        TempDir dir;
        ScopedScriptedDialogs dialogs;
        ScopedFormatChooser chooser;
        // The answer is queued twice, so a second request would meet the same failure instead of
        // an unscripted answer.
        chooser->answers = {k.answer, k.answer};
        const Bytes pcm = Tone16(k.rate, 1000);
        WriteFile(dir.file("talk.mac"), Mac(pcm, k.rate));
        TMVAConv c(WorkFolder(dir));
        Events e;
        Hook(c, e);
        ExportSection(c, dir.file("talk.mac"), pcm.size(), k.rate, dir.file("out.mp3"), "MP3");
        EXPECT_FALSE(c.DoExport("", "", 0));
        EXPECT_EQ(e.codes, k.codes) << k.answer;
        if (!k.codes.empty()) {
            EXPECT_EQ(e.texts[0], k.text);
        }
        EXPECT_EQ(e.done, (std::vector<std::pair<int, int>>{Closed, Closed})) << "the pass's and the job's";
        EXPECT_FALSE(FileExists(dir.file("out.mp3")));
    }
}

TEST(MVAConv, NoticesTitlesAndEmptyRanges)
{
    const struct {
        const char *scope, *type;
        int64_t bytes;
        std::vector<std::string> codes;
        int title;
    } cases[] = {
        {"MSG", "WAV", 2000, {"185"}, 13},
        {"MSG", "WAV", 0, {"185"}, 13},        // an empty range still gives a whole WAV file
        {"ALL", "WAV", 2000, {}, 18},          // one job of an export of every section: no notice
        {"MSG", "EXEWAVMAIL", 2000, {}, 13},   // a file for mail: no notice
    };
    for (const auto &k : cases) {
        TempDir dir;
        ScopedScriptedDialogs dialogs;
        const Bytes pcm = Tone16(22050, 1000);
        WriteFile(dir.file("talk.mdc"), pcm);   // only the range is read
        TMVAConv c(WorkFolder(dir), QUORVEL_BIN_DIR);
        Events e;
        Hook(c, e);
        std::string subst;
        // This is assigned after Hook so that it is the handler in force. It still records the
        // titles, which are checked below, and also keeps the caption's argument.
        c.OnConversionBegin = [&](void *, int64_t, int64_t, int title, const std::string &s, uint32_t) {
            e.titles.push_back(title);
            subst = s;
        };
        const std::string target = dir.file(std::string(k.type) == "WAV" ? "job.wav" : "job.exe");
        ExportSection(c, dir.file("talk.mdc"), static_cast<size_t>(k.bytes), 22050, target, k.type);
        // The scope is set after ExportSection so that the case's value is the one that DoExport
        // sees.
        c.ChangeFromType = k.scope;
        EXPECT_TRUE(c.DoExport("", "", 0)) << k.scope << k.type;
        EXPECT_EQ(e.codes, k.codes) << k.scope << k.type;
        EXPECT_EQ(e.titles.front(), k.title);
        EXPECT_EQ(subst, k.title == 18 ? "job.wav" : "") << "the last caption's argument";
        EXPECT_EQ(e.done, (std::vector<std::pair<int, int>>{Success, Closed}));
        if (std::string(k.type) == "WAV") {
            // The empty range gives a file of exactly 44 bytes, the header alone, and 2000 bytes
            // give 2044.
            EXPECT_EQ(ReadFile(target).size(), 44u + static_cast<size_t>(k.bytes));
        }
    }
}

TEST(MVAConv, AFailingProgressListenerIsToldOnceAndThePassGoesOn)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    const Bytes pcm = Tone16(22050, 22050);
    WriteFile(dir.file("talk.mac"), Mac(pcm, 22050));
    TMVAConv c(WorkFolder(dir));
    Events e;
    Hook(c, e);
    // The listener throws on every call, yet code 166 is expected only once, followed by the usual
    // 185 for the finished file.
    c.OnConversionProgress = [](void *, int64_t) { throw std::runtime_error("listener failed"); };
    ExportSection(c, dir.file("talk.mac"), pcm.size(), 22050, dir.file("out.wav"), "WAV");
    EXPECT_TRUE(c.DoExport("", "", 0));
    EXPECT_EQ(e.codes, (std::vector<std::string>{"166", "185"}));
    EXPECT_EQ(WavData(ReadFile(dir.file("out.wav"))), pcm);
}

TEST(MVAConv, AJobCompletesOnceAfterItsCallHasReturned)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    const Bytes pcm = Tone16(22050, 1000);
    WriteFile(dir.file("talk.mac"), Mac(pcm, 22050));
    QObject context;
    for (const bool good : {true, false}) {
        TMVAConv c(WorkFolder(dir));
        // The failing job asks for 9999 bytes more than the sound has.
        ExportSection(c, dir.file("talk.mac"), pcm.size() + (good ? 0 : 9999), 22050, dir.file("out.wav"), "WAV");
        std::vector<bool> completions;
        // The flag is true for as long as RunConverterJob is running, so a completion called
        // directly from inside it would fail the check in the callback.
        bool inside = true;
        const bool written = RunConverterJob(
            c, [](TMVAConv &conv) { return conv.DoExport("", "", 0); }, &context,
            [&](bool ok) {
                EXPECT_FALSE(inside);
                completions.push_back(ok);
            });
        inside = false;
        EXPECT_EQ(written, good);
        // The result is already known from the return value, but the completion is still waiting
        // in the event queue.
        EXPECT_TRUE(completions.empty());
        // Events are processed before the loop body ends, because the callback refers to the local
        // variables declared in it.
        QCoreApplication::processEvents();
        // A single entry shows that the completion came once and carried the same result as the
        // return value.
        EXPECT_EQ(completions, std::vector<bool>{good});
    }
}
