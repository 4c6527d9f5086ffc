// An operation the disk's free space stops before it begins says where and why: the folder, and
// the system's words for a disk without room, whether the disk answered nothing free or too little.
#include <gtest/gtest.h>

#include "DocumentFixtures.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggTestSupport.h"
#include "fakes/FakeDisk.h"
#include "fakes/TempDir.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/LectureContainer.h"
#include "recorder/PcmCassette.h"
#include "recorder/RearrangeModel.h"
#include "recorder/RearrangeSave.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t Rate = 22050;
// Shared by the footer, the save and the cut, so that all of them agree with the rate the section
// files are encoded at.
const uint32_t OggWord = MakeOggFormatWord(3, Rate);

// A working folder holding a PCM cassette of two sections.
struct PcmFolder {
    // Has to stay the first member: folder and cassette are initialised from it, and members are
    // initialised in the order of their declaration.
    TempDir dir;
    std::string folder = dir.path() + "/";
    std::string cassette = WorkingFiles::Cassette(folder);
    PcmFolder()
    {
        // The sections split 40000 bytes of audio into 0 to 20000 and 20000 to 40000, and the
        // directory follows behind the audio.
        fixture::write(cassette, fixture::audio(40000) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 20000) +
                                     fixture::entry(2, 20000, 40000));
    }
    RearrangeModel model() const
    {
        const auto d = PcmCassette::ReadDirectory(cassette);
        // An ASSERT cannot be used here, since it returns without a value and this function has to
        // return a model.
        EXPECT_TRUE(d.has_value());
        return RearrangeModel::FromPcmDirectory(d->Directory, 1000, d->Offset);
    }
};

// A working folder of a compressed document with two sections of two seconds each.
struct OggFolder {
    TempDir dir;
    std::string folder = dir.path() + "/";
    std::string footer = WorkingFiles::Footer(folder);
    // Encodes real Ogg Vorbis files, so the operations get genuine section files to work on.
    OggFolder()
    {
        const oggtest::PcmFormat f{Rate, 1, 16};
        std::string directory = fixture::header(OggWord);
        for (int n = 1; n <= 2; ++n) {
            const std::string file = WorkingFiles::SectionFile(folder, n);
            oggtest::EncodeFile(file, oggtest::Generate(oggtest::Signal::Noise, f, 2.0), f);
            // The size is known only after encoding. Each entry starts at 0 because a compressed
            // section is counted from its own file.
            directory += fixture::entry(n, 0, static_cast<uint32_t>(FileSizeOf(file)));
        }
        fixture::write(footer, directory);
    }
    // Describes the document for LectureContainer::Write, with the section files listed in the
    // order of their numbers.
    TContainerSource source() const
    {
        TContainerSource s;
        s.Ogg = true;
        s.FormatWord = OggWord;
        s.Footer = footer;
        for (int n = 1; n <= 2; ++n)
            s.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
        return s;
    }
    // Reads the footer back from disk and builds the model from it and the section files in the
    // folder.
    RearrangeModel model() const
    {
        SectionDirectory d;
        EXPECT_TRUE(SectionFiles::ReadFooter(footer, d));
        return RearrangeModel::FromOggList(SectionFiles::SectionList(folder, d));
    }
};

} // namespace

TEST(NoRoomReason, AnOperationStoppedForWantOfRoomNamesTheFolderAndTheSystemsWords)
{
    struct Case {
        const char *what;
        // Runs the operation on a disk that answers freeBytes free; returns what it says, and the
        // folder that must be named in folder.
        std::function<std::string(FakeDisk &disk, std::string &folder)> run;
    };
    const std::vector<Case> cases = {
        {"a cut of the cassette",
         [](FakeDisk &, std::string &folder) {
             PcmFolder doc;
             // The path is copied out because doc ends with the lambda, while the text is checked
             // afterwards by the loop.
             folder = doc.folder;
             AudioEditPcmCut cut(doc.folder, doc.cassette);
             // The range 1000 to 9000 lies inside the first section.
             EXPECT_EQ(cut.Cut(1000, 9000, nullptr), TEditResult::NoRoom);
             return cut.Error();
         }},
        {"the undo of a cut of the cassette",
         [](FakeDisk &disk, std::string &folder) {
             PcmFolder doc;
             folder = doc.folder;
             AudioEditPcmCut cut(doc.folder, doc.cassette);
             // The undo can only be tried after a cut that worked. The free space is therefore
             // raised to 2 to the power of 40 for the cut and put back before the undo, which then
             // has to fail for want of room by itself.
             const int64_t free = disk.freeBytes;
             disk.freeBytes = int64_t(1) << 40;
             EXPECT_EQ(cut.Cut(1000, 9000, nullptr), TEditResult::Done);
             disk.freeBytes = free;
             EXPECT_EQ(cut.Undo(nullptr), TEditResult::NoRoom);
             return cut.Error();
         }},
        {"a cut of a compressed section",
         [](FakeDisk &, std::string &folder) {
             OggFolder doc;
             folder = doc.folder;
             AudioEditOggCut cut(doc.folder, doc.footer, 1, OggWord);
             TMvOggVorbis cutter;
             // Takes half a second out of the first section, which lasts two seconds.
             EXPECT_EQ(cut.Cut(0.5, 1.0, cutter), TEditResult::NoRoom);
             return cut.Error();
         }},
        {"a rearranged cassette",
         [](FakeDisk &, std::string &folder) {
             PcmFolder doc;
             folder = doc.folder;
             auto m = doc.model();
             // Puts the second section before the first, so the save is asked for a different
             // order from the one on disk.
             std::reverse(m.Items.begin(), m.Items.end());
             std::string failure;
             EXPECT_EQ(RearrangeSave::SavePcm(doc.folder, m.Items, nullptr, &failure), RearrangeSave::roLowSpace);
             return failure;
         }},
        {"a rearranged compressed document",
         [](FakeDisk &, std::string &folder) {
             OggFolder doc;
             folder = doc.folder;
             auto m = doc.model();
             std::vector<bool> both {true, true};
             // Merging changes only the model and so succeeds even with nothing free; the shortage
             // is met by the save below.
             EXPECT_EQ(m.Merge(both, "Both", "255%", "65280%", 39146.5), RearrangeModel::rrDone);
             std::string failure;
             EXPECT_EQ(RearrangeSave::SaveOgg(doc.folder, m.Items, nullptr, &failure), RearrangeSave::roLowSpace);
             return failure;
         }},
        {"a save of a compressed document",
         [](FakeDisk &, std::string &folder) {
             OggFolder doc;
             TempDir docs;
             // The folder to be named is the one the lecture file is written to, not the working
             // folder that holds the sections.
             folder = docs.path() + "/";
             std::string error;
             EXPECT_EQ(LectureContainer::Write(doc.source(), docs.file("Lecture.kiv"), smFull, nullptr, &error), wrNoRoom);
             return error;
         }},
        {"the opening of a lecture file",
         [](FakeDisk &, std::string &folder) {
             PcmFolder doc;
             TempDir docs;
             // The other way round from the save: the lecture file lies in docs, but opening it
             // fills the working folder, so that one must be named.
             folder = doc.folder;
             fixture::write(docs.file("Lecture.kiv"), fixture::lecture(fixture::audio(40000) + fixture::header(fixture::pcmWord()) +
                                                                           fixture::entry(1, 0, 40000),
                                                                       "", "", ""));
             std::string error;
             LectureContainer::TReadInfo info;
             EXPECT_EQ(LectureContainer::Read(docs.file("Lecture.kiv"), doc.folder,
                                              WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(doc.folder)), nullptr,
                                              &info, &error),
                       rrNoRoom);
             return error;
         }},
    };
    // Nothing free at all, and some room but too little.
    for (const int64_t freeBytes : {int64_t(0), int64_t(3000)}) {
        // The first value stands for a disk with nothing left; the second leaves 3000 bytes, less
        // than these operations need.
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(freeBytes) + " bytes free");
            // A new fake disk for each case, in place before the operation runs, so no case sees
            // the free space another has set.
            ScopedFakeDisk disk;
            disk->freeBytes = freeBytes;
            std::string folder;
            const std::string text = c.run(*disk.disk, folder);
            // An empty folder would be found in any text, and the next check would then pass
            // without proving anything.
            ASSERT_FALSE(folder.empty());
            EXPECT_NE(text.find(folder), std::string::npos) << text;
            // The expected words are asked of the system instead of being written out, so the
            // check does not depend on their wording.
            EXPECT_NE(text.find(std::strerror(ENOSPC)), std::string::npos) << text;
        }
    }
}
