// Working-file names and folders, document names, recent files and position arithmetic.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

#include "DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/FakeDisk.h"
#include "fakes/TempDir.h"
#include "recorder/DocumentAudio.h"
#include "recorder/DocumentNames.h"
#include "recorder/DocumentIO.h"
#include "recorder/RecentFiles.h"
#include "recorder/SectionExport.h"
#include "recorder/WorkingFiles.h"

// The folder is passed with its trailing slash and the name is put straight behind it. The
// spellings are written out because the tests below ask these same helpers for their paths, so a
// changed name would go unnoticed there.
TEST(WorkingFiles, NamesInTheFolder)
{
    EXPECT_EQ(WorkingFiles::Cassette("/w/"), "/w/~$mvkiv.cas");
    EXPECT_EQ(WorkingFiles::Footer("/w/"), "/w/~$mvkiv.xf");
    EXPECT_EQ(WorkingFiles::SectionFile("/w/", 12), "/w/~$mvkiv_12.cas");
    // The order of the parts is fixed: Strings, Digest, Notes. Callers pick a part by its index,
    // as the carry-over test does with [2] for the notes.
    const auto parts = WorkingFiles::NotesPartFiles("/w/~$mvkiv.rtf");
    EXPECT_EQ(parts[0], "/w/~$mvkiv_Strings_0.rtf");
    EXPECT_EQ(parts[1], "/w/~$mvkiv_Digest_0.rtf");
    EXPECT_EQ(parts[2], "/w/~$mvkiv_Notes_0.rtf");
}

// The gaps are the point: a deletion that counted up from 1 and stopped at the first number with
// no file would end at 3 and leave 5 and 10 behind.
TEST(WorkingFiles, DeleteAllRemovesEverySectionFileEvenWithGaps)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    for (int n : {1, 2, 5, 10})
        fixture::write(WorkingFiles::SectionFile(folder, n), "s");
    fixture::write(WorkingFiles::Footer(folder), "f");
    fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[0], "t");
    // This name has the prefix and the extension of a section file but no number between them, so
    // a deletion by wildcard would wrongly take it.
    fixture::write(folder + "~$mvkiv_x.cas", "not ours");
    fixture::write(folder + "lecture.kiv", "user file");
    // The numbers come back in numeric order; sorted as file names, 10 would stand before 2.
    EXPECT_EQ(WorkingFiles::SectionFileNumbers(folder), (std::vector<int>{1, 2, 5, 10}));
    WorkingFiles::DeleteAll(folder);
    EXPECT_TRUE(WorkingFiles::SectionFileNumbers(folder).empty());
    EXPECT_FALSE(FileExists(WorkingFiles::Footer(folder)));
    EXPECT_FALSE(FileExists(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[0]));
    EXPECT_TRUE(FileExists(folder + "~$mvkiv_x.cas"));
    EXPECT_TRUE(FileExists(folder + "lecture.kiv"));
}

TEST(WorkingFiles, CarryOverMovesEverythingOrNothing)
{
    TempDir a, b;
    const std::string from = a.path() + "/", to = b.path() + "/";
    for (int n : {1, 2, 3})
        fixture::write(WorkingFiles::SectionFile(from, n), "section " + std::to_string(n));
    fixture::write(WorkingFiles::Footer(from), "footer");
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(from));
    fixture::write(parts[2], "notes");
    // A move, not a copy: each section must be readable in the new folder and gone from the old
    // one.
    ASSERT_TRUE(WorkingFiles::CarryOver(from, to));
    for (int n : {1, 2, 3}) {
        EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(to, n)), "section " + std::to_string(n));
        EXPECT_FALSE(FileExists(WorkingFiles::SectionFile(from, n)));
    }
    EXPECT_EQ(fixture::read(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(to))[2]), "notes");

    // A destination that cannot take the files: everything stays in the old folder.
    ASSERT_TRUE(WorkingFiles::CarryOver(to, from));
    // The line above brought the files back, so the old folder is full again. The folder "missing"
    // was never made, and the carry-over has to report failure.
    EXPECT_FALSE(WorkingFiles::CarryOver(from, b.path() + "/missing/"));
    // The contents are compared, not just the presence of the files, so a source emptied by the
    // failed attempt would show.
    for (int n : {1, 2, 3})
        EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(from, n)), "section " + std::to_string(n));
    EXPECT_EQ(fixture::read(WorkingFiles::Footer(from)), "footer");
}

// Walks down the fallbacks of each mode. The current-folder mode takes the document's folder, or
// the custom one if that is read-only; the custom mode takes the custom folder, then the current
// one, then the system one. The Mode in the result names the choice that was really made, which
// may differ from the one asked for.
TEST(WorkingFiles, FolderChoiceAndFallbacks)
{
    TempDir doc, custom, current;
    const std::string sys = "/sys/";
    ScopedFakeDisk disk;
    using WorkingFiles::ChooseFolder;
    auto c = ChooseFolder(WorkingFiles::fmSystemFolder, doc.path(), custom.path(), current.path(), sys);
    EXPECT_EQ(c.Folder, sys);
    c = ChooseFolder(WorkingFiles::fmCurrentFolder, doc.path(), custom.path(), current.path(), sys);
    EXPECT_EQ(c.Folder, doc.path() + "/");
    // A document folder that does not exist gives no change at all, although the custom folder is
    // there to fall back on. Only a folder that exists but is read-only, as in the next case,
    // leads on to the custom one.
    c = ChooseFolder(WorkingFiles::fmCurrentFolder, doc.path() + "/gone", custom.path(), current.path(), sys);
    EXPECT_FALSE(c.Change);
    // The mark stays for the rest of the test, so the document's folder is read-only in all the
    // cases below.
    disk->readOnly.insert(doc.path());
    c = ChooseFolder(WorkingFiles::fmCurrentFolder, doc.path(), custom.path(), current.path(), sys);
    EXPECT_EQ(c.Folder, custom.path() + "/");
    c = ChooseFolder(WorkingFiles::fmCustomFolder, doc.path(), custom.path(), current.path(), sys);
    EXPECT_EQ(c.Folder, custom.path() + "/");
    EXPECT_EQ(c.Mode, WorkingFiles::fmCustomFolder);
    c = ChooseFolder(WorkingFiles::fmCustomFolder, doc.path(), custom.path() + "/gone", current.path(), sys);
    EXPECT_EQ(c.Mode, WorkingFiles::fmCurrentFolder);
    EXPECT_EQ(c.Folder, current.path() + "/");
    c = ChooseFolder(WorkingFiles::fmCustomFolder, doc.path(), custom.path() + "/gone", current.path() + "/gone", sys);
    EXPECT_EQ(c.Mode, WorkingFiles::fmSystemFolder);
    EXPECT_EQ(c.Folder, sys);
}

TEST(DocumentNames, DefaultNameCountsUpAndIsBounded)
{
    const double when = EncodeDate(2026, 12, 10) + EncodeTime(14, 5, 0, 0);
    // The plain name and (2) are both taken, so the search must arrive at (3); there is no (1).
    // The lambda below holds this set by reference, so clearing it later frees the plain name
    // again.
    std::set<std::string> taken{"/d/Untitled 10-12-2026 14-05.kiv", "/d/Untitled 10-12-2026 14-05(2).kiv"};
    auto exists = [&](const std::string &p) { return taken.count(p) > 0; };
    EXPECT_EQ(DocumentNames::DefaultFileName("/d/", when, exists), "/d/Untitled 10-12-2026 14-05(3).kiv");
    taken.clear();
    EXPECT_EQ(DocumentNames::DefaultFileName("/d/", when, exists), "/d/Untitled 10-12-2026 14-05.kiv");
    // Everything taken: the search ends.
    EXPECT_FALSE(DocumentNames::DefaultFileName("/d/", when, [](const std::string &) { return true; }).empty());
}

TEST(DocumentNames, SaveAsProposalAndExtension)
{
    // Only the word "Untitled" gives way to the title, and the date behind it stays. A blank title
    // changes nothing, nor does a name that does not begin with "Untitled".
    EXPECT_EQ(DocumentNames::ProposedSaveName("/d/Untitled 10-12-2026 14-05.kiv", "Physics"), "/d/Physics 10-12-2026 14-05.kiv");
    EXPECT_EQ(DocumentNames::ProposedSaveName("/d/Untitled 10-12-2026 14-05.kiv", "   "), "/d/Untitled 10-12-2026 14-05.kiv");
    EXPECT_EQ(DocumentNames::ProposedSaveName("/d/mine.kiv", "Physics"), "/d/mine.kiv");
    // A slash in the title becomes a space; left in, it would turn "A" into a folder.
    EXPECT_EQ(DocumentNames::ProposedSaveName("/d/Untitled.kiv", "A/B"), "/d/A B.kiv");
    EXPECT_EQ(DocumentNames::WithKivExtension("/d/notes.txt"), "/d/notes.kiv");
    // The dot belongs to the folder, not to the file name. Cutting at the last dot of the whole
    // path would give "/d.kiv".
    EXPECT_EQ(DocumentNames::WithKivExtension("/d.x/notes"), "/d.x/notes.kiv");
    EXPECT_TRUE(DocumentNames::HasKivExtension("/d/LECTURE.KIV"));
    EXPECT_FALSE(DocumentNames::HasKivExtension("/d/lecture.txt"));
}

// A recovered lecture file is always "<name> (recovered).kiv": a name the lock note gives that
// would make a hidden file or one without its extension gives way to the plain fallback.
TEST(DocumentNames, ARecoveredNameIsAlwaysAPlainKivName)
{
    const std::string fallback = "/docs/Untitled 10-12-2026 14-05.kiv";
    // A leading dot alone is not refused: ".hidden.kiv" is kept, while names with nothing but dots
    // before the extension fall back. The last two strings carry a zero byte and need their
    // lengths, 15 and 16, or they would end at that byte and test a different name.
    const std::pair<std::string, std::string> cases[] = {
        {"/d/Physics.kiv", "/d/Physics.kiv"},
        {"/d/notes", "/d/notes.kiv"},
        {"/d/.hidden.kiv", "/d/.hidden.kiv"},
        {"", fallback},
        {"/d/", fallback},
        {"/d/.", fallback},
        {"/d/..", fallback},
        {"/d/.kiv", fallback},
        {"/d/..kiv", fallback},
        {std::string("/d/Phys\0ics.kiv", 15), fallback},
        {std::string("/d\0x/Physics.kiv", 16), fallback},
    };
    for (const auto &[document, expected] : cases)
        EXPECT_EQ(DocumentNames::RecoverableName(document, fallback), expected) << document;

    std::set<std::string> taken;
    auto exists = [&](const std::string &p) { return taken.count(p) > 0; };
    EXPECT_EQ(DocumentNames::RecoveredName("/d/Physics.kiv", exists), "/d/Physics (recovered).kiv");
    // Numbering starts at 2 inside the same brackets, so with the plain form and 2 taken the next
    // is "(recovered 3)".
    taken = {"/d/Physics (recovered).kiv", "/d/Physics (recovered 2).kiv"};
    EXPECT_EQ(DocumentNames::RecoveredName("/d/Physics.kiv", exists), "/d/Physics (recovered 3).kiv");
    EXPECT_FALSE(DocumentNames::RecoveredName("/d/Physics.kiv", [](const std::string &) { return true; }).empty());
}

TEST(RecentFiles, AddKeepsExistingFilesMostRecentFirst)
{
    std::map<std::string, std::string> settings;
    // "two" and "four" are left out, so they count as deleted files and have to drop out of the
    // list.
    std::set<std::string> files{"new", "one", "three", "five"};
    RecentFiles recent([&](const std::string &k) { return settings[k]; },
                       [&](const std::string &k, const std::string &v) { settings[k] = v; },
                       [&](const std::string &p) { return files.count(p) > 0; });
    // The slots are filled after the object is made, so Add has to read them from the settings
    // when it is called.
    settings = {{"RecentKIVFile1", "one"}, {"RecentKIVFile2", "two"}, {"RecentKIVFile3", "three"},
                {"RecentKIVFile4", "four"}, {"RecentKIVFile5", "five"}};
    recent.Add("new");
    EXPECT_EQ(settings["CurrentKIVFile"], "new");
    EXPECT_EQ(settings["RecentKIVFile1"], "new");
    EXPECT_EQ(settings["RecentKIVFile2"], "one");
    EXPECT_EQ(settings["RecentKIVFile3"], "three");
    EXPECT_EQ(settings["RecentKIVFile4"], "five");
    // Four names are left for five slots. The last must be cleared, or the old "five" would stand
    // there a second time.
    EXPECT_EQ(settings["RecentKIVFile5"], "");

    // Already first: nothing changes, even with a gone entry.
    files.erase("five");
    recent.Add("new");
    EXPECT_EQ(settings["RecentKIVFile4"], "five");
    // A never saved document is not added but the list is compacted; a moved-up entry is not doubled.
    recent.Add("unsaved");
    EXPECT_EQ(settings["CurrentKIVFile"], "unsaved");
    EXPECT_EQ(settings["RecentKIVFile1"], "new");
    EXPECT_EQ(settings["RecentKIVFile4"], "");
    recent.Add("three");
    EXPECT_EQ(settings["RecentKIVFile1"], "three");
    EXPECT_EQ(settings["RecentKIVFile2"], "new");
    EXPECT_EQ(settings["RecentKIVFile3"], "one");
    EXPECT_EQ(settings["RecentKIVFile4"], "");
    EXPECT_EQ(recent.ExistingEntries(), (std::vector<std::string>{"three", "new", "one"}));
    // In menu text a single & marks the shortcut key, here the digit, so an & in the path is
    // doubled to show as itself.
    EXPECT_EQ(RecentFiles::Caption(2, "/a&b.kiv"), "&2 /a&&b.kiv");
}

TEST(DocumentMath, SecondsAndBytes)
{
    const int32_t bps = DocumentMath::OneSecondBytes(44100, 2, 16);
    // 44100 samples × 2 channels × 2 bytes = 176400.
    EXPECT_EQ(bps, 176400);
    EXPECT_EQ(DocumentMath::OneSecondBytes(11025, 1, 8), 11025);
    EXPECT_EQ(DocumentMath::PcmSeconds(1764000, bps), 10);
    // One byte short of a second counts as 0: seconds are whole and rounded down. A rate of zero,
    // next, also gives 0 instead of a division by zero.
    EXPECT_EQ(DocumentMath::PcmSeconds(176399, bps), 0);
    EXPECT_EQ(DocumentMath::PcmSeconds(100, 0), 0);
    const double raw = 480000.0 / 60.0;
    EXPECT_DOUBLE_EQ(DocumentMath::VorbisRawBytesToSeconds(240000, raw), 30.0);
    EXPECT_DOUBLE_EQ(DocumentMath::VorbisRawBytesToSeconds(240000, 0), 0.0);
    // Two seconds of PCM, 352800 bytes, at 8000 raw bytes a second make 16000.
    EXPECT_EQ(DocumentMath::PcmBytesToVorbisRawBytes(176400 * 2, bps, raw), 16000);
    EXPECT_EQ(DocumentMath::RecQualityOf(44100), "3");
    EXPECT_EQ(DocumentMath::RecQualityOf(192000), "7");
    EXPECT_EQ(DocumentMath::RecQualityOf(8000), "");
}

TEST(OggSectionProbe, AMissingSectionFileHasNoLength)
{
    // Starting at -1 shows that the failing call itself sets the length to 0.
    int64_t raw = -1;
    double seconds = -1;
    EXPECT_TRUE(OggSectionProbe::Current().Available());
    EXPECT_FALSE(OggSectionProbe::Current().Totals("/x.cas", raw, seconds));
    EXPECT_EQ(raw, 0);
}

TEST(SectionExport, LiveSectionsBecomeWavFilesAndAFailureLeavesNoHalfFile)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string samples = fixture::audio(3000);
    // The deleted entry covers the first 1000 bytes. It gets no file and does not shift the
    // numbering: Section_1.wav holds bytes 1000 to 2000.
    const std::string cassette = samples + fixture::header(fixture::pcmWord()) + fixture::entry(DELETED_SECTION, 0, 1000) +
                                 fixture::entry(1, 1000, 2000) + fixture::entry(2, 2000, 3000);
    fixture::write(WorkingFiles::Cassette(folder), cassette);
    // The expected 44-byte WAV header, built by hand. Two 16-bit fields are packed into one
    // little-endian word: 1 | 2 << 16 is PCM with two channels, 4 | 16 << 16 is four bytes per
    // frame at 16 bits. The RIFF size is 36 + size because it leaves out its own first 8 bytes.
    auto header = [](uint32_t size) {
        std::string h = "RIFF";
        fixture::le32(h, 36 + size);
        h += "WAVEfmt ";
        fixture::le32(h, 16);
        fixture::le32(h, 1u | 2u << 16);
        fixture::le32(h, 44100);
        fixture::le32(h, 176400);
        fixture::le32(h, 4u | 16u << 16);
        h += "data";
        fixture::le32(h, size);
        return h;
    };
    bool complete = false;
    const auto files = ExportPcmSectionsAsWav(WorkingFiles::Cassette(folder), folder, complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(files, (std::vector<std::string>{folder + "Section_1.wav", folder + "Section_2.wav"}));
    EXPECT_EQ(fixture::read(files[0]), header(1000) + samples.substr(1000, 1000));
    EXPECT_EQ(fixture::read(files[1]), header(1000) + samples.substr(2000, 1000));

    // The disk runs full during the second file: it is removed, the first stays, the cassette too.
    DeleteFile(files[0]);
    DeleteFile(files[1]);
    // The first file takes 44 + 1000 = 1044 bytes. The 500 left cannot hold the second, however
    // its writes are divided.
    int64_t budget = 1044 + 500;
    DocumentIO::SetWriteGate([&](int64_t count) {
        if (count > budget)
            return false;
        budget -= count;
        return true;
    });
    const auto partial = ExportPcmSectionsAsWav(WorkingFiles::Cassette(folder), folder, complete);
    // The gate refers to the local budget and would outlive it, so it is taken off before the test
    // ends.
    DocumentIO::SetWriteGate(nullptr);
    EXPECT_FALSE(complete);
    EXPECT_EQ(partial, (std::vector<std::string>{folder + "Section_1.wav"}));
    EXPECT_FALSE(FileExists(folder + "Section_2.wav"));
    EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder)), cassette);
}

TEST(WorkingFolder, TheSystemChoiceIsAPrivateFolderOfThisUser)
{
    TempDir cache;
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(cache.path()));
    const std::string folder = WorkingFiles::SystemTempFolder();
    EXPECT_EQ(folder, cache.path() + "/Quorvel/");
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link to a private folder elsewhere would not
    // pass for one.
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    // Opened to others (or made by someone else first): not used; a private one of this run is.
    ::chmod(folder.c_str(), 0777);
    // The same call now has to give up the cache folder for one under the temporary path, again
    // with mode 0700.
    const std::string other = WorkingFiles::SystemTempFolder();
    EXPECT_NE(other, folder);
    ASSERT_FALSE(other.empty());
    ASSERT_EQ(::lstat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(other.find(QDir::tempPath().toStdString()), std::string::npos);
    qputenv("XDG_CACHE_HOME", saved);
}
