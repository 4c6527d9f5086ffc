// Cutting a range out of a section and undoing it: the uncompressed cassette (in place, directory
// shifted by position, journalled against a crash) and a compressed section file (split and join).
#include <gtest/gtest.h>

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
#include "recorder/PcmCassette.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/WorkingFiles.h"

#include <cstring>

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
    double rawPerSecond() const { return static_cast<double>(original.size()) / 6.0; }
};

// The samples (per channel) of pcm as a frame range.
std::vector<uint8_t> frames(const oggtest::Decoded &d, int64_t from, int64_t to)
{
    const int64_t frame = 2 * d.Channels;
    return std::vector<uint8_t>(d.Pcm16.begin() + from * frame, d.Pcm16.begin() + to * frame);
}

// The sample a raw byte position of a file leads to (where the component cuts).
int64_t sampleAt(const std::string &file, int64_t raw, int64_t total)
{
    if (raw <= 0)
        return 0;
    TMvOggVorbis reader;
    if (!reader.PrepareDecode(file))
        return -1;
    int64_t sample = total;
    if (reader.JumpInRawBytes(raw))
        sample = reader.TellInPCMSamples();
    reader.FinishDecode();
    return sample;
}

} // namespace

TEST(AudioEditOggCut, HeadTailAndMiddleCutsKeepTheRestExactAndUndoRestoresTheFile)
{
    struct Case {
        const char *name;
        double begin, end;
        int channels;
    };
    const Case cases[] = {{"head", 0.0, 2.0, 2}, {"tail", 4.0, 6.0, 1}, {"middle", 2.0, 4.0, 2}, {"middle mono", 1.0, 1.5, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OggDocument doc(c.channels);
        AudioEditOggCut cut(doc.folder, doc.footer, 1, doc.word);
        const auto range = AudioEditBytes::OggCutRange(static_cast<int64_t>(doc.original.size()), doc.rawPerSecond(),
                                                       c.begin, c.end);
        TMvOggVorbis cutter;
        const int64_t total = doc.decoded.Frames;
        const int64_t size = static_cast<int64_t>(doc.original.size());
        const int64_t cutFrom = sampleAt(doc.section, range.Start, total);
        const int64_t cutTo = range.End >= size ? total : sampleAt(doc.section, range.End, total);
        ASSERT_EQ(cut.Cut(range.Start, range.End, cutter), TEditResult::Done) << cut.Error();
        const auto after = oggtest::DecodeFile(doc.section);
        ASSERT_TRUE(after.Ok);
        int64_t start = 0, end = 0;
        ASSERT_TRUE(ReadFooterFileEntry(doc.footer, 1, start, end));
        EXPECT_EQ(end, FileSizeOf(doc.section));
        EXPECT_EQ(cut.NewSize(), end);
        EXPECT_EQ(fixture::read(cut.UndoFile()), doc.original);
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(FileExists(doc.folder + "~$mvkiv.ct" + std::to_string(i)));

        // Outside the cut, away from the seam, the audio is the original's sample for sample: the
        // head from the start, the tail counted from the end.
        const int64_t seam = OggJoinSeamLimit(doc.section);
        const int64_t removed = cutTo - cutFrom;
        EXPECT_NEAR(static_cast<double>(after.Frames), static_cast<double>(total - removed), 3.0 * seam);
        const int64_t head = std::max<int64_t>(0, cutFrom - 2 * seam);
        const int64_t tail = std::max<int64_t>(0, total - cutTo - 2 * seam);
        EXPECT_EQ(frames(after, 0, head), frames(doc.decoded, 0, head));
        EXPECT_EQ(frames(after, after.Frames - tail, after.Frames), frames(doc.decoded, total - tail, total));
        if (cutFrom > 0) {
            EXPECT_GT(head, 0);
        }
        if (cutTo < total) {
            EXPECT_GT(tail, 0);
        }

        ASSERT_EQ(cut.Undo(), TEditResult::Done);
        EXPECT_EQ(fixture::read(doc.section), doc.original);
        ASSERT_TRUE(ReadFooterFileEntry(doc.footer, 1, start, end));
        EXPECT_EQ(end, static_cast<int64_t>(doc.original.size()));
        EXPECT_EQ(cut.Undo(), TEditResult::Nothing);
        EXPECT_EQ(fixture::read(doc.section), doc.original);
    }
}

TEST(AudioEditOggCut, AFailedSplitOrAFullDiskLeavesSectionAndUndo)
{
    OggDocument doc(2);
    AudioEditOggCut cut(doc.folder, doc.footer, 1, doc.word);
    TMvOggVorbis cutter;
    const auto size = static_cast<int64_t>(doc.original.size());
    ASSERT_EQ(cut.Cut(size / 6, size / 3, cutter), TEditResult::Done);
    const std::string afterFirst = fixture::read(doc.section);
    {
        ScopedFakeDisk disk;
        disk->freeBytes = 1000;
        EXPECT_EQ(cut.Cut(size / 2, size * 2 / 3, cutter), TEditResult::NoRoom);
    }
    EXPECT_EQ(fixture::read(doc.section), afterFirst);
    // A component busy with a decode refuses to split.
    ASSERT_TRUE(cutter.PrepareDecode(doc.section));
    EXPECT_EQ(cut.Cut(size / 2, size * 2 / 3, cutter), TEditResult::Failed);
    cutter.FinishDecode();
    EXPECT_FALSE(cut.Error().empty());
    EXPECT_EQ(fixture::read(doc.section), afterFirst);
    // The whole section cannot be cut.
    EXPECT_EQ(cut.Cut(0, static_cast<int64_t>(afterFirst.size()), cutter), TEditResult::Failed);
    // The first cut's undo still works.
    ASSERT_EQ(cut.Undo(), TEditResult::Done);
    EXPECT_EQ(fixture::read(doc.section), doc.original);
}
