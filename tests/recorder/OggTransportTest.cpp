// Recording into a compressed document on the virtual sound card: every recording becomes its
// own Ogg Vorbis section file with a footer entry, an insert lands at its position inside the
// section, and the document survives a save and an open.
#include "recorder/Transport.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggTestSupport.h"
#include "conversion/OggJoinSeam.h"
#include "fakes/FakeDisk.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/LectureContainer.h"
#include "recorder/OggPlaySource.h"
#include "recorder/SectionDirectory.h"
#include "SyncProbe.h"
#include "TransportDriving.h"
#include "platform/OwnFiles.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/WorkingFiles.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kRate = 22050;
constexpr int64_t kSecond = kRate * 4; // stereo 16-bit

using Host = TransportTestHost;

// Saves compressed sections and their footer as a lecture file in dir, then opens it into
// dir/opened/ as the program opens a document; false when either step failed.
bool SavedAndOpened(const std::vector<std::string> &sections, const std::string &footer, const std::string &dir,
                    std::string &opened, LectureContainer::TReadInfo &info)
{
    TContainerSource source;
    source.Ogg = true;
    source.SectionFiles = sections;
    source.Footer = footer;
    source.FormatWord = MakeOggFormatWord(3, kRate);
    const std::string saved = dir + "/Physics.kiv";
    if (LectureContainer::Write(source, saved, smAudioOnly, nullptr) != wrCopied)
        return false;
    opened = dir + "/opened/";
    std::filesystem::create_directories(opened);
    return LectureContainer::Read(saved, opened, WorkingFiles::NotesPartFiles(opened + WorkingFiles::RtfBaseName),
                                  nullptr, &info) == rrDone;
}

// A loud noise-like input: it compresses into many pages, so a raw position in the middle of a
// section falls in the middle of its audio.
VirtualSoundCard::InputSource Noise()
{
    return [](const TWaveFormat &format, int64_t first, int64_t count, uint8_t *out) {
        for (int64_t f = 0; f < count; ++f) {
            uint32_t x = static_cast<uint32_t>(first + f) * 2654435761u;
            x ^= x >> 15;
            const auto sample = static_cast<int16_t>(static_cast<int32_t>(x % 32768u) - 16384);
            for (int c = 0; c < format.Channels; ++c) {
                out[(f * format.Channels + c) * 2] = static_cast<uint8_t>(sample & 0xFF);
                out[(f * format.Channels + c) * 2 + 1] = static_cast<uint8_t>((sample >> 8) & 0xFF);
            }
        }
    };
}

// The whole decoded PCM of an Ogg Vorbis file (16-bit stereo).
std::vector<int16_t> Decoded(const std::string &file)
{
    TMvOggVorbis reader;
    reader.ConvertPCMOnDecode = false;
    std::vector<int16_t> pcm;
    if (!reader.PrepareDecode(file))
        return pcm;
    std::vector<uint8_t> block(65536);
    for (;;) {
        const int32_t got = reader.Decode(block.data(), static_cast<int32_t>(block.size()));
        if (got <= 0)
            break;
        const auto *s = reinterpret_cast<const int16_t *>(block.data());
        pcm.insert(pcm.end(), s, s + got / 2);
    }
    reader.FinishDecode();
    return pcm;
}

// Root mean square of the frames [first, first + count) of the left channel.
double Loudness(const std::vector<int16_t> &pcm, int64_t first, int64_t count)
{
    double sum = 0;
    for (int64_t f = first; f < first + count; ++f)
        sum += static_cast<double>(pcm[static_cast<size_t>(2 * f)]) * pcm[static_cast<size_t>(2 * f)];
    return std::sqrt(sum / static_cast<double>(count)) / 32768.0;
}

// The file offsets of an Ogg file's pages.
std::vector<int64_t> PageOffsets(const std::string &file)
{
    TMemoryStream m;
    m.LoadFromFile(file);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(m.Data().size()));
    std::copy(m.Data().begin(), m.Data().end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(m.Data().size()));
    std::vector<int64_t> offsets;
    int64_t at = 0;
    ogg_page page;
    for (long r; (r = ogg_sync_pageseek(&sync, &page)) != 0; at += r > 0 ? r : -r)
        if (r > 0)
            offsets.push_back(at);
    ogg_sync_clear(&sync);
    return offsets;
}

// Changes one byte of file (its page's checksum no longer fits).
void Damage(const std::string &file, int64_t at)
{
    TFileStream s(file, fmOpenReadWrite);
    s.Seek(at, soBeginning);
    uint8_t byte = 0;
    s.ReadBuffer(&byte, 1);
    byte ^= 0x5A;
    s.Seek(at, soBeginning);
    s.WriteBuffer(&byte, 1);
}

class OggTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        card.Reset();
        card.SetInput(Noise());
        folder = dir.path() + "/work/";
        std::filesystem::create_directories(folder);
        OpenEmpty(folder);
        t.Player.AutoRewindOnStop = false;
    }
    void TearDown() override
    {
        Audio::DeliverPending();
        card.Reset();
    }
    void OpenEmpty(const std::string &workFolder)
    {
        doc.Buttons.RecordingStopped();
        doc.Buttons.SetSectionStates(0, 0);
        doc.FTempFolder = workFolder;
        doc.CurrentKIVFile = dir.path() + "/Physics.kiv";
        doc.FCassType = ctOgg;
        doc.FOggQuality = 3;
        doc.SetFormat({2, kRate, 16});
        const std::string bytes = SectionDirectory{MakeOggFormatWord(3, kRate), {}}.Bytes();
        TFileStream s(WorkingFiles::Footer(workFolder), fmCreate);
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    void Run(int64_t ms) { RunTransport(card, t, ms); }
    void Record(int64_t ms)
    {
        t.recButtonClick();
        ASSERT_TRUE(t.Recording());
        EXPECT_EQ(host.label, t.InsertRecording ? "insert (ogg)" : "rec (ogg)");
        Run(ms);
        t.stopButtonClick();
        ASSERT_FALSE(t.Recording());
    }
    SectionDirectory Footer(const std::string &workFolder)
    {
        TMemoryStream m;
        m.LoadFromFile(WorkingFiles::Footer(workFolder));
        return *SectionDirectory::ParseFooter(m.Data().data(), m.Data().size());
    }
    // Plays section 1 from its start, its file opened anew (after a visit to section 2).
    void PlayFirstSectionAnew()
    {
        ASSERT_TRUE(t.GoToSection(2));
        ASSERT_TRUE(t.GoToSection(1));
        card.Output.clear();
        host.messages.clear();
        t.SetCurrentPos(0);
        t.playButtonClick();
        ASSERT_TRUE(t.Playing());
    }
    static constexpr const char *FirstSectionDamaged =
        "KIV (decoding error): Section 1 of Physics.kiv is damaged: the damaged part is left out, the rest plays.";
    static int64_t Frames(const std::string &file)
    {
        TMvOggVorbis reader;
        if (!reader.PrepareDecode(file))
            return -1;
        const int64_t frames = reader.TotalInPCMSamples();
        reader.FinishDecode();
        return frames;
    }

    VirtualSoundCard &card = VirtualSoundCard::Instance();
    ScopedFakeDisk disk;
    TempDir dir;
    std::string folder;
    Host host;
    LectureDocument doc;
    Transport t{host, doc};
};

TEST_F(OggTransportTest, RecordingsBecomeSectionFilesWithFooterEntries)
{
    Record(2000);
    Record(3000);
    EXPECT_EQ(t.Doc.FSectionCount, 2);
    EXPECT_EQ(t.Doc.FMessageNumber, 2);
    EXPECT_EQ(host.label, "2/2");
    EXPECT_TRUE(host.messages.empty());
    const SectionDirectory d = Footer(folder);
    EXPECT_EQ(d.FormatWord, MakeOggFormatWord(3, kRate));
    ASSERT_EQ(d.Entries.size(), 2u);
    for (int n = 1; n <= 2; ++n) {
        const std::string file = WorkingFiles::SectionFile(folder, n);
        EXPECT_EQ(d.Entries[static_cast<size_t>(n - 1)].Number, n);
        EXPECT_EQ(d.Entries[static_cast<size_t>(n - 1)].Start, 0u);
        EXPECT_EQ(d.Entries[static_cast<size_t>(n - 1)].End, static_cast<uint32_t>(FileSizeOf(file)));
        EXPECT_EQ(Frames(file), (n == 1 ? 2 : 3) * kRate) << "section " << n;
    }
    EXPECT_EQ(t.Doc.FMessageEnd, FileSizeOf(WorkingFiles::SectionFile(folder, 2)));
    EXPECT_EQ(t.MessageDuration(), 3);
    EXPECT_EQ(t.CurrentPos(), t.Doc.FMessageEnd);
}

TEST_F(OggTransportTest, AnInsertInTheMiddleOfSectionTwoSurvivesSaveAndOpen)
{
    Record(3000);
    Record(4000);
    Record(3000);
    ASSERT_EQ(t.Doc.FSectionCount, 3);
    ASSERT_TRUE(t.GoToSection(2));
    EXPECT_EQ(t.MessageDuration(), 4);
    const std::string section2 = WorkingFiles::SectionFile(folder, 2);
    const int64_t at = FileSizeOf(section2) / 2;
    int64_t cutFrame = 0;
    {
        // Where a cut at that raw position falls in the decoded audio.
        TMvOggVorbis reader;
        ASSERT_TRUE(reader.PrepareDecode(section2));
        ASSERT_TRUE(reader.JumpInRawBytes(at));
        cutFrame = reader.TellInPCMSamples();
        reader.FinishDecode();
    }
    t.SetCurrentPos(at);
    card.SetInput(VirtualSoundCard::Silence());
    t.InsertRecording = true;
    Record(3000);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(t.Doc.FMessageNumber, 2);
    EXPECT_EQ(t.Doc.FSectionCount, 3);
    EXPECT_EQ(t.CurrentPos(), t.OggSession.RecordStartPos + t.OggSession.InsertedBytes);
    EXPECT_GT(t.OggSession.InsertedBytes, 0);
    EXPECT_FALSE(FileExists(WorkingFiles::Insert(folder)));
    EXPECT_EQ(Footer(folder).Entries[1].End, static_cast<uint32_t>(FileSizeOf(section2)));

    // Save, then open the lecture file into a fresh working folder.
    std::string opened;
    LectureContainer::TReadInfo info;
    ASSERT_TRUE(SavedAndOpened({WorkingFiles::SectionFile(folder, 1), WorkingFiles::SectionFile(folder, 2),
                                WorkingFiles::SectionFile(folder, 3)},
                               WorkingFiles::Footer(folder), dir.path(), opened, info));
    EXPECT_TRUE(info.Ogg);
    ASSERT_EQ(info.SectionsExtracted, 3);
    EXPECT_EQ(Frames(WorkingFiles::SectionFile(opened, 1)), 3 * kRate);
    EXPECT_EQ(Frames(WorkingFiles::SectionFile(opened, 3)), 3 * kRate);
    // Each of the two seams of the join may keep the block overlap the pieces had trimmed.
    const int64_t joined = Frames(WorkingFiles::SectionFile(opened, 2));
    EXPECT_GE(joined, 7 * kRate);
    EXPECT_LE(joined, 7 * kRate + 2 * OggJoinSeamLimit(WorkingFiles::SectionFile(opened, 2)));

    // The silence inserted lies at the cut, the recorded noise around it.
    const std::vector<int16_t> pcm = Decoded(WorkingFiles::SectionFile(opened, 2));
    ASSERT_EQ(static_cast<int64_t>(pcm.size()), 2 * joined);
    EXPECT_GT(cutFrame, kRate);
    EXPECT_LT(cutFrame, 3 * kRate);
    const int64_t margin = kRate / 10;
    EXPECT_GT(Loudness(pcm, margin, cutFrame - 2 * margin), 0.2);
    EXPECT_LT(Loudness(pcm, cutFrame + margin, 3 * kRate - 2 * margin), 0.01);
    EXPECT_GT(Loudness(pcm, cutFrame + 3 * kRate + margin, joined - cutFrame - 3 * kRate - 2 * margin), 0.2);
}

} // namespace

namespace {

// Fills the disk of a folder, then frees `room` bytes of it again.
void FillDiskLeaving(const std::string &filler, int64_t room)
{
    TFileStream f(filler, fmCreate);
    std::vector<uint8_t> chunk(4096, 0x5A);
    try {
        while (f.Write(chunk.data(), static_cast<int64_t>(chunk.size())) == static_cast<int64_t>(chunk.size())) {
        }
    } catch (const Exception &) {
    }
    f.SetSize(std::max<int64_t>(0, f.GetSize() - room));
}

// An empty compressed document's footer in folder.
void WriteEmptyFooter(const std::string &folder, int rate)
{
    const std::string bytes = SectionDirectory{MakeOggFormatWord(3, rate), {}}.Bytes();
    TFileStream s(WorkingFiles::Footer(folder), fmCreate);
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// A recording of a quiet tone at the lowest quality, mono at 11025 Hz: a full page holds
// seconds of it.
struct LowRateRecording {
    static constexpr int Rate = 11025;
    std::vector<uint8_t> tenth = std::vector<uint8_t>(Rate / 10 * 2); // a tenth of a second
    OggRecordingSession::TSetup setup;
    OggRecordingSession session;
    explicit LowRateRecording(int quality)
    {
        VirtualSoundCard::Sine(440.0, 0.3)({1, Rate, 16}, 0, Rate / 10, tenth.data());
        setup.Channels = 1;
        setup.SampleRate = Rate;
        setup.Quality = quality;
    }
};

} // namespace

// The disk runs full at some moment of a recording at the lowest quality: the section keeps all
// but about the last second of what was taken in, also when the disk had room for only a few
// seconds of it.
TEST(OggRecordingOnAFillingDisk, KeepsAllButAboutTheLastSecond)
{
    for (const int64_t room : {4096, 12288, 24576}) {
        SCOPED_TRACE(room);
        SmallDisk disk("256k");
        if (!disk.Mounted())
            GTEST_SKIP() << "no right to mount a small file system";
        const std::string folder = disk.path() + "/";
        WriteEmptyFooter(folder, LowRateRecording::Rate);
        LowRateRecording r(0);
        r.setup.Folder = folder;
        ASSERT_EQ(r.session.Begin(r.setup), OggRecordingSession::TStart::Ok);
        FillDiskLeaving(disk.file("filler"), room);
        int tenths = 0;
        // Each write is waited for: the refusal stops the next one.
        while (tenths < 1200 && r.session.Write(r.tenth.data(), r.tenth.size())) {
            r.session.WaitForWrites();
            ++tenths;
        }
        ASSERT_LT(tenths, 1200) << "the disk never ran full";
        const double taken = r.session.EncodedSeconds();
        ASSERT_EQ(r.session.Finish("1%title"), OggRecordingSession::TStop::Filed);
        const int64_t kept = OggFileSamples(WorkingFiles::SectionFile(folder, 1));
        EXPECT_GE(static_cast<double>(kept) / LowRateRecording::Rate, taken - 1.3) << "taken in: " << taken << " s";
    }
}

// What is on the disk while a recording runs, as a kill or a power cut would leave it, holds all
// but about the last second of what was taken in, at low and high quality; a pause puts the rest
// of what was encoded there too.
TEST(OggRecordingOnTheDisk, IsNeverMoreThanAboutASecondBehind)
{
    TempDir dir;
    for (const int quality : {0, 10}) {
        SCOPED_TRACE(quality);
        const std::string folder = dir.path() + "/q" + std::to_string(quality) + "/";
        std::filesystem::create_directories(folder);
        WriteEmptyFooter(folder, LowRateRecording::Rate);
        LowRateRecording r(quality);
        r.setup.Folder = folder;
        ASSERT_EQ(r.session.Begin(r.setup), OggRecordingSession::TStart::Ok);
        const std::string file = WorkingFiles::SectionFile(folder, 1);
        const auto onDisk = [&] {
            const std::vector<oggtest::PageInfo> pages = oggtest::Pages(file);
            return pages.empty() ? 0.0 : static_cast<double>(pages.back().Granule) / LowRateRecording::Rate;
        };
        for (int tenth = 1; tenth <= 80; ++tenth) {
            ASSERT_TRUE(r.session.Write(r.tenth.data(), r.tenth.size()));
            r.session.WaitForWrites();
            ASSERT_GE(onDisk(), tenth / 10.0 - 1.2) << "after " << tenth / 10.0 << " s";
        }
        ASSERT_TRUE(r.session.Flush());
        r.session.WaitForWrites();
        EXPECT_GE(onDisk(), 8.0 - 0.25) << "after the pause";
        EXPECT_EQ(r.session.Finish("1%title"), OggRecordingSession::TStop::Filed);
        EXPECT_EQ(OggFileSamples(file), static_cast<int64_t>(80 * r.tenth.size() / 2));
    }
}

// The pages a recording ends every second and at a pause are forced to the disk on a thread of
// their own: a sync that the disk holds up (here: until the test lets it go) holds up neither the
// writes nor the pause, and what was written is in the file all the same.
TEST(OggRecordingSync, WaitsForTheDiskBesideTheWritingThread)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    WriteEmptyFooter(folder, LowRateRecording::Rate);
    SyncProbe probe;
    probe.Hold();
    LowRateRecording r(0);
    r.setup.Folder = folder;
    r.session.SyncPages = probe.Function();
    ASSERT_EQ(r.session.Begin(r.setup), OggRecordingSession::TStart::Ok);
    for (int tenth = 1; tenth <= 30; ++tenth)
        ASSERT_TRUE(r.session.Write(r.tenth.data(), r.tenth.size()));
    ASSERT_TRUE(r.session.Flush());
    r.session.WaitForWrites();
    ASSERT_EQ(probe.OnTestThread(), 0) << "the writing thread waited for the disk";
    EXPECT_TRUE(probe.WaitForCallsElsewhere(1));
    const std::string file = WorkingFiles::SectionFile(folder, 1);
    const std::vector<oggtest::PageInfo> pages = oggtest::Pages(file);
    ASSERT_FALSE(pages.empty());
    EXPECT_GE(static_cast<double>(pages.back().Granule) / LowRateRecording::Rate, 3.0 - 0.25);
    probe.Release();
    EXPECT_EQ(r.session.Finish("1%title"), OggRecordingSession::TStop::Filed);
    EXPECT_EQ(probe.OnTestThread(), 0);
    EXPECT_EQ(OggFileSamples(file), static_cast<int64_t>(30 * r.tenth.size() / 2));
}

// A sync the disk refused ends the recording as a refused write does: a later write fails, the
// stop files what the file holds, ended at its last whole page, and tells the disk's error.
TEST(OggRecordingSync, ASyncTheDiskRefusedEndsTheRecording)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    WriteEmptyFooter(folder, LowRateRecording::Rate);
    SyncProbe probe(EIO);
    LowRateRecording r(0);
    r.setup.Folder = folder;
    r.session.SyncPages = probe.Function();
    ASSERT_EQ(r.session.Begin(r.setup), OggRecordingSession::TStart::Ok);
    // The refusal comes from the sync's thread: the writes go on until it has been seen.
    int tenths = 0;
    while (tenths < 6000 && r.session.Write(r.tenth.data(), r.tenth.size())) {
        ++tenths;
        if (probe.Elsewhere() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_LT(tenths, 6000) << "the refused sync went unnoticed";
    EXPECT_FALSE(r.session.Flush());
    EXPECT_EQ(r.session.Finish("1%title"), OggRecordingSession::TStop::Filed);
    EXPECT_EQ(r.session.WriteError, EIO);
    const std::string file = WorkingFiles::SectionFile(folder, 1);
    const std::vector<oggtest::PageInfo> pages = oggtest::Pages(file);
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(pages.back().Eos);
    EXPECT_GT(OggFileSamples(file), 0);
    EXPECT_LE(OggFileSamples(file), static_cast<int64_t>(tenths * r.tenth.size() / 2));
}

// A disk too full to take the pieces of the join: the section's file and the footer stay as they
// were, and the stop says the insert did not fit.
TEST(OggInsertOnAFullDisk, LeavesTheSectionAsItWas)
{
    SmallDisk disk("1m");
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const std::string folder = disk.path() + "/";
    WriteEmptyFooter(folder, kRate);
    std::vector<uint8_t> audio(static_cast<size_t>(kSecond));
    VirtualSoundCard::Sine(700.0, 0.5)({2, kRate, 16}, 0, kRate, audio.data());
    auto seconds = [&](OggRecordingSession &session, int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(session.Write(audio.data(), audio.size()));
    };
    OggRecordingSession::TSetup setup;
    setup.Folder = folder;
    setup.SampleRate = kRate;
    OggRecordingSession first;
    ASSERT_EQ(first.Begin(setup), OggRecordingSession::TStart::Ok);
    seconds(first, 6);
    ASSERT_EQ(first.Finish("1%title"), OggRecordingSession::TStop::Filed);
    const std::string section = WorkingFiles::SectionFile(folder, 1);
    TMemoryStream before, footerBefore;
    before.LoadFromFile(section);
    footerBefore.LoadFromFile(WorkingFiles::Footer(folder));

    setup.Insert = true;
    setup.CurrentSection = 1;
    setup.InsertPos = FileSizeOf(section) / 2;
    OggRecordingSession insert;
    ASSERT_EQ(insert.Begin(setup), OggRecordingSession::TStart::Ok);
    seconds(insert, 1);
    FillDiskLeaving(disk.file("filler"), 16384);
    EXPECT_EQ(insert.Finish(""), OggRecordingSession::TStop::NoRoom);
    TMemoryStream after, footerAfter;
    after.LoadFromFile(section);
    footerAfter.LoadFromFile(WorkingFiles::Footer(folder));
    EXPECT_EQ(after.Data(), before.Data());
    EXPECT_EQ(footerAfter.Data(), footerBefore.Data());
    for (const char *piece : {"~$mvkiv.sp1", "~$mvkiv.sp2", "~$mvkiv.sp3"})
        EXPECT_FALSE(FileExists(folder + piece)) << piece;

    // With room again the same kind of insert goes through.
    DeleteFile(disk.file("filler"));
    OggRecordingSession retry;
    ASSERT_EQ(retry.Begin(setup), OggRecordingSession::TStart::Ok);
    seconds(retry, 1);
    EXPECT_EQ(retry.Finish(""), OggRecordingSession::TStop::Filed);
    TMvOggVorbis reader;
    ASSERT_TRUE(reader.PrepareDecode(section));
    EXPECT_GE(reader.TotalInPCMSamples(), 7 * kRate);
    reader.FinishDecode();
}

// A working folder of one filed second of tone, and an insert of another second into the middle
// of it, recorded but not yet spliced (its Finish is the test's).
struct OggInsertUnderWay {
    TempDir dir;
    std::string folder = dir.path() + "/";
    std::string section;
    OggRecordingSession insert;

    void Begin()
    {
        WriteEmptyFooter(folder, kRate);
        std::vector<uint8_t> audio(static_cast<size_t>(kSecond));
        VirtualSoundCard::Sine(700.0, 0.5)({2, kRate, 16}, 0, kRate, audio.data());
        OggRecordingSession::TSetup setup;
        setup.Folder = folder;
        setup.SampleRate = kRate;
        OggRecordingSession first;
        ASSERT_EQ(first.Begin(setup), OggRecordingSession::TStart::Ok);
        ASSERT_TRUE(first.Write(audio.data(), audio.size()));
        ASSERT_EQ(first.Finish("1%title"), OggRecordingSession::TStop::Filed);
        section = WorkingFiles::SectionFile(folder, 1);
        setup.Insert = true;
        setup.CurrentSection = 1;
        setup.InsertPos = FileSizeOf(section) / 2;
        ASSERT_EQ(insert.Begin(setup), OggRecordingSession::TStart::Ok);
        ASSERT_TRUE(insert.Write(audio.data(), audio.size()));
    }
};

// A section whose file cannot be read when the insert is spliced (here: no longer Ogg) is never
// replaced by the new audio alone: it stays as it was, and the new audio stays in the insert file.
TEST(OggInsertIntoAnUnreadableSection, LeavesTheSectionAndKeepsTheNewAudio)
{
    OggInsertUnderWay under;
    ASSERT_NO_FATAL_FAILURE(under.Begin());
    const std::string &folder = under.folder;
    const std::string &section = under.section;
    OggRecordingSession &insert = under.insert;
    const std::vector<uint8_t> unreadable(static_cast<size_t>(FileSizeOf(section)), 0x5A);
    oggtest::WriteAll(section, unreadable);
    EXPECT_NE(insert.Finish(""), OggRecordingSession::TStop::Filed);
    EXPECT_EQ(oggtest::ReadAll(section), unreadable);
    EXPECT_GT(OggFileSamples(WorkingFiles::Insert(folder)), 0) << "the new audio is kept";
}

// The insert file whose audio the splice put into its section cannot be removed (the disk
// refuses): it is emptied, so that the next start finds no audio in it to file a second time.
TEST(OggInsertWhoseFileCannotBeRemoved, LeavesNoAudioToFileTwice)
{
    OggInsertUnderWay under;
    ASSERT_NO_FATAL_FAILURE(under.Begin());
    const std::string &folder = under.folder;
    const std::string &section = under.section;
    OggRecordingSession &insert = under.insert;
    OwnFiles::SetOperationHook([](OwnFiles::TOperation op, int, const std::string &name) {
        return op == OwnFiles::TOperation::Remove && name.size() > 4 && name.compare(name.size() - 4, 4, ".ins") == 0 ? EIO
                                                                                                                   : 0;
    });
    const OggRecordingSession::TStop stop = insert.Finish("");
    OwnFiles::SetOperationHook(nullptr);
    ASSERT_EQ(stop, OggRecordingSession::TStop::Filed);
    const int64_t spliced = OggFileSamples(section);
    EXPECT_GE(spliced, 2 * kRate - kRate / 10);
    EXPECT_LE(FileSizeOf(WorkingFiles::Insert(folder)), 0) << "the spent insert file holds no audio";

    const TRecoveryResult recovered = RecordingRecovery::RecoverOgg(folder, "1%x|2%y", 3);
    EXPECT_EQ(recovered.SectionCount, 1) << "nothing filed twice";
    EXPECT_FALSE(recovered.RecordingFiled);
    EXPECT_EQ(OggFileSamples(section), spliced);
}

// The disk of the working folder runs full while recording: what was recorded up to the last
// page the disk took stays as the new section, its stream ended there, and the box says that the
// disk is full and where. A save then carries that audio into the lecture file.
TEST_F(OggTransportTest, ADiskThatRunsFullKeepsTheRecordingUpToItsLastPage)
{
    SmallDisk small("300k");
    if (!small.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const std::string work = small.path() + "/";
    OpenEmpty(work);
    FillDiskLeaving(small.file("filler"), 64 * 1024);
    t.recButtonClick();
    ASSERT_TRUE(t.Recording());
    Run(10000);
    // The refusal, on the writer's thread, stops the recording at the next buffer.
    t.OggSession.WaitForWrites();
    Run(100);
    ASSERT_FALSE(t.Recording()) << "the full disk stops the recording";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "Quorvel: Disk Write Error!\r\nThe disk is full: no space is left in " + work +
                                    ". The system says: No space left on device.");
    ASSERT_EQ(t.Doc.FSectionCount, 1);
    const std::string section = WorkingFiles::SectionFile(work, 1);
    EXPECT_EQ(Footer(work).Entries[0].End, static_cast<uint32_t>(FileSizeOf(section)));
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(work)));
    const std::vector<oggtest::PageInfo> pages = oggtest::Pages(section);
    ASSERT_FALSE(pages.empty());
    EXPECT_TRUE(pages.back().Eos);
    EXPECT_TRUE(oggtest::ToolsAccept(section));
    const int64_t recorded = Frames(section);
    EXPECT_GT(recorded, kRate / 2) << "the seconds before the disk ran full";
    EXPECT_LT(recorded, 10 * kRate);

    // Saved beside, away from the full disk: the lecture file holds the section as recorded.
    std::string opened;
    LectureContainer::TReadInfo info;
    ASSERT_TRUE(SavedAndOpened({section}, WorkingFiles::Footer(work), dir.path(), opened, info));
    ASSERT_EQ(info.SectionsExtracted, 1);
    EXPECT_EQ(Frames(WorkingFiles::SectionFile(opened, 1)), recorded);
}

// A pause puts what was recorded before it on the disk (a quiet tone fills no page in seconds),
// and the recording goes on after it.
TEST_F(OggTransportTest, APauseLeavesWhatWasRecordedOnTheDisk)
{
    card.SetInput(VirtualSoundCard::Sine(440.0, 0.3));
    t.recButtonClick();
    ASSERT_TRUE(t.Recording());
    Run(2500);
    t.pauseButtonClick();
    ASSERT_TRUE(t.Recording());
    t.OggSession.WaitForWrites();
    const std::string section = WorkingFiles::SectionFile(folder, 1);
    const std::vector<oggtest::PageInfo> pages = oggtest::Pages(section);
    ASSERT_FALSE(pages.empty());
    EXPECT_GE(pages.back().Granule, kRate * 23 / 10);
    t.pauseButtonClick();
    Run(1000);
    t.stopButtonClick();
    EXPECT_NEAR(static_cast<double>(Frames(section)) / kRate, 3.5, 0.1);
}

TEST_F(OggTransportTest, PlaybackPlaysTheDecodedSectionAtItsPositions)
{
    Record(3000);
    Record(7000);
    const std::vector<int16_t> decoded = Decoded(WorkingFiles::SectionFile(folder, 2));
    ASSERT_EQ(static_cast<int64_t>(decoded.size()), 2 * 7 * kRate);

    // From the start to the end: the card plays the decoded section, 256 KB blocks and all.
    card.Output.clear();
    t.SetCurrentPos(0);
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    Run(3500);
    EXPECT_EQ(t.MessagePosition(), 3) << "positions follow the played audio";
    EXPECT_EQ(host.counter, "00:07 / 00:03");
    Run(4500);
    Audio::DeliverPending();
    EXPECT_FALSE(t.Playing());
    EXPECT_EQ(t.CurrentPos(), t.Doc.FMessageEnd) << "ran out at the section end";
    ASSERT_EQ(card.Output.size(), decoded.size() * 2);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), reinterpret_cast<const int16_t *>(card.Output.data())));

    // A faster speed reopens the card at a higher rate on the same audio.
    t.SetCurrentPos(0);
    t.playButtonClick();
    Run(500);
    t.PlayFaster();
    Run(500);
    EXPECT_EQ(card.OutputOpens.back().SampleRate, kRate + 2048);
    EXPECT_TRUE(t.Playing());
    t.stopButtonClick();
    Audio::DeliverPending();
    EXPECT_FALSE(t.Playing());
    EXPECT_GT(t.CurrentPos(), 0);
    EXPECT_LT(t.CurrentPos(), t.Doc.FMessageEnd);

    // With the loop on, the end goes on from the start.
    t.Player.LoopMessage = true;
    t.SetCurrentPos(t.Doc.FMessageEnd);
    card.Output.clear();
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    Run(8000);
    EXPECT_TRUE(t.Playing());
    EXPECT_GT(card.Output.size(), decoded.size() * 2);
    t.stopButtonClick();
    Audio::DeliverPending();
}

// A silent recording: its tiny packets put 12 s of audio on one page, more than one block holds.
// Playback carries the section once and ends at its end.
TEST_F(OggTransportTest, ASilentRecordingPlaysOnceToItsEnd)
{
    card.SetInput(VirtualSoundCard::Silence());
    Record(20000);
    const std::vector<int16_t> decoded = Decoded(WorkingFiles::SectionFile(folder, 1));
    ASSERT_EQ(static_cast<int64_t>(decoded.size()), 2 * 20 * kRate);
    card.Output.clear();
    t.SetCurrentPos(0);
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    Run(21000);
    Audio::DeliverPending();
    EXPECT_FALSE(t.Playing());
    EXPECT_EQ(t.CurrentPos(), t.Doc.FMessageEnd);
    EXPECT_EQ(card.Output.size(), decoded.size() * 2);
    t.stopButtonClick();
    Audio::DeliverPending();
}

TEST_F(OggTransportTest, RecordWhilePlayingInsertsWherePlaybackStopped)
{
    Record(2000);
    Record(4000);
    ASSERT_TRUE(t.GoToSection(1));
    ASSERT_TRUE(t.GoToSection(2));
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    Run(1500);
    t.InsertRecording = true;
    t.recButtonClick();
    Audio::DeliverPending();
    ASSERT_FALSE(t.Playing());
    ASSERT_TRUE(t.Recording());
    EXPECT_EQ(host.label, "insert (ogg)");
    const int64_t at = t.OggSession.RecordStartPos;
    EXPECT_GT(at, 0);
    EXPECT_LT(at, t.Doc.FMessageEnd);
    Run(1000);
    t.stopButtonClick();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(t.Doc.FMessageNumber, 2);
    EXPECT_EQ(t.Doc.FMessageEnd, FileSizeOf(WorkingFiles::SectionFile(folder, 2)));
    EXPECT_EQ(Footer(folder).Entries[1].End, static_cast<uint32_t>(t.Doc.FMessageEnd));
    const int64_t frames = Frames(WorkingFiles::SectionFile(folder, 2));
    EXPECT_GE(frames, 5 * kRate);
    EXPECT_LE(frames, 5 * kRate + 2 * 2048);
    EXPECT_EQ(Frames(WorkingFiles::SectionFile(folder, 1)), 2 * kRate) << "the other section is untouched";
}

TEST_F(OggTransportTest, ASectionWithoutItsFileIsEmptyAndTheSizeLimitCountsEverySection)
{
    Record(1000);
    Record(1000);
    const std::string second = WorkingFiles::SectionFile(folder, 2);
    ASSERT_TRUE(DeleteFile(second));
    ASSERT_TRUE(t.GoToSection(1));
    ASSERT_TRUE(t.GoToSection(2));
    EXPECT_TRUE(FileExists(second));
    EXPECT_EQ(t.Doc.FMessageEnd, 0);
    EXPECT_EQ(t.MessageDuration(), 0);
    t.playButtonClick();
    EXPECT_FALSE(t.Playing()) << "nothing to play";

    // Over the limit before the first buffer: Record is refused with the cassette limit box.
    t.FileSizeLimitMB = 0;
    t.recButtonClick();
    EXPECT_FALSE(t.Recording());
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), "Quorvel: Cassette Limit Achieved. Recording Aborted.");
}

// A section file damaged so that the system's vorbisfile and libogg would write out of bounds on a
// seek: Play says so, plays what is sound of it, and playing, moving forward and back and playing
// again leave the program running.
TEST_F(OggTransportTest, ADamagedSectionIsReportedAndPlaysWhatIsSound)
{
    Record(1000);
    Record(1000);
    const std::string second = WorkingFiles::SectionFile(folder, 2);
    std::filesystem::copy_file(QUORVEL_FIXTURES_DIR "/ogg-damaged/seek-pagein.ogg", second,
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(t.GoToSection(1));
    ASSERT_TRUE(t.GoToSection(2));
    host.messages.clear();
    for (const int64_t at : {int64_t(0), t.Doc.FMessageEnd / 2, t.Doc.FMessageEnd / 4}) {
        t.SetCurrentPos(at);
        t.playButtonClick();
        Run(200);
        t.stopButtonClick();
        Audio::DeliverPending();
    }
    ASSERT_EQ(host.messages.size(), 1u) << "told once, when the section is opened";
    EXPECT_EQ(host.messages[0],
              "KIV (decoding error): Section 2 of Physics.kiv is damaged: the damaged part is left out, the rest plays.");
    // The sound sections play as before.
    host.messages.clear();
    ASSERT_TRUE(t.GoToSection(1));
    t.playButtonClick();
    EXPECT_TRUE(t.Playing());
    t.stopButtonClick();
    Audio::DeliverPending();
    EXPECT_TRUE(host.messages.empty());
}

// A page in the middle of a section is damaged: Play says which section of which document, and
// plays the audio before and after the damage. With its header pages damaged nothing of it plays.
TEST_F(OggTransportTest, ADamagedSectionIsNamedAndPlaysAroundTheDamage)
{
    Record(1000);
    Record(4000);
    const std::string second = WorkingFiles::SectionFile(folder, 2);
    const std::vector<int64_t> pages = PageOffsets(second);
    ASSERT_GE(pages.size(), 8u);
    Damage(second, (pages[pages.size() / 2] + pages[pages.size() / 2 + 1]) / 2);
    const std::vector<int16_t> decoded = Decoded(second);
    EXPECT_LT(decoded.size(), static_cast<size_t>(2 * 4 * kRate));
    EXPECT_GT(decoded.size(), static_cast<size_t>(2 * 3 * kRate));
    // The section has a name, stored in Windows-1252 and told in UTF-8.
    SectionDirectory footer = Footer(folder);
    const std::string title = MakeSectionTitle("1%05.03.2007|2%09:04:02|3%\xDC" "bung \x80");
    std::memcpy(footer.Entries[1].Title, title.data(), SECTION_TITLE_SIZE);
    const std::string footerBytes = footer.Bytes();
    TFileStream(WorkingFiles::Footer(folder), fmCreate).WriteBuffer(footerBytes.data(), static_cast<int64_t>(footerBytes.size()));
    ASSERT_TRUE(t.GoToSection(1));
    ASSERT_TRUE(t.GoToSection(2));
    const std::string section = "Section 2 (\u00DC" "bung \u20AC) of Physics.kiv is damaged: ";

    card.Output.clear();
    host.messages.clear();
    t.SetCurrentPos(0);
    t.playButtonClick();
    ASSERT_TRUE(t.Playing());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "KIV (decoding error): " + section + "the damaged part is left out, the rest plays.");
    Run(5000);
    Audio::DeliverPending();
    EXPECT_FALSE(t.Playing());
    ASSERT_EQ(card.Output.size(), decoded.size() * 2);
    EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), reinterpret_cast<const int16_t *>(card.Output.data())));

    Damage(second, pages[1] + 40);
    ASSERT_TRUE(t.GoToSection(1));
    ASSERT_TRUE(t.GoToSection(2));
    host.messages.clear();
    t.playButtonClick();
    EXPECT_FALSE(t.Playing());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], "KIV (decoding error): " + section + "none of its audio can be played.");
}

// A section's range reaches into the next section: its file is its whole stream followed by the
// start of the next one. The section plays whole, says that it is damaged, and leaves out only
// the foreign start, wherever that ends.
TEST_F(OggTransportTest, ASectionFollowedByTheStartOfAnotherStreamPlaysWhole)
{
    Record(1000);
    Record(2000);
    const std::string first = WorkingFiles::SectionFile(folder, 1), second = WorkingFiles::SectionFile(folder, 2);
    const std::vector<int16_t> decoded = Decoded(first);
    TMemoryStream whole, next;
    whole.LoadFromFile(first);
    next.LoadFromFile(second);
    const std::vector<int64_t> pages = PageOffsets(second);
    ASSERT_GE(pages.size(), 6u);
    for (const int64_t cut : {pages[1] + 20, pages[3], pages[5] - 30}) {
        SCOPED_TRACE(cut);
        {
            TFileStream s(first, fmCreate);
            s.WriteBuffer(whole.Data().data(), static_cast<int64_t>(whole.Data().size()));
            s.WriteBuffer(next.Data().data(), cut);
        }
        EXPECT_EQ(OggFileSamples(first), kRate);
        ASSERT_NO_FATAL_FAILURE(PlayFirstSectionAnew());
        EXPECT_EQ(host.messages, std::vector<std::string> {FirstSectionDamaged});
        Run(1500);
        Audio::DeliverPending();
        EXPECT_FALSE(t.Playing());
        ASSERT_EQ(card.Output.size(), decoded.size() * 2);
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), reinterpret_cast<const int16_t *>(card.Output.data())));
    }
}

// Another stream's pages in a section's file: after its own stream, which never ends, or between
// its own pages. The section says that it is damaged and plays its own audio only, exactly as its
// own pages alone decode.
TEST_F(OggTransportTest, ASectionWithAnotherStreamsPagesPlaysItsOwnOnly)
{
    Record(2000);
    Record(2000);
    const std::string first = WorkingFiles::SectionFile(folder, 1), second = WorkingFiles::SectionFile(folder, 2);
    const std::vector<oggtest::RawPage> own = oggtest::ReadPages(first), other = oggtest::ReadPages(second);
    ASSERT_GE(own.size(), 6u);
    const struct {
        const char *name;
        oggtest::TForeignPages how;
    } cases[] = {{"run on, same serial", oggtest::TForeignPages::RunOnSameSerial},
                 {"run on, other serial", oggtest::TForeignPages::RunOnOtherSerial},
                 {"interleaved", oggtest::TForeignPages::Interleaved}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<oggtest::RawPage> kept;
        const std::vector<oggtest::RawPage> pages = oggtest::WithForeignPages(own, other, c.how, kept);
        oggtest::WritePages(dir.file("own.ogg"), kept);
        const std::vector<int16_t> decoded = Decoded(dir.file("own.ogg"));
        ASSERT_GT(decoded.size(), static_cast<size_t>(kRate));
        oggtest::WritePages(first, pages);
        ASSERT_NO_FATAL_FAILURE(PlayFirstSectionAnew());
        EXPECT_EQ(host.messages, std::vector<std::string> {FirstSectionDamaged});
        Run(3000);
        Audio::DeliverPending();
        EXPECT_FALSE(t.Playing());
        EXPECT_EQ(card.Output.size(), decoded.size() * 2) << "bytes played";
        if (card.Output.size() == decoded.size() * 2) {
            EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), reinterpret_cast<const int16_t *>(card.Output.data())));
        }
    }
}
