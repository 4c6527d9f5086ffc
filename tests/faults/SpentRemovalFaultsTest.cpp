// Working files whose work is kept elsewhere are removed all together or not at all: a folder
// that cannot be listed when they go has its section files looked up by number, so that none of
// them stays behind as part of a document the next start would file as a recovered copy.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "FileFaults.h"
#include "InjectedFault.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"
#include "recorder/WorkingFilesSpent.h"
#include "../recorder/DocumentFixtures.h"

TEST(SpentRemovalFaults, AFolderThatCannotBeListedLosesEverySpentFileSectionsIncluded)
{
    TempDir work;
    const std::string folder = work.path() + "/";
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    const std::vector<std::string> files = {WorkingFiles::Footer(folder), WorkingFiles::SectionFile(folder, 1),
                                            WorkingFiles::SectionFile(folder, 2), parts[0], parts[2]};
    const auto writeAll = [&] {
        fixture::write(files[0], fixture::header(MakeOggFormatWord(3, 22050)) + fixture::entry(1, 0, 4) + fixture::entry(2, 4, 8));
        fixture::write(files[1], "OggS");
        fixture::write(files[2], "OggS");
        fixture::write(files[3], "Physics\r\n36526\r\nWaves\r\nDr. Lee\r\n");
        fixture::write(files[4], "{\\rtf1 notes}");
    };
    // The listing of the folder: the first call made on the folder itself.
    writeAll();
    size_t listing = 0;
    {
        InjectedFault count(work.path(), "count", 0);
        ASSERT_TRUE(WorkingFiles::RemoveSpent(folder, {}));
        const auto calls = FileFaults::Counted();
        for (size_t i = 0; i < calls.size() && listing == 0; ++i) {
            const std::string &path = calls[i].path;
            if (std::strcmp(calls[i].kind, "open") == 0 && (path == work.path() || path == folder || path == folder + "."))
                listing = i + 1;
        }
    }
    ASSERT_GT(listing, 0u) << "the removal lists the folder";

    writeAll();
    std::string failure;
    {
        InjectedFault fault(work.path(), "eio", listing);
        EXPECT_TRUE(WorkingFiles::RemoveSpent(folder, {}, &failure)) << failure;
        EXPECT_TRUE(FileFaults::Injected());
    }
    for (const std::string &file : files)
        EXPECT_FALSE(FileExists(file)) << file << " goes with the others";
    EXPECT_FALSE(FileExists(folder + WorkingFiles::SpentName));
}

// Section files under the names a change of them gives them meanwhile (renumbered, deleted) are
// spent files too: whichever listing of the folder fails, they go with the others, and none
// stays behind while the removal counts as done.
TEST(SpentRemovalFaults, SectionFilesUnderTheirChangingNamesGoWhicheverListingFails)
{
    TempDir work;
    const std::string folder = work.path() + "/";
    const std::vector<std::string> files = {WorkingFiles::Footer(folder), WorkingFiles::SectionFile(folder, 1),
                                            folder + WorkingFiles::RenumberedSectionName(2),
                                            folder + WorkingFiles::DeletedSectionName(3)};
    const auto writeAll = [&] {
        fixture::write(files[0], fixture::header(MakeOggFormatWord(3, 22050)) + fixture::entry(1, 0, 4));
        for (size_t i = 1; i < files.size(); ++i)
            fixture::write(files[i], "OggS");
    };
    // The listings of the folder: the calls that open the folder itself before anything goes.
    writeAll();
    std::vector<size_t> listings;
    {
        InjectedFault count(work.path(), "count", 0);
        ASSERT_TRUE(WorkingFiles::RemoveSpent(folder, {}));
        const auto calls = FileFaults::Counted();
        for (size_t i = 0; i < calls.size() && listings.size() < 2; ++i) {
            const std::string &path = calls[i].path;
            if (std::strcmp(calls[i].kind, "open") == 0 && (path == work.path() || path == folder || path == folder + "."))
                listings.push_back(i + 1);
        }
    }
    ASSERT_EQ(listings.size(), 2u) << "the removal lists the folder for section files under both kinds of name";

    const struct {
        const char *name;
        size_t listing;
    } cases[] = {{"the listing of section files fails", listings[0]},
                 {"the listing of changing names fails", listings[1]}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll();
        std::string failure;
        {
            InjectedFault fault(work.path(), "eio", c.listing);
            EXPECT_TRUE(WorkingFiles::RemoveSpent(folder, {}, &failure)) << failure;
            EXPECT_TRUE(FileFaults::Injected());
        }
        for (const std::string &file : files)
            EXPECT_FALSE(FileExists(file)) << file << " goes with the others";
        EXPECT_FALSE(FileExists(folder + WorkingFiles::SpentName));
    }
}
