// A save whose new file cannot be given the document's mode: the previous file stays as it was,
// with its own mode, and the error names the document and the system's reason.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FileFaults.h"
#include "../recorder/DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/LectureContainer.h"
#include "recorder/WorkingFiles.h"

namespace {

void setFault(const std::string &folders, const char *mode, size_t at)
{
    ::setenv("QUORVEL_FAULT_DIRS", folders.c_str(), 1);
    ::setenv("QUORVEL_FAULT_MODE", mode, 1);
    ::setenv("QUORVEL_FAULT_AT", std::to_string(at).c_str(), 1);
}

void clearFault()
{
    FileFaults::Disarm();
    for (const char *name : {"QUORVEL_FAULT_DIRS", "QUORVEL_FAULT_MODE", "QUORVEL_FAULT_AT"})
        ::unsetenv(name);
}

} // namespace

TEST(SaveRightsFaults, AModeThatCannotBeGivenKeepsThePreviousFileAndSaysWhy)
{
    struct Case {
        const char *what;
        const char *mode;
        int error;
        mode_t documentMode; // 0: no document there yet
    } cases[] = {
        {"a document of mode 0644, EIO", "eio", EIO, 0644},
        {"a document of mode 0644, ENOSPC", "enospc", ENOSPC, 0644},
        {"a new document, EIO", "eio", EIO, 0},
    };
    const mode_t mask = ::umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work, docs;
        const std::string folder = work.path() + "/";
        TContainerSource source;
        source.Cassette = WorkingFiles::Cassette(folder);
        source.FormatWord = fixture::pcmWord();
        fixture::write(source.Cassette, fixture::audio(3000) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 3000));
        source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        fixture::write(source.TextParts[2], "{\\rtf1 notes}");
        const std::string target = docs.file("Physics.kiv");
        const auto save = [&] {
            if (c.documentMode) {
                fixture::write(target, "the previous lecture file");
                ::chmod(target.c_str(), c.documentMode);
            } else {
                ::unlink(target.c_str());
            }
            std::string error;
            const int result = LectureContainer::Write(source, target, smFull, nullptr, &error);
            clearFault();
            return std::make_pair(result, error);
        };
        // The place of the mode's call among the save's calls on both folders, counted on a save
        // like the one that fails (the first save of a folder opens it once more).
        ASSERT_EQ(save().first, wrCopied);
        setFault(work.path() + ":" + docs.path(), "count", 0);
        FileFaults::Arm();
        ASSERT_EQ(save().first, wrCopied);
        size_t at = 0;
        const auto counted = FileFaults::Counted();
        for (size_t i = 0; i < counted.size(); ++i)
            if (std::strcmp(counted[i].kind, "chmod") == 0)
                at = i + 1; // the last: the file written takes the document's mode
        ASSERT_NE(at, 0u) << "the save gives its file a mode";

        setFault(work.path() + ":" + docs.path(), c.mode, at);
        FileFaults::Arm();
        const auto [result, error] = save();
        EXPECT_EQ(result, wrFailed);
        if (c.documentMode) {
            EXPECT_EQ(fixture::read(target), "the previous lecture file");
            struct stat st {};
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.documentMode);
        } else {
            EXPECT_FALSE(FileExists(target));
        }
        EXPECT_NE(error.find(target), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(c.error)), std::string::npos) << error;
    }
    ::umask(mask);
}
