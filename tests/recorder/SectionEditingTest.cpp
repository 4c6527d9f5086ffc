// Section names, deleting sections and packing the PCM working cassette, checked through a
// saved lecture file read back by hand.
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "DocumentFixtures.h"
#include "DocumentIOFakes.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "platform/OwnFiles.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/DocumentIO.h"
#include "recorder/LectureContainer.h"
#include "recorder/PcmCassette.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionEditing.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace {

const std::string C1 = "255%", C2 = "65280%";

std::string stamp(int n) { return C1 + "0" + std::to_string(n) + ".03.2007|" + C2 + "09:04:0" + std::to_string(n); }

// A working folder with a PCM cassette of sections 1..sizes.size(), section i holding
// sizes[i - 1] bytes of its own audio.
struct PcmSections {
    PcmSections(const std::string &dir, const std::vector<size_t> &sizes) : folder(dir + "/")
    {
        std::string audioPart, entries;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::string a = fixture::audio(sizes[i], static_cast<unsigned>(i + 11));
            const auto start = static_cast<uint32_t>(audioPart.size());
            audioPart += a;
            audio.push_back(a);
            titles.push_back(stamp(static_cast<int>(i + 1)) + "|" + C1 + "Part " + std::to_string(i + 1));
            entries += fixture::entry(static_cast<int32_t>(i + 1), start, static_cast<uint32_t>(audioPart.size()), titles.back());
        }
        bytes = audioPart + fixture::header(fixture::pcmWord()) + entries;
        fixture::write(cassette(), bytes);
    }
    std::string cassette() const { return WorkingFiles::Cassette(folder); }
    // Saves the working cassette into a lecture file and reads its sections back by hand.
    std::vector<fixture::ReadSection> saveAndReopen(const std::string &target) const
    {
        TContainerSource source;
        source.Cassette = cassette();
        source.FormatWord = fixture::pcmWord();
        EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrCopied);
        bool found = false;
        auto sections = fixture::pcmSections(fixture::lectureAudio(fixture::read(target)), found);
        EXPECT_TRUE(found);
        return sections;
    }
    std::string folder, bytes;
    std::vector<std::string> audio, titles;
};

PcmCassette::TCassetteDirectory directoryOf(const std::string &cassette)
{
    auto found = PcmCassette::ReadDirectory(cassette);
    EXPECT_TRUE(found.has_value());
    return found.value_or(PcmCassette::TCassetteDirectory {});
}

std::vector<int32_t> numbers(const SectionDirectory &d)
{
    std::vector<int32_t> out;
    for (const auto &e : d.Entries)
        out.push_back(e.Number);
    return out;
}

} // namespace

TEST(SectionNames, StoredNamesNeverBreakTheTitle)
{
    const std::string base = stamp(1);
    const std::string named = base + "|" + C1 + "Old name";
    const std::string longName(200, 'x');
    struct Case {
        std::string title, name, stored;
    } cases[] = {
        {base, "Intro", "Intro"},
        {named, "New", "New"},                          // the old name field is replaced
        {base, "a|b%c", "a b c"},                       // separators become blanks
        {base, "line\rbreak\n\ttab\x7f", "line break  tab "}, // so do control characters
        {base, longName, std::string(127 - base.size() - 1 - C1.size(), 'x')},
        {named, longName, std::string(127 - base.size() - 1 - C1.size(), 'x')}, // no longer than a first naming
        {std::string(130, 'y'), "z", ""},               // a title already full leaves no room
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        std::string stored;
        const std::string text = SectionEditing::NamedTitleText(c.title, C1, c.name, &stored);
        EXPECT_EQ(stored, c.stored);
        EXPECT_LE(text.size(), 127u);
        const std::string title = MakeSectionTitle(text);
        ASSERT_EQ(title.size(), 128u);
        EXPECT_EQ(TitleText(title.data()), text); // the CR closes the text, not an earlier one
        if (c.title.size() <= 127) {
            EXPECT_EQ(SectionNameOf(text), c.stored);
        }
    }
}

TEST(SectionNames, RenameWritesTheTitleOfThatSectionOnly)
{
    TempDir work;
    PcmSections doc(work.path(), {400, 800});
    auto d = directoryOf(doc.cassette());
    std::string stored;
    ASSERT_TRUE(SectionEditing::SetSectionName(d.Directory, 2, C1, "Summary|", &stored));
    EXPECT_FALSE(SectionEditing::SetSectionName(d.Directory, 3, C1, "nobody", nullptr));
    EXPECT_FALSE(SectionEditing::SetSectionName(d.Directory, DELETED_SECTION, C1, "nobody", nullptr));
    PcmCassette::WriteDirectory(doc.cassette(), d);
    bool found = false;
    const auto sections = fixture::pcmSections(fixture::read(doc.cassette()), found);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, doc.titles[0]);
    EXPECT_EQ(sections[1].title, stamp(2) + "|" + C1 + "Summary ");
    EXPECT_EQ(sections[1].samples, doc.audio[1]);
    EXPECT_EQ(stored, "Summary ");
}

TEST(SectionDelete, MarksAndRenumbers)
{
    struct Case {
        int count, deleted, next, newCount;
        std::vector<int32_t> numbers;
    } cases[] = {
        {4, 2, 2, 3, {1, DELETED_SECTION, 2, 3}},
        {4, 4, 3, 3, {1, 2, 3, DELETED_SECTION}}, // the last one: the one before it becomes current
        {4, 1, 1, 3, {DELETED_SECTION, 1, 2, 3}},
        {1, 1, 0, 0, {DELETED_SECTION}},          // the only one: an empty document
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deleted);
        SectionDirectory d;
        for (int i = 1; i <= c.count; ++i) {
            TSectionEntry e;
            e.Number = i;
            d.Entries.push_back(e);
        }
        const auto r = SectionEditing::DeleteSection(d, c.deleted, c.count);
        EXPECT_TRUE(r.Deleted);
        EXPECT_EQ(r.NextNumber, c.next);
        EXPECT_EQ(r.NewCount, c.newCount);
        EXPECT_EQ(numbers(d), c.numbers);
    }
    SectionDirectory empty;
    EXPECT_FALSE(SectionEditing::DeleteSection(empty, 1, 0).Deleted);
}

TEST(SectionDelete, TwoOfFourPackedAndSavedKeepTheOtherSamples)
{
    TempDir work, docs;
    PcmSections doc(work.path(), {4000, 6000, 8000, 10000});
    auto d = directoryOf(doc.cassette());
    // Delete the first section, then the former third (now number 2).
    auto r = SectionEditing::DeleteSection(d.Directory, 1, 4);
    EXPECT_EQ(r.NextNumber, 1);
    r = SectionEditing::DeleteSection(d.Directory, 2, r.NewCount);
    EXPECT_EQ(r.NextNumber, 2);
    EXPECT_EQ(r.NewCount, 2);
    PcmCassette::WriteDirectory(doc.cassette(), d);

    RecordingProgress progress;
    const auto packed = PcmCassette::Pack(doc.cassette(), 2, &progress);
    ASSERT_TRUE(packed.Packed);
    EXPECT_EQ(packed.AudioEnd, 16000);
    EXPECT_TRUE(packed.CurrentFound);
    EXPECT_EQ(packed.Start, 6000);
    EXPECT_EQ(packed.End, 16000);
    EXPECT_EQ(progress.caption, "Packing...");
    EXPECT_EQ(progress.maximum, 28000);
    EXPECT_EQ(progress.position, progress.maximum);
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(FileSizeOf(doc.cassette()), 16000 + 8 + 2 * 140);

    const auto sections = doc.saveAndReopen(docs.file("lecture.kiv"));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].number, 1);
    EXPECT_EQ(sections[0].title, doc.titles[1]);
    EXPECT_EQ(sections[0].samples, doc.audio[1]);
    EXPECT_EQ(sections[1].number, 2);
    EXPECT_EQ(sections[1].title, doc.titles[3]);
    EXPECT_EQ(sections[1].samples, doc.audio[3]);
}

TEST(SectionDelete, TheOnlySectionLeavesAnEmptyDocument)
{
    TempDir work, docs;
    PcmSections doc(work.path(), {5000});
    auto d = directoryOf(doc.cassette());
    const auto r = SectionEditing::DeleteSection(d.Directory, 1, 1);
    EXPECT_EQ(r.NewCount, 0);
    EXPECT_EQ(r.NextNumber, 0);
    PcmCassette::WriteDirectory(doc.cassette(), d);
    const auto packed = PcmCassette::Pack(doc.cassette(), 1, nullptr);
    ASSERT_TRUE(packed.Packed);
    EXPECT_FALSE(packed.CurrentFound);
    EXPECT_EQ(fixture::read(doc.cassette()), fixture::header(fixture::pcmWord()));
    EXPECT_TRUE(doc.saveAndReopen(docs.file("empty.kiv")).empty());
}

// Directories the program never writes: pack still ends, writes only inside the cassette, and
// keeps each live section's audio that lies within the file.
TEST(SectionPack, DamagedDirectoriesEndAndStayInside)
{
    const std::string a = fixture::audio(1000, 3);
    struct Case {
        const char *what;
        std::string entries;
        std::vector<std::string> kept; // the audio of the live sections afterwards, in order
    } cases[] = {
        {"zero-length sections",
         fixture::entry(1, 0, 0) + fixture::entry(DELETED_SECTION, 0, 0) + fixture::entry(2, 0, 400) +
             fixture::entry(DELETED_SECTION, 400, 400) + fixture::entry(3, 400, 1000),
         {"", a.substr(0, 400), a.substr(400)}},
        {"deleted sections on both sides", // numbers say nothing about where an entry lies
         fixture::entry(DELETED_SECTION, 600, 1000) + fixture::entry(1, 200, 600) + fixture::entry(DELETED_SECTION, 0, 200),
         {a.substr(200, 400)}},
        {"a gap between sections", fixture::entry(1, 0, 100) + fixture::entry(2, 500, 1000),
         {a.substr(0, 100), a.substr(500)}},
        {"overlapping sections", fixture::entry(1, 0, 600) + fixture::entry(2, 400, 1000),
         {a.substr(0, 600), a.substr(600)}},
        {"ranges beyond the audio", fixture::entry(1, 0, 500) + fixture::entry(2, 500, 90000) + fixture::entry(3, 70000, 80000),
         {a.substr(0, 500), a.substr(500), ""}},
        {"reversed range and irregular number", fixture::entry(1, 700, 300) + fixture::entry(0, 0, 300) + fixture::entry(2, 300, 1000),
         {"", a.substr(300)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work;
        const std::string cassette = WorkingFiles::Cassette(work.path() + "/");
        const std::string original = a + fixture::header(fixture::pcmWord()) + c.entries;
        fixture::write(cassette, original);
        ASSERT_TRUE(PcmCassette::Pack(cassette, 1, nullptr).Packed);
        const std::string after = fixture::read(cassette);
        EXPECT_LE(after.size(), original.size());
        bool found = false;
        const auto sections = fixture::pcmSections(after, found);
        ASSERT_TRUE(found);
        ASSERT_EQ(sections.size(), c.kept.size());
        for (size_t i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(sections[i].number, static_cast<int32_t>(i + 1));
            EXPECT_EQ(sections[i].samples, c.kept[i]);
        }
    }
}

TEST(SectionPack, WithoutDirectoryNothingChanges)
{
    TempDir work;
    const std::string cassette = WorkingFiles::Cassette(work.path() + "/");
    const std::string bytes = fixture::audio(5000);
    fixture::write(cassette, bytes);
    EXPECT_FALSE(PcmCassette::Pack(cassette, 1, nullptr).Packed);
    EXPECT_EQ(fixture::read(cassette), bytes);
    EXPECT_FALSE(PcmCassette::Pack(work.file("missing.cas"), 1, nullptr).Packed);
}

// A cassette whose directory cannot be read (the disk fails the open or a read) is no cassette
// without one: the pack raises the error, naming the cassette and the system's reason, so that
// the person is told the audio of the deleted sections was not removed; the cassette stays.
TEST(SectionPack, ACassetteThatCannotBeReadRaisesItsReason)
{
    TempDir work;
    const std::string cassette = WorkingFiles::Cassette(work.path() + "/");
    const std::string bytes = fixture::audio(3000) + fixture::header(fixture::pcmWord()) +
                              fixture::entry(DELETED_SECTION, 0, 1000) + fixture::entry(2, 1000, 3000);
    fixture::write(cassette, bytes);
    OwnFiles::SetOperationHook([](OwnFiles::TOperation op, int, const std::string &) {
        return op == OwnFiles::TOperation::Open ? EIO : 0;
    });
    std::string raised;
    try {
        PcmCassette::Pack(cassette, 2, nullptr);
    } catch (const std::exception &e) {
        raised = e.what();
    }
    OwnFiles::SetOperationHook(nullptr);
    EXPECT_NE(raised.find(cassette), std::string::npos) << raised;
    EXPECT_NE(raised.find("Input/output error"), std::string::npos) << raised;
    EXPECT_EQ(fixture::read(cassette), bytes);
}

// ---- a pack killed part way ----

namespace {

// The process the test below kills: it packs the cassette of the working folder
// QUORVEL_CHILD_FOLDER in chunks of 64 KiB and, before its write number QUORVEL_CHILD_WRITES
// (cassette and journal alike), says so in the file "stopped" there and waits to be killed.
void PacksUntilKilled()
{
    const std::string folder = qEnvironmentVariable("QUORVEL_CHILD_FOLDER").toStdString();
    const int stopAt = qEnvironmentVariableIntValue("QUORVEL_CHILD_WRITES");
    AudioEditPcmCut::Chunk = 64 << 10;
    int writes = 0;
    DocumentIO::SetWriteGate([&](int64_t) {
        if (++writes == stopAt) {
            fixture::write(folder + "stopped", std::to_string(writes));
            for (;;)
                ::pause();
        }
        return true;
    });
    PcmCassette::Pack(WorkingFiles::Cassette(folder), 1, nullptr);
    fixture::write(folder + "stopped", "packed");
}
[[maybe_unused]] const bool packerRegistered = RegisterChildProcess("PacksUntilKilled", PacksUntilKilled);

} // namespace

// Delete Section on a PCM document packs the cassette. A real process packing it is killed
// (SIGKILL) before each of many of its writes; the next start's recovery leaves the cassette as
// it was before the pack or as the pack leaves it, byte for byte, never a mix of the two. Cases:
// a big section moved further than a chunk, one moved less than a chunk (each chunk overlaps its
// target and goes through the journal first), and two deleted sections (two moves).
TEST(SectionPack, APackKilledAtAnyWriteLeavesTheCassetteBeforeOrAfter)
{
    const size_t second = 176400;
    struct Case {
        const char *what;
        std::vector<size_t> sizes;
        std::vector<int32_t> deleted; // numbers, each at the time of its deletion
    } cases[] = {{"1 s, 2 MiB, 1 s; the first deleted", {second, 2 << 20, second}, {1}},
                 {"a short section before a long one", {1000, 1536 << 10, 1000}, {1}},
                 {"two of four deleted", {50000, 600000, 70000, 500000}, {1, 2}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir reference;
        PcmSections doc(reference.path(), c.sizes);
        auto d = directoryOf(doc.cassette());
        int count = static_cast<int>(c.sizes.size());
        for (int32_t number : c.deleted)
            count = SectionEditing::DeleteSection(d.Directory, number, count).NewCount;
        PcmCassette::WriteDirectory(doc.cassette(), d);
        const std::string before = fixture::read(doc.cassette());
        // The pack uninterrupted: what it leaves, and how many writes it makes.
        int writes = 0;
        std::string after;
        {
            const int64_t chunk = AudioEditPcmCut::Chunk;
            AudioEditPcmCut::Chunk = 64 << 10;
            DocumentIO::SetWriteGate([&](int64_t) { return ++writes > 0; });
            const bool packed = PcmCassette::Pack(doc.cassette(), 1, nullptr).Packed;
            DocumentIO::SetWriteGate(nullptr);
            AudioEditPcmCut::Chunk = chunk;
            ASSERT_TRUE(packed);
            after = fixture::read(doc.cassette());
        }
        ASSERT_NE(after, before);
        ASSERT_GT(writes, 1);
        int packedOnes = 0, unpackedOnes = 0;
        for (int stopAt = 1; stopAt <= writes + 1; stopAt += stopAt < 3 ? 1 : std::max(1, writes / 4)) {
            SCOPED_TRACE(testing::Message() << "killed before write " << stopAt << " of " << writes);
            TempDir work;
            const std::string folder = work.path() + "/";
            fixture::write(WorkingFiles::Cassette(folder), before);
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QUORVEL_CHILD_FOLDER", QString::fromStdString(folder));
            env.insert("QUORVEL_CHILD_WRITES", QString::number(stopAt));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("PacksUntilKilled")});
            ASSERT_TRUE(child.waitForStarted());
            QElapsedTimer waited;
            waited.start();
            while (!FileExists(folder + "stopped") && child.state() == QProcess::Running && waited.elapsed() < 30000)
                QThread::msleep(10);
            child.kill();
            child.waitForFinished();
            ASSERT_TRUE(FileExists(folder + "stopped"));

            // The next start.
            RecordingRecovery::Recover(folder, "x", fixture::pcmWord());
            EXPECT_FALSE(FileExists(folder + WorkingFiles::EditJournalName));
            const std::string recovered = fixture::read(WorkingFiles::Cassette(folder));
            EXPECT_TRUE(recovered == before || recovered == after) << recovered.size() << " bytes, before " << before.size()
                                                                   << ", after " << after.size();
            packedOnes += recovered == after;
            unpackedOnes += recovered == before;
        }
        EXPECT_GT(packedOnes, 2);
        EXPECT_GT(unpackedOnes, 0);
    }
}

TEST(SectionList, LinesShowTitleFieldsAndLengths)
{
    const int32_t second = 1000;
    SectionDirectory d;
    auto add = [&](int32_t number, uint32_t start, uint32_t end, const std::string &text) {
        TSectionEntry e;
        e.Number = number;
        e.Start = start;
        e.End = end;
        const std::string title = MakeSectionTitle(text);
        std::copy(title.begin(), title.end(), e.Title);
        d.Entries.push_back(e);
    };
    add(1, 0, 75 * second, stamp(1));
    add(DELETED_SECTION, 75000, 80000, stamp(9));
    add(2, 80000, 80900, stamp(2) + "|" + C1 + "Named");
    add(3, 80900, 80900 + 6000 * second, stamp(3) + "|odd");
    add(4, 0, 99999999, stamp(4)); // beyond the audio
    const auto items = SectionEditing::PcmSectionList(d, second, 80900 + 6000 * second);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].Line, "1) 01.03.2007 09:04:01 (01:15)");
    EXPECT_EQ(items[1].Line, "2) 02.03.2007 09:04:02 Named (00:00)");
    EXPECT_EQ(items[1].Name, "Named");
    EXPECT_EQ(items[0].Name, "");
    EXPECT_EQ(items[2].Line, "3) 03.03.2007 09:04:03 odd (100:00)");
    EXPECT_EQ(items[3].Line, "4) 04.03.2007 09:04:04 (00:00)");
}

// Moves of many megabytes go through the kernel in large chunks; every byte still lands where
// it belongs, and a disk that refuses a write in the middle raises the error.
TEST(SectionPack, LargeMovesKeepEveryByte)
{
    TempDir work;
    const size_t MB = 1 << 20;
    PcmSections doc(work.path(), {1 * MB + 4, 5 * MB, 11 * MB + 8});
    auto d = directoryOf(doc.cassette());
    SectionEditing::DeleteSection(d.Directory, 2, 3);
    PcmCassette::WriteDirectory(doc.cassette(), d);
    RecordingProgress progress;
    ASSERT_TRUE(PcmCassette::Pack(doc.cassette(), 2, &progress).Packed);
    EXPECT_EQ(progress.position, progress.maximum);
    bool found = false;
    const auto sections = fixture::pcmSections(fixture::read(doc.cassette()), found);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_TRUE(sections[0].samples == doc.audio[0]);
    EXPECT_TRUE(sections[1].samples == doc.audio[2]);

    PcmSections again(work.path(), {1 * MB, 5 * MB, 11 * MB});
    d = directoryOf(again.cassette());
    SectionEditing::DeleteSection(d.Directory, 2, 3);
    PcmCassette::WriteDirectory(again.cassette(), d);
    ScopedWriteGate gate(6 * MB);
    EXPECT_THROW(PcmCassette::Pack(again.cassette(), 2, nullptr), std::exception);
}

// A compressed document: deleting section 2 of 3 leaves the files of sections 1 and 2 (the
// second being the former third), and the footer compacts to its live entries.
TEST(SectionFiles, DeleteRenumbersTheFilesAndCompactsTheFooter)
{
    TempDir work;
    const std::string folder = work.path() + "/";
    for (int n = 1; n <= 3; ++n)
        fixture::write(WorkingFiles::SectionFile(folder, n), "OggS section " + std::to_string(n));
    EXPECT_TRUE(SectionFiles::RemoveSectionFile(folder, 2, 3));
    EXPECT_EQ(WorkingFiles::SectionFileNumbers(folder), (std::vector<int> {1, 2}));
    EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder, 2)), "OggS section 3");

    const std::string footer = WorkingFiles::Footer(folder);
    const std::string head = fixture::header(MakeOggFormatWord(3, 44100));
    const std::string original = head + fixture::entry(1, 0, 10) + fixture::entry(DELETED_SECTION, 0, 20) +
                                 fixture::entry(2, 0, 30) + fixture::entry(0, 0, 1) + "torn";
    fixture::write(footer, original);
    {
        ScopedWriteGate gate(100); // the disk refuses: the footer stays as it was
        EXPECT_FALSE(SectionFiles::CompactFooter(footer));
        EXPECT_EQ(fixture::read(footer), original);
        EXPECT_FALSE(FileExists(folder + SectionFiles::CompactName));
    }
    ASSERT_TRUE(SectionFiles::CompactFooter(footer));
    EXPECT_EQ(fixture::read(footer), head + fixture::entry(1, 0, 10) + fixture::entry(2, 0, 30));
    EXPECT_FALSE(FileExists(folder + SectionFiles::CompactName));

    fixture::write(footer, "no marker here");
    EXPECT_FALSE(SectionFiles::CompactFooter(footer));
    EXPECT_EQ(fixture::read(footer), "no marker here");
}
