// The converter's cassette outputs: MAC trailers, MDC and MCC directories, appending a section,
// titles, and a cassette put back as it was when an append fails.
#include "conversion/CassetteOutput.h"
#include "conversion/ConverterReport.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// The lowest byte goes first whatever the byte order of the machine, as the cassette files need.
void PutLE32(Bytes &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// There is no bounds check, so the tests assert the file size before they read words from it.
uint32_t LE32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The low word comes first, as in the 64-bit offsets of MCC entries.
uint64_t LE64(const Bytes &b, size_t at) { return LE32(b, at) | uint64_t(LE32(b, at + 4)) << 32; }

// Neighbouring bytes differ by 13, so four equal bytes never stand in a row and the audio cannot
// look like the directory marker. Different seeds tell old audio from added audio.
Bytes Audio(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 13);
    return b;
}

// An MDC cassette: audio, then a version-0 directory with one entry per number.
Bytes MdcCassette(const Bytes &audio, std::initializer_list<uint32_t> numbers)
{
    Bytes file = audio;
    PutLE32(file, Cassette::DIRECTORY_MAGIC);
    // One word holds the channels from bit 24, the bits per sample from bit 16 and the rate in the
    // low 16 bits. The version from bit 28 is 0 here.
    PutLE32(file, 1u << 24 | 16u << 16 | 22050u);
    uint32_t at = 0;
    // Each entry claims the next 100 bytes, with the end exclusive, so the audio passed in should
    // have 100 bytes per number. An entry takes 3 * 4 + 128 = 140 bytes.
    for (uint32_t n : numbers) {
        PutLE32(file, n);
        PutLE32(file, at);
        PutLE32(file, at + 100);
        at += 100;
        // The CR ends the text and blanks fill the field to its fixed 128 bytes.
        std::string title = "Section " + std::to_string(n) + "\r";
        title.resize(128, ' ');
        file.insert(file.end(), title.begin(), title.end());
    }
    return file;
}

void WriteFile(const std::string &path, const Bytes &bytes)
{
    TMemoryStream m;
    m.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    m.SaveToFile(path);
}

Bytes FileBytes(const std::string &path)
{
    TMemoryStream m;
    m.LoadFromFile(path);
    return m.Data();
}

// Exactly as long as the title field, so it can be compared with the file byte for byte.
const std::string Title(128, 'T');

// Writes a cassette and reads its directory as an import does (none for a MAC file).
std::optional<TCassetteDirectory> PlaceCassette(const std::string &path, const Bytes &bytes)
{
    WriteFile(path, bytes);
    TConverterReport failure;
    return ReadImportTarget(path, failure);
}

} // namespace

TEST(CassetteOutput, AppendsASectionAfterTheOldDirectory)
{
    TempDir dir;
    const std::string path = dir.file("lecture.cas");
    // Four entries, of which the one numbered 0xFFFF is not valid, so 3 are counted. It still has
    // its place in the directory and must be kept there.
    const Bytes old = MdcCassette(Audio(400, 1), {1, 2, 0xFFFF, 3});
    const auto directory = PlaceCassette(path, old);
    ASSERT_TRUE(directory.has_value());
    EXPECT_EQ(directory->MarkerPos, 400);
    EXPECT_EQ(directory->ValidCount(), 3);
    EXPECT_EQ(directory->SampleRate, 22050u);
    EXPECT_EQ(directory->Bits, 16);

    TCassetteOutput out;
    TConverterReport failure;
    // The old directory is handed over so that the audio can start at its marker, at 400, and the
    // directory can be written again behind the new audio.
    ASSERT_TRUE(out.Open(TCassetteKind::MDC, path, {1, 16, 22050}, &*directory, failure));
    EXPECT_TRUE(out.Existed());
    const Bytes added = Audio(1000, 9);
    ASSERT_TRUE(out.WriteAudio(added.data(), 1000));
    ASSERT_TRUE(out.Finish(Title));

    const Bytes now = FileBytes(path);
    // 8 bytes of head and 4 entries of 140 make 568, so the finished file has 400 + 1000 + 568 +
    // 140 = 2108 bytes.
    const size_t oldDirSize = old.size() - 400;
    ASSERT_EQ(now.size(), 400 + 1000 + oldDirSize + 140);
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + 400, now.begin()));
    EXPECT_TRUE(std::equal(added.begin(), added.end(), now.begin() + 400));
    // The old directory moves from 400 to 1400 without a changed byte, the invalid entry included.
    // Only the new entry is added behind it.
    EXPECT_TRUE(std::equal(old.begin() + 400, old.end(), now.begin() + 1400));
    const size_t entry = 1400 + oldDirSize;
    // The new number follows 3, the highest valid one; 0xFFFF does not count.
    EXPECT_EQ(LE32(now, entry), 4u);
    // The section starts where the old marker stood and ends where the new one stands.
    EXPECT_EQ(LE32(now, entry + 4), 400u);
    EXPECT_EQ(LE32(now, entry + 8), 1400u);
    EXPECT_EQ(std::string(now.begin() + entry + 12, now.end()), Title);

    // The converter's own reader finds the new directory.
    TFileStream stream(path, fmOpenRead);
    const auto reread = TCassetteDirectory::Read(stream);
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->MarkerPos, 1400);
    EXPECT_EQ(reread->ValidCount(), 4);
}

TEST(CassetteOutput, NewFilesAndTheirDirectoryHeads)
{
    struct Case {
        const char *Name;
        TCassetteKind Kind;
        TCassetteFormat Format;
        Bytes Head;            // marker onwards
        // MDC entries have 32-bit offsets, 4 + 4 + 4 + 128 = 140 bytes; MCC entries have 64-bit
        // ones, 4 + 8 + 8 + 128 = 148.
        size_t EntrySize;
    };
    auto head = [](std::initializer_list<uint32_t> words) {
        Bytes b;
        for (uint32_t w : words)
            PutLE32(b, w);
        return b;
    };
    // Version 1 keeps the rate in the low 16 bits, which end at 65535. Version 2 leaves those bits
    // zero and puts the rate in a word of its own, so 96000 Hz forces it even when version 1 was
    // asked for. The unknown version 7 is written as 1.
    const Case cases[] = {
        {"MDC", TCassetteKind::MDC, {2, 16, 44100}, head({0xFEFEFEFE, 2u << 24 | 16u << 16 | 44100u}), 140},
        {"MCC version 1", TCassetteKind::MCC, {2, 16, 44100, 1},
         head({0xFEFEFEFE, 1u << 28 | 2u << 24 | 16u << 16 | 44100u}), 148},
        {"MCC version 2", TCassetteKind::MCC, {2, 16, 44100, 2}, head({0xFEFEFEFE, 2u << 28 | 2u << 24 | 16u << 16, 44100}),
         148},
        {"MCC version 1 at 96 kHz takes version 2", TCassetteKind::MCC, {1, 16, 96000, 1},
         head({0xFEFEFEFE, 2u << 28 | 1u << 24 | 16u << 16, 96000}), 148},
        {"MCC of an unknown version", TCassetteKind::MCC, {1, 8, 11025, 7},
         head({0xFEFEFEFE, 1u << 28 | 1u << 24 | 8u << 16 | 11025u}), 148},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string path = dir.file("new.mcc");
        TCassetteOutput out;
        TConverterReport failure;
        // Null for the directory starts a new cassette, whose first section gets number 1 and
        // offset 0.
        ASSERT_TRUE(out.Open(c.Kind, path, c.Format, nullptr, failure));
        EXPECT_FALSE(out.Existed());
        const Bytes audio = Audio(777, 3);
        ASSERT_TRUE(out.WriteAudio(audio.data(), 777));
        ASSERT_TRUE(out.Finish(Title));
        const Bytes file = FileBytes(path);
        // For MDC this is 777 + 8 + 140 = 925 bytes; for MCC version 2, whose head has three
        // words, 777 + 12 + 148 = 937.
        ASSERT_EQ(file.size(), 777 + c.Head.size() + c.EntrySize);
        EXPECT_TRUE(std::equal(c.Head.begin(), c.Head.end(), file.begin() + 777));
        const size_t entry = 777 + c.Head.size();
        EXPECT_EQ(LE32(file, entry), 1u);
        if (c.EntrySize == 148) {
            EXPECT_EQ(LE64(file, entry + 4), 0u);
            EXPECT_EQ(LE64(file, entry + 12), 777u);
        } else {
            EXPECT_EQ(LE32(file, entry + 4), 0u);
            EXPECT_EQ(LE32(file, entry + 8), 777u);
        }
        // Reading the file back checks that writer and reader agree on the head, above all on
        // where the rate is kept.
        TFileStream stream(path, fmOpenRead);
        const auto read = TCassetteDirectory::Read(stream);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->SampleRate, c.Format.SampleRate);
        ASSERT_EQ(read->Entries.size(), 1u);
        EXPECT_EQ(read->Entries[0].End, 777);
    }
}

TEST(CassetteOutput, MdcRefusesRatesItsWordCannotHold)
{
    TempDir dir;
    TCassetteOutput out;
    TConverterReport failure;
    // 96000 is above 65535, and MDC has no second version to fall back on as MCC does.
    EXPECT_FALSE(out.Open(TCassetteKind::MDC, dir.file("x.mdc"), {2, 16, 96000}, nullptr, failure));
    EXPECT_EQ(failure.Code, "154");
    EXPECT_EQ(ConverterReportText(failure), "File Format not Supported!");
    // The refusal has to come before the file is created, or an empty cassette would be left
    // behind.
    EXPECT_FALSE(FileExists(dir.file("x.mdc")));
}

TEST(CassetteOutput, MacTrailerIsOverwrittenByAppendedAudio)
{
    TempDir dir;
    const std::string path = dir.file("a.mac");
    Bytes old = Audio(5000, 5);
    // A MAC trailer is just the marker and the rate, 8 bytes without entries.
    PutLE32(old, Cassette::DIRECTORY_MAGIC);
    PutLE32(old, 8000);
    WriteFile(path, old);

    TCassetteOutput out;
    TConverterReport failure;
    // The rate differs from the 8000 of the old trailer, so the check at the end shows that the
    // new trailer carries the new rate.
    ASSERT_TRUE(out.Open(TCassetteKind::MAC, path, {1, 8, 11025}, nullptr, failure));
    const Bytes added = Audio(1000, 77);
    ASSERT_TRUE(out.WriteAudio(added.data(), 1000));
    ASSERT_TRUE(out.Finish(""));
    const Bytes now = FileBytes(path);
    // 5000 + 1000 + 8: the old trailer is gone and only one stands at the end. The title passed to
    // Finish takes no room.
    ASSERT_EQ(now.size(), 6008u);
    EXPECT_TRUE(std::equal(old.begin(), old.begin() + 5000, now.begin()));
    EXPECT_TRUE(std::equal(added.begin(), added.end(), now.begin() + 5000));
    EXPECT_EQ(LE32(now, 6000), Cassette::DIRECTORY_MAGIC);
    EXPECT_EQ(LE32(now, 6004), 11025u);
}

TEST(CassetteOutput, CassetteWithoutItsMarkerIsReportedCorrupt)
{
    TempDir dir;
    struct Case {
        const char *Name;
        Bytes File;
        bool Found;
    };
    Bytes far = MdcCassette(Audio(100, 1), {1});
    far.resize(far.size() + 80000, 0);   // the marker lies 80000 bytes and more before the end
    Bytes edge = MdcCassette(Audio(100, 1), {1});
    // The file grows to 74101 bytes while its marker stays at 100, and 74101 - 74001 = 100.
    edge.resize(100 + 74001, 0x11);      // the marker at size - 74001: the last place looked at
    const Case cases[] = {
        {"no marker", Audio(3000, 2), false},
        {"marker too far back", far, false},
        {"marker at the scan's limit", edge, true},
        {"empty file", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.file("c.cst");
        WriteFile(path, c.File);
        TConverterReport failure;
        const auto directory = ReadImportTarget(path, failure);
        EXPECT_EQ(directory.has_value(), c.Found);
        if (!c.Found) {
            EXPECT_EQ(failure.Code, "198");
            EXPECT_EQ(ConverterReportText(failure), "File Corruped: " + path);
            EXPECT_EQ(failure.Log, "[DoImport]: File Corrupted: " + path);
        }
    }
    TConverterReport failure;
    // A file that cannot be opened has its own code, so it is not mistaken for one without a
    // marker.
    EXPECT_FALSE(ReadImportTarget(dir.file("missing.cst"), failure).has_value());
    EXPECT_EQ(failure.Code, "197");
    EXPECT_EQ(ConverterReportText(failure), "Cannot Open File: " + dir.file("missing.cst"));
}

TEST(CassetteOutput, AbandonedAppendPutsTheOldDirectoryBack)
{
    struct Case {
        const char *Name;
        TCassetteKind Kind;
        bool Drop;   // destroyed without finishing (an exception in the pass) instead of abandoned
    };
    const Case cases[] = {
        {"MDC abandoned", TCassetteKind::MDC, false},
        {"MDC dropped", TCassetteKind::MDC, true},
        {"MAC abandoned", TCassetteKind::MAC, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string path = dir.file("lecture");
        // The directory has 8 + 2 * 140 = 288 bytes. The 3000 bytes appended below overwrite all
        // of it and make the file longer, so putting it back means both writing the directory and
        // cutting the file to its old size.
        Bytes old = MdcCassette(Audio(400, 1), {1, 2});
        if (c.Kind == TCassetteKind::MAC) {
            old = Audio(400, 1);
            PutLE32(old, Cassette::DIRECTORY_MAGIC);
            PutLE32(old, 11025);
        }
        const auto directory = PlaceCassette(path, old);
        {
            // The inner scope ends the life of the output before the file is compared. In the
            // dropped case only the destructor can restore the cassette.
            TCassetteOutput out;
            TConverterReport failure;
            // A MAC file has no directory to pass; its trailer must be put back all the same.
            ASSERT_TRUE(out.Open(c.Kind, path, {1, 16, 22050}, directory ? &*directory : nullptr, failure));
            const Bytes added = Audio(3000, 9);
            ASSERT_TRUE(out.WriteAudio(added.data(), 3000));
            if (!c.Drop)
                out.Abandon();
        }
        EXPECT_EQ(FileBytes(path), old);
    }
    TempDir dir;
    TCassetteOutput out;   // a new cassette that fails is removed
    TConverterReport failure;
    ASSERT_TRUE(out.Open(TCassetteKind::MCC, dir.file("new.mcc"), {1, 16, 22050}, nullptr, failure));
    // No file existed before, so restoring the old state means removing the new one.
    out.Abandon();
    EXPECT_FALSE(FileExists(dir.file("new.mcc")));
}

// The disk runs full while the audio is appended, or with the audio in place but no room left for
// the directory: either way the cassette is left as it was.
TEST(CassetteOutput, AppendThatRunsOutOfDiskRestoresTheDirectory)
{
    SmallDisk disk("64k");
    // Mounting needs rights that not every machine grants, so the test is skipped there and not
    // failed.
    if (!disk.Mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    const std::string path = disk.file("lecture.cas");
    const Bytes old = MdcCassette(Audio(20000, 1), {1, 2, 3});
    const auto directory = PlaceCassette(path, old);
    ASSERT_TRUE(directory.has_value());
    // The second pass opens the same file with the directory read before the first, which fits
    // only because the first pass left the cassette as it was.
    for (bool finishAnyway : {false, true}) {
        SCOPED_TRACE(finishAnyway ? "finished on a full disk" : "abandoned");
        TCassetteOutput out;
        TConverterReport failure;
        ASSERT_TRUE(out.Open(TCassetteKind::MDC, path, {1, 16, 22050}, &*directory, failure));
        const Bytes block = Audio(4096, 3);
        bool written = true;
        // 64 blocks of 4096 bytes are 256 KiB, four times the size of the disk, so a write must
        // fail before the loop ends.
        for (int i = 0; i < 64 && written; ++i)
            written = out.WriteAudio(block.data(), 4096);
        ASSERT_FALSE(written) << "the disk did not run full";
        // Finish has to report the failure and restore the cassette itself, as no Abandon follows.
        if (finishAnyway)
            EXPECT_FALSE(out.Finish(Title));
        else
            out.Abandon();
        // Checked while the output still exists, so the restoring is the work of Finish or Abandon
        // and not of the destructor.
        EXPECT_EQ(FileBytes(path), old);
    }
}

TEST(CassetteOutput, Titles)
{
    // Day, month, hour, minute and second have one digit each, so the title shows whether leading
    // zeros are written.
    const TDateTime when = EncodeDate(2026, 3, 7) + EncodeTime(9, 5, 4, 0);
    struct Case {
        const char *Name;
        size_t NameLength;
        size_t TextLength;   // with the CR
        int FcBytes;
    };
    // The text has 44 characters before the name and a CR after it: a name of 10 gives 55, one of
    // 83 gives exactly 128. The last four bytes of the field are 0xFC where the text leaves them
    // free, so a text of 126 keeps two. A name of 200 is cut to 83.
    const Case cases[] = {
        {"83 characters fill the field", 83, 128, 0},
        {"short", 10, 55, 4},
        {"title of 124", 79, 124, 4},
        {"title of 126", 81, 126, 2},
        {"too long: cut so that the CR stays", 200, 128, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string title = MakeConverterTitle(std::string(c.NameLength, 'n'), when);
        ASSERT_EQ(title.size(), 128u);
        // The 44 fixed characters and the first letter of the name.
        EXPECT_EQ(title.substr(0, 45), "8388608%07.03.2026|8388608%09:05:04|8388608%n");
        EXPECT_EQ(title[c.TextLength - 1], '\r');
        EXPECT_EQ(std::count(title.begin(), title.end(), '\xFC'), c.FcBytes);
        // Blanks fill the space up to byte 124 and 0xFC the rest.
        for (size_t i = c.TextLength; i < 128; ++i)
            EXPECT_EQ(title[i], i >= 124 ? '\xFC' : ' ');
    }
}

TEST(CassetteOutput, ImportedSectionNames)
{
    EXPECT_EQ(ImportedSectionName(true, "Tag title", "/music/file.name.mp3"), "Tag title");
    // An empty tag title falls back to the file name, from which only the last extension is taken,
    // so the inner dot stays.
    EXPECT_EQ(ImportedSectionName(true, "", "/music/file.name.mp3"), "file.name");
    // With false as the first argument the tag title is ignored even when there is one.
    EXPECT_EQ(ImportedSectionName(false, "Tag title", "/music/talk.wav"), "talk");
    EXPECT_EQ(ImportedSectionName(false, "", "/music/noext"), "noext");
    // The two UTF-8 bytes of the accented letter become one byte.
    EXPECT_EQ(ImportedSectionName(false, "", "/music/Caf\xC3\xA9.wav"), "Caf\xE9");   // ANSI code page
}
