// Cutting a range out of a section and undoing it: the uncompressed cassette (in place, directory
// shifted by position, journalled against a crash) and a compressed section file (split and join).
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "DocumentFixtures.h"
#include "base/SysUtils.h"
#include "conversion/OggJoinSeam.h"
#include "conversion/OggTestSupport.h"
#include "fakes/FakeDisk.h"
#include "fakes/TempDir.h"
#include "recorder/AudioEditModel.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/DocumentIO.h"
#include "recorder/LectureContainer.h"
#include "recorder/PcmCassette.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/WorkingFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <cstring>
#include <unistd.h>

namespace {

constexpr int64_t kSecond = 88200; // 22050 Hz, 16-bit stereo
const uint32_t kWord = MakePcmFormatWord(2, 16, 22050);

struct PcmDocument {
    TempDir dir;
    std::string folder = dir.path() + "/";
    std::string cassette = WorkingFiles::Cassette(folder);
    std::string audio;
    std::string original;

    // Section 1 [0, 600), a deleted section [600, 1000), section 2 from byte 1000 (3 s) and
    // section 3 (0.5 s) after it.
    PcmDocument()
    {
        audio = fixture::audio(static_cast<size_t>(1000 + 3 * kSecond + kSecond / 2), 3);
        original = audio + fixture::header(kWord) + fixture::entry(1, 0, 600) + fixture::entry(DELETED_SECTION, 600, 1000)
                   + fixture::entry(2, 1000, 1000 + 3 * kSecond)
                   + fixture::entry(3, 1000 + 3 * kSecond, 1000 + 3 * kSecond + kSecond / 2);
        fixture::write(cassette, original);
    }
    // What the cassette holds after [start, end) went, with the directory shifted by hand.
    std::string expectedAfterCut(int64_t start, int64_t end) const
    {
        const auto c = static_cast<uint32_t>(end - start);
        std::string a = audio;
        a.erase(static_cast<size_t>(start), static_cast<size_t>(end - start));
        return a + fixture::header(kWord) + fixture::entry(1, 0, 600) + fixture::entry(DELETED_SECTION, 600, 1000)
               + fixture::entry(2, 1000, 1000 + 3 * kSecond - c)
               + fixture::entry(3, 1000 + 3 * kSecond - c, 1000 + 3 * kSecond + kSecond / 2 - c);
    }
};

struct ChunkSize {
    explicit ChunkSize(int64_t n) : previous(AudioEditPcmCut::Chunk) { AudioEditPcmCut::Chunk = n; }
    ~ChunkSize() { AudioEditPcmCut::Chunk = previous; }
    int64_t previous;
};

// Lets `allowed` writes through, then refuses every one, as a disk that fails does.
struct FailingWrites {
    explicit FailingWrites(int allowed)
    {
        previous = DocumentIO::SetWriteGate([this, allowed](int64_t) { return ++count <= allowed; });
    }
    ~FailingWrites() { DocumentIO::SetWriteGate(previous); }
    int count = 0;
    DocumentIO::WriteGate previous;
};

} // namespace

TEST(AudioEditPcmCut, CutInsideTheSecondSectionShiftsWhatFollowsByPosition)
{
    PcmDocument doc;
    // Markers at 1.0 s and 2.0 s of section 2.
    const auto range = AudioEditBytes::PcmCutRange(1000, 1000 + 3 * kSecond, 2.0, 1.0, 22050, 2, 16);
    ASSERT_EQ(range.Start, 89200);
    AudioEditPcmCut cut(doc.folder, doc.cassette);
    ASSERT_EQ(cut.Cut(range.Start, range.End, nullptr), TEditResult::Done);
    // Section 1 and the deleted entry before the cut keep their ranges; section 2's end and
    // section 3 move down by the removed bytes.
    EXPECT_EQ(fixture::read(doc.cassette), doc.expectedAfterCut(range.Start, range.End));
    EXPECT_EQ(fixture::read(cut.UndoFile()), doc.audio.substr(static_cast<size_t>(range.Start), kSecond));
    EXPECT_FALSE(FileExists(cut.JournalFile()));

    // Undo restores the cassette byte for byte, once.
    ASSERT_EQ(cut.Undo(nullptr), TEditResult::Done);
    EXPECT_EQ(fixture::read(doc.cassette), doc.original);
    EXPECT_FALSE(FileExists(cut.UndoFile()));
    EXPECT_EQ(cut.Undo(nullptr), TEditResult::Nothing);
    EXPECT_EQ(fixture::read(doc.cassette), doc.original);
    // An empty range removes nothing.
    EXPECT_EQ(cut.Cut(5000, 5000, nullptr), TEditResult::Nothing);
}

TEST(AudioEditPcmCut, UndoAfterASecondCutRestoresTheStateBeforeIt)
{
    PcmDocument doc;
    ChunkSize chunk(8192);
    AudioEditPcmCut cut(doc.folder, doc.cassette);
    ASSERT_EQ(cut.Cut(1000, 1000 + kSecond, nullptr), TEditResult::Done); // from the section start
    const std::string afterFirst = fixture::read(doc.cassette);
    EXPECT_EQ(afterFirst, doc.expectedAfterCut(1000, 1000 + kSecond));
    ASSERT_EQ(cut.Cut(1000 + kSecond, 1000 + 2 * kSecond, nullptr), TEditResult::Done); // to the section end
    ASSERT_EQ(cut.Undo(nullptr), TEditResult::Done);
    EXPECT_EQ(fixture::read(doc.cassette), afterFirst);
}

TEST(AudioEditPcmCut, NoRoomLeavesTheCassetteAndThePreviousUndo)
{
    PcmDocument doc;
    ScopedFakeDisk disk;
    AudioEditPcmCut cut(doc.folder, doc.cassette);
    ASSERT_EQ(cut.Cut(1000, 2000, nullptr), TEditResult::Done);
    const std::string afterFirst = fixture::read(doc.cassette);
    disk->freeBytes = 1000;
    EXPECT_EQ(cut.Cut(3000, 3000 + kSecond, nullptr), TEditResult::NoRoom);
    EXPECT_FALSE(cut.Error().empty());
    EXPECT_EQ(fixture::read(doc.cassette), afterFirst);
    // Undo needs the removed bytes' room back first.
    disk->freeBytes = 100;
    EXPECT_EQ(cut.Undo(nullptr), TEditResult::NoRoom);
    EXPECT_EQ(fixture::read(doc.cassette), afterFirst);
    disk->freeBytes = int64_t(1) << 40;
    ASSERT_EQ(cut.Undo(nullptr), TEditResult::Done);
    EXPECT_EQ(fixture::read(doc.cassette), doc.original);
}

TEST(AudioEditPcmCut, ADiskThatFailsPartWayLeavesTheOldStateOrOneTheNextStartFinishes)
{
    // Cuts longer and shorter than a chunk (the latter moves overlapping chunks through the
    // journal), each cut and each undo stopped after a growing number of writes.
    for (const int64_t removed : {int64_t(40000), int64_t(1000)}) {
        int interruptedCuts = 0, interruptedUndos = 0;
        for (int allowed = 0; allowed < 100; allowed += 4) {
            SCOPED_TRACE(testing::Message() << "removed " << removed << ", writes " << allowed);
            PcmDocument doc;
            ChunkSize chunk(16384);
            const int64_t start = 1000 + kSecond;
            const std::string cutState = doc.expectedAfterCut(start, start + removed);
            AudioEditPcmCut cut(doc.folder, doc.cassette);
            TEditResult result;
            {
                FailingWrites failing(allowed);
                result = cut.Cut(start, start + removed, nullptr);
            }
            if (result == TEditResult::NoRoom) {
                EXPECT_EQ(fixture::read(doc.cassette), doc.original);
                EXPECT_FALSE(FileExists(cut.JournalFile()));
            } else if (result == TEditResult::Failed) {
                // The program ended here: the next start finishes the cut from the journal.
                ++interruptedCuts;
                ASSERT_TRUE(FileExists(cut.JournalFile()));
                EXPECT_TRUE(RecordingRecovery::Recover(doc.folder, "x", kWord).HoldsAudio);
                EXPECT_FALSE(FileExists(cut.JournalFile()));
                EXPECT_EQ(fixture::read(doc.cassette), cutState);
            } else {
                EXPECT_EQ(fixture::read(doc.cassette), cutState);
            }

            PcmDocument undoDoc;
            AudioEditPcmCut undo(undoDoc.folder, undoDoc.cassette);
            ASSERT_EQ(undo.Cut(start, start + removed, nullptr), TEditResult::Done);
            {
                FailingWrites failing(allowed);
                result = undo.Undo(nullptr);
            }
            if (result == TEditResult::NoRoom) {
                EXPECT_EQ(fixture::read(undoDoc.cassette), cutState);
                EXPECT_TRUE(undo.CanUndo());
                continue;
            }
            if (result == TEditResult::Failed) {
                ++interruptedUndos;
                EXPECT_TRUE(AudioEditPcmCut::FinishInterrupted(undoDoc.folder, undoDoc.cassette));
            }
            EXPECT_EQ(fixture::read(undoDoc.cassette), undoDoc.original);
        }
        EXPECT_GT(interruptedCuts, 2);
        EXPECT_GT(interruptedUndos, 2);
    }
}

// ---- compressed sections ----

namespace {

struct OggDocument {
    TempDir dir;
    std::string folder = dir.path() + "/";
    std::string footer = WorkingFiles::Footer(folder);
    std::string section = WorkingFiles::SectionFile(folder, 1);
    std::string original;
    oggtest::Decoded decoded;
    uint32_t word = MakeOggFormatWord(3, 22050);

    explicit OggDocument(int channels)
    {
        const oggtest::PcmFormat f{22050, channels, 16};
        oggtest::EncodeFile(section, oggtest::Generate(oggtest::Signal::Noise, f, 6.0), f);
        original = fixture::read(section);
        decoded = oggtest::DecodeFile(section);
        WriteFooterFileEntry(footer, 1, 0, static_cast<int64_t>(original.size()), word, "1%a");
    }
};

// How many frames of a equal b's, counted from the start or from the end.
int64_t matchingFrames(const oggtest::Decoded &a, const oggtest::Decoded &b, bool fromEnd)
{
    const size_t frame = static_cast<size_t>(2 * a.Channels);
    int64_t n = 0;
    for (; n < a.Frames && n < b.Frames; ++n) {
        const int64_t i = fromEnd ? a.Frames - 1 - n : n, j = fromEnd ? b.Frames - 1 - n : n;
        if (std::memcmp(&a.Pcm16[static_cast<size_t>(i) * frame], &b.Pcm16[static_cast<size_t>(j) * frame], frame) != 0)
            break;
    }
    return n;
}

} // namespace

// Sections encoded by oggenc from a tone sweeping up over pink noise (sox synth ... sine rising to 0.4 x the rate,
// pinknoise, mixed): -q -1 mono 8 kHz (7.66 s, 12 kbit/s, three audio pages), -q 3 mono 22.05 kHz
// (6 s) and -q 6 stereo 44.1 kHz (3 s). A selection is cut at its times, whatever the file's
// bytes per second: the audio outside it stays, sample for sample away from the seam, within one
// packet of each marker; undo puts the file back byte for byte.
TEST(AudioEditOggCut, CutsAtTheMarkerTimesAtEveryBitrateAndUndoRestoresTheFile)
{
    struct Case {
        double begin, end;
    };
    const Case cases[] = {{0.0, 1.0}, {2.0, 2.5}, {1.5, 99.0}, {0.0, 99.0}};
    for (const char *name : {"q-1_mono_8k.ogg", "q3_mono_22k.ogg", "q6_stereo_44k.ogg"}) {
        const std::string original = fixture::read(std::string(QUORVEL_FIXTURES_DIR) + "/audioedit/" + name);
        ASSERT_FALSE(original.empty()) << name;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(c.begin) + "-" + std::to_string(c.end));
            TempDir dir;
            const std::string folder = dir.path() + "/", footer = WorkingFiles::Footer(folder);
            const std::string section = WorkingFiles::SectionFile(folder, 1);
            fixture::write(section, original);
            const auto size = static_cast<int64_t>(original.size());
            WriteFooterFileEntry(footer, 1, 0, size, MakeOggFormatWord(3, 8000), "1%a");
            const auto decoded = oggtest::DecodeFile(section);
            ASSERT_TRUE(decoded.Ok);
            const int64_t total = decoded.Frames;
            const int64_t first = std::min<int64_t>(total, std::llround(c.begin * decoded.Rate));
            const int64_t last = std::min<int64_t>(total, std::llround(c.end * decoded.Rate));

            AudioEditOggCut cut(folder, footer, 1, MakeOggFormatWord(3, 8000));
            TMvOggVorbis cutter;
            ASSERT_EQ(cut.Cut(c.begin, c.end, cutter), TEditResult::Done) << cut.Error();
            int64_t start = 0, end = 0;
            ASSERT_TRUE(ReadFooterFileEntry(footer, 1, start, end));
            EXPECT_EQ(end, FileSizeOf(section));
            EXPECT_EQ(cut.NewSize(), end);
            EXPECT_EQ(fixture::read(cut.UndoFile()), original);
            for (int i = 0; i < 5; ++i)
                EXPECT_FALSE(FileExists(folder + "~$mvkiv.ct" + std::to_string(i)));
            if (first == 0 && last == total) {
                EXPECT_EQ(FileSizeOf(section), 0);
            } else {
                const auto after = oggtest::DecodeFile(section);
                ASSERT_TRUE(after.Ok);
                // The head is the original's up to the begin marker and the tail the original's
                // from the end marker, each within one packet (half a long block); between them a
                // join leaves at most one long block where the two pieces' edges overlap.
                const int64_t packet = OggJoinSeamLimit(section) / 3;
                const int64_t head = matchingFrames(after, decoded, false);
                const int64_t tail = total - matchingFrames(after, decoded, true);
                EXPECT_NEAR(static_cast<double>(head), static_cast<double>(first), static_cast<double>(packet));
                EXPECT_NEAR(static_cast<double>(tail), static_cast<double>(last), static_cast<double>(packet));
                EXPECT_LE(after.Frames, head + (total - tail) + 2 * packet);
            }
            ASSERT_EQ(cut.Undo(), TEditResult::Done);
            EXPECT_EQ(fixture::read(section), original);
            ASSERT_TRUE(ReadFooterFileEntry(footer, 1, start, end));
            EXPECT_EQ(end, size);
            EXPECT_EQ(cut.Undo(), TEditResult::Nothing);
        }
    }
}

TEST(AudioEditOggCut, AFailedSplitOrAFullDiskLeavesSectionAndUndo)
{
    OggDocument doc(2);
    AudioEditOggCut cut(doc.folder, doc.footer, 1, doc.word);
    TMvOggVorbis cutter;
    ASSERT_EQ(cut.Cut(1.0, 2.0, cutter), TEditResult::Done);
    const std::string afterFirst = fixture::read(doc.section);
    {
        ScopedFakeDisk disk;
        disk->freeBytes = 1000;
        EXPECT_EQ(cut.Cut(3.0, 4.0, cutter), TEditResult::NoRoom);
    }
    EXPECT_EQ(fixture::read(doc.section), afterFirst);
    // A component busy with a decode refuses to split.
    ASSERT_TRUE(cutter.PrepareDecode(doc.section));
    EXPECT_EQ(cut.Cut(3.0, 4.0, cutter), TEditResult::Failed);
    cutter.FinishDecode();
    EXPECT_FALSE(cut.Error().empty());
    EXPECT_EQ(fixture::read(doc.section), afterFirst);
    // The first cut's undo still works.
    ASSERT_EQ(cut.Undo(), TEditResult::Done);
    EXPECT_EQ(fixture::read(doc.section), doc.original);
}

// ---- a cut killed part way ----

namespace {

// The process the test below kills: it cuts 2.0 s to 2.5 s out of section 1 of the working folder
// QUORVEL_CHILD_FOLDER and, on reaching the step QUORVEL_CHILD_STEP of putting the result in
// place, says so in the file "stopped" there and waits to be killed.
void CutsUntilKilled()
{
    const std::string folder = qEnvironmentVariable("QUORVEL_CHILD_FOLDER").toStdString();
    const std::string stopAt = qEnvironmentVariable("QUORVEL_CHILD_STEP").toStdString();
    AudioEditOggCut::BeforeStep = [&](const char *step) {
        if (stopAt != step)
            return;
        fixture::write(folder + "stopped", step);
        for (;;)
            ::pause();
    };
    AudioEditOggCut cut(folder, WorkingFiles::Footer(folder), 1, MakeOggFormatWord(3, 22050));
    TMvOggVorbis cutter;
    EXPECT_EQ(cut.Cut(2.0, 2.5, cutter), TEditResult::Done) << cut.Error();
    ADD_FAILURE() << "the cut never reached " << stopAt;
}
[[maybe_unused]] const bool cutterRegistered = RegisterChildProcess("CutsUntilKilled", CutsUntilKilled);

} // namespace

// A real process cutting a compressed section is killed (SIGKILL) at each step of putting the
// result in place; the next start's recovery files a lecture file whose section holds the whole
// audio, as it was before the cut or as the cut left it, never less.
TEST(AudioEditOggCut, ACutKilledAtAnyStepLeavesTheRecoveryAllTheAudio)
{
    const std::string original = fixture::read(QUORVEL_FIXTURES_DIR "/audioedit/q3_mono_22k.ogg");
    const uint32_t word = MakeOggFormatWord(3, 22050);
    auto lay = [&](const std::string &folder) {
        fixture::write(WorkingFiles::SectionFile(folder, 1), original);
        WriteFooterFileEntry(WorkingFiles::Footer(folder), 1, 0, static_cast<int64_t>(original.size()), word, "1%a");
    };
    std::string cutBytes;
    {
        TempDir reference;
        const std::string folder = reference.path() + "/";
        lay(folder);
        AudioEditOggCut cut(folder, WorkingFiles::Footer(folder), 1, word);
        TMvOggVorbis cutter;
        ASSERT_EQ(cut.Cut(2.0, 2.5, cutter), TEditResult::Done);
        cutBytes = fixture::read(WorkingFiles::SectionFile(folder, 1));
        ASSERT_LT(cutBytes.size(), original.size());
    }
    for (const char *step : {"footer", "undo", "replace", "keep undo", "done"}) {
        SCOPED_TRACE(step);
        TempDir work, docs;
        const std::string folder = work.path() + "/";
        lay(folder);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_CHILD_FOLDER", QString::fromStdString(folder));
        env.insert("QUORVEL_CHILD_STEP", QString::fromLatin1(step));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("CutsUntilKilled")});
        ASSERT_TRUE(child.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!FileExists(folder + "stopped") && child.state() == QProcess::Running && waited.elapsed() < 30000)
            QThread::msleep(20);
        child.kill();
        child.waitForFinished();
        ASSERT_TRUE(FileExists(folder + "stopped"));

        // The next start.
        const TRecoveryResult recovered = RecordingRecovery::RecoverOgg(folder, "1%a", 3);
        ASSERT_TRUE(recovered.HoldsAudio);
        ASSERT_EQ(recovered.SectionCount, 1);
        TContainerSource source;
        source.Ogg = true;
        source.SectionFiles = {WorkingFiles::SectionFile(folder, 1)};
        source.Footer = WorkingFiles::Footer(folder);
        source.FormatWord = recovered.FormatWord;
        source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        const std::string lecture = docs.file("recovered.kiv");
        ASSERT_EQ(LectureContainer::Write(source, lecture, smFull, nullptr), wrCopied);
        TempDir opened;
        const std::string again = opened.path() + "/";
        LectureContainer::TReadInfo info;
        ASSERT_EQ(LectureContainer::Read(lecture, again, WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(again)),
                                         nullptr, &info),
                  rrDone);
        const std::string filed = fixture::read(WorkingFiles::SectionFile(again, 1));
        EXPECT_TRUE(filed == original || filed == cutBytes) << filed.size() << " bytes filed";
        // Once filed, the working files go, and with them whatever the killed cut left.
        WorkingFiles::DeleteAll(folder);
        const QStringList left = QDir(QString::fromStdString(folder)).entryList({QStringLiteral("~$mvkiv*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << step << ": " << left.join(QLatin1Char(' ')).toStdString();
    }
}
