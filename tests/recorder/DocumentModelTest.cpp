// Working-file names and folders, document names, recent files and position arithmetic.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/FakeDisk.h"
#include "fakes/TempDir.h"
#include "recorder/DocumentAudio.h"
#include "recorder/DocumentNames.h"
#include "recorder/RecentFiles.h"
#include "recorder/WorkingFiles.h"

TEST(WorkingFiles, NamesInTheFolder)
{
    EXPECT_EQ(WorkingFiles::Cassette("/w/"), "/w/~$mvkiv.cas");
    EXPECT_EQ(WorkingFiles::Footer("/w/"), "/w/~$mvkiv.xf");
    EXPECT_EQ(WorkingFiles::SectionFile("/w/", 12), "/w/~$mvkiv_12.cas");
    const auto parts = WorkingFiles::NotesPartFiles("/w/~$mvkiv.rtf");
    EXPECT_EQ(parts[0], "/w/~$mvkiv_Strings_0.rtf");
    EXPECT_EQ(parts[1], "/w/~$mvkiv_Digest_0.rtf");
    EXPECT_EQ(parts[2], "/w/~$mvkiv_Notes_0.rtf");
}

TEST(WorkingFiles, DeleteAllRemovesEverySectionFileEvenWithGaps)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    for (int n : {1, 2, 5, 10})
        fixture::write(WorkingFiles::SectionFile(folder, n), "s");
    fixture::write(WorkingFiles::Footer(folder), "f");
    fixture::write(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder))[0], "t");
    fixture::write(folder + "~$mvkiv_x.cas", "not ours");
    fixture::write(folder + "lecture.kiv", "user file");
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
    ASSERT_TRUE(WorkingFiles::CarryOver(from, to));
    for (int n : {1, 2, 3}) {
        EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(to, n)), "section " + std::to_string(n));
        EXPECT_FALSE(FileExists(WorkingFiles::SectionFile(from, n)));
    }
    EXPECT_EQ(fixture::read(WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(to))[2]), "notes");

    // A destination that cannot take the files: everything stays in the old folder.
    ASSERT_TRUE(WorkingFiles::CarryOver(to, from));
    EXPECT_FALSE(WorkingFiles::CarryOver(from, b.path() + "/missing/"));
    for (int n : {1, 2, 3})
        EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(from, n)), "section " + std::to_string(n));
    EXPECT_EQ(fixture::read(WorkingFiles::Footer(from)), "footer");
}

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
    c = ChooseFolder(WorkingFiles::fmCurrentFolder, doc.path() + "/gone", custom.path(), current.path(), sys);
    EXPECT_FALSE(c.Change);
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
    EXPECT_EQ(DocumentNames::ProposedSaveName("/d/Untitled 10-12-2026 14-05.kiv", "Physics"), "/d/Physics 10-12-2026 14-05.kiv");
    EXPECT_EQ(DocumentNames::ProposedSaveName("/d/Untitled 10-12-2026 14-05.kiv", "   "), "/d/Untitled 10-12-2026 14-05.kiv");
    EXPECT_EQ(DocumentNames::ProposedSaveName("/d/mine.kiv", "Physics"), "/d/mine.kiv");
    EXPECT_EQ(DocumentNames::ProposedSaveName("/d/Untitled.kiv", "A/B"), "/d/A B.kiv");
    EXPECT_EQ(DocumentNames::WithKivExtension("/d/notes.txt"), "/d/notes.kiv");
    EXPECT_EQ(DocumentNames::WithKivExtension("/d.x/notes"), "/d.x/notes.kiv");
    EXPECT_TRUE(DocumentNames::HasKivExtension("/d/LECTURE.KIV"));
    EXPECT_FALSE(DocumentNames::HasKivExtension("/d/lecture.txt"));
}

TEST(RecentFiles, AddKeepsExistingFilesMostRecentFirst)
{
    std::map<std::string, std::string> settings;
    std::set<std::string> files{"new", "one", "three", "five"};
    RecentFiles recent([&](const std::string &k) { return settings[k]; },
                       [&](const std::string &k, const std::string &v) { settings[k] = v; },
                       [&](const std::string &p) { return files.count(p) > 0; });
    settings = {{"RecentKIVFile1", "one"}, {"RecentKIVFile2", "two"}, {"RecentKIVFile3", "three"},
                {"RecentKIVFile4", "four"}, {"RecentKIVFile5", "five"}};
    recent.Add("new");
    EXPECT_EQ(settings["CurrentKIVFile"], "new");
    EXPECT_EQ(settings["RecentKIVFile1"], "new");
    EXPECT_EQ(settings["RecentKIVFile2"], "one");
    EXPECT_EQ(settings["RecentKIVFile3"], "three");
    EXPECT_EQ(settings["RecentKIVFile4"], "five");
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
    EXPECT_EQ(RecentFiles::Caption(2, "/a&b.kiv"), "&2 /a&&b.kiv");
}

TEST(DocumentMath, SecondsAndBytes)
{
    const int32_t bps = DocumentMath::OneSecondBytes(44100, 2, 16);
    EXPECT_EQ(bps, 176400);
    EXPECT_EQ(DocumentMath::OneSecondBytes(11025, 1, 8), 11025);
    EXPECT_EQ(DocumentMath::PcmSeconds(1764000, bps), 10);
    EXPECT_EQ(DocumentMath::PcmSeconds(176399, bps), 0);
    EXPECT_EQ(DocumentMath::PcmSeconds(100, 0), 0);
    const double raw = 480000.0 / 60.0;
    EXPECT_DOUBLE_EQ(DocumentMath::VorbisRawBytesToSeconds(240000, raw), 30.0);
    EXPECT_DOUBLE_EQ(DocumentMath::VorbisRawBytesToSeconds(240000, 0), 0.0);
    EXPECT_EQ(DocumentMath::PcmBytesToVorbisRawBytes(176400 * 2, bps, raw), 16000);
    EXPECT_EQ(DocumentMath::RecQualityOf(44100), "3");
    EXPECT_EQ(DocumentMath::RecQualityOf(192000), "7");
    EXPECT_EQ(DocumentMath::RecQualityOf(8000), "");
}

TEST(OggSectionProbe, ReportsNotAvailableUntilTheComponentArrives)
{
    int64_t raw = -1;
    double seconds = -1;
    EXPECT_FALSE(OggSectionProbe::Current().Available());
    EXPECT_FALSE(OggSectionProbe::Current().Totals("/x.cas", raw, seconds));
    EXPECT_EQ(raw, 0);
}
