// What a box says when a file operation of a save or a cut fails: the file and the system's own
// reason ("Input/output error", "No space left on device"), never a bare "Stream write error",
// and never too little free space when the disk refused for another reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DocumentFixtures.h"
#include "DocumentIOFakes.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggTestSupport.h"
#include "fakes/TempDir.h"
#include "platform/OwnFiles.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/LectureContainer.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

// The one operation that fails, and with which errno; the name (when the operation goes by
// name) must end so for it to fail.
struct Planted {
    OwnFiles::TOperation operation = OwnFiles::TOperation::Open;
    int error = 0;
    std::string nameEnd;
};
Planted &planted()
{
    static Planted p;
    return p;
}
int failPlanted(OwnFiles::TOperation operation, int, const std::string &name)
{
    const Planted &p = planted();
    if (operation != p.operation)
        return 0;
    if (!p.nameEnd.empty() && (name.size() < p.nameEnd.size() || name.compare(name.size() - p.nameEnd.size(), p.nameEnd.size(), p.nameEnd) != 0))
        return 0;
    return p.error;
}
struct PlantedFailure {
    PlantedFailure(OwnFiles::TOperation operation, int error, std::string nameEnd)
    {
        planted() = {operation, error, std::move(nameEnd)};
        OwnFiles::SetOperationHook(failPlanted);
    }
    ~PlantedFailure() { OwnFiles::SetOperationHook(nullptr); }
};

// A working folder with a PCM document of two sections and its three text parts.
struct Document {
    TempDir work, docs;
    std::string folder = work.path() + "/";
    std::string cassette = WorkingFiles::Cassette(folder);
    Document()
    {
        fixture::write(cassette, fixture::audio(8000) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000) +
                                     fixture::entry(2, 4000, 8000));
        for (const std::string &part : WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder)))
            fixture::write(part, "{\\rtf1 part}");
    }
    std::string Save()
    {
        TContainerSource source;
        source.Cassette = cassette;
        source.FormatWord = fixture::pcmWord();
        source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
        std::string error;
        EXPECT_EQ(LectureContainer::Write(source, docs.file("Lecture.kiv"), smFull, nullptr, &error), wrFailed);
        return error;
    }
    std::string Cut()
    {
        AudioEditPcmCut cut(folder, cassette);
        EXPECT_NE(cut.Cut(1000, 3000, nullptr), TEditResult::Done);
        return cut.Error();
    }
};

} // namespace

TEST(FailureReason, TheBoxNamesTheFileAndTheSystemsReason)
{
    using Op = OwnFiles::TOperation;
    const std::string noRoom = "There is not enough free disk space";
    struct Case {
        const char *what;
        Op operation;
        int error;
        const char *nameEnd;        // of the file whose operation fails ("" for any)
        bool cut;                   // a cut, else a save
        const char *file;           // what the text must name
        bool toldAsNoRoom;          // the text speaks of too little free space
    };
    const std::vector<Case> cases = {
        {"a save whose write fails", Op::Write, EIO, "", false, "Lecture.kiv", false},
        {"a save on a full disk", Op::Write, ENOSPC, "", false, "Lecture.kiv", false},
        {"a save whose sync fails", Op::Sync, EIO, "", false, "Lecture.kiv", false},
        {"a save whose rename fails", Op::Rename, EIO, "", false, "Lecture.kiv", false},
        {"a save whose temporary file cannot be created", Op::Open, EIO, ".tmp", false, ".tmp", false},
        {"a cut whose undo copy cannot be created", Op::Open, EIO, ".unp.new", true, ".unp.new", false},
        {"a cut whose undo copy finds the disk full", Op::Write, ENOSPC, "", true, ".unp.new", true},
        {"a cut whose undo copy cannot be synced", Op::Sync, EIO, "", true, ".unp.new", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Document doc;
        std::string text;
        {
            PlantedFailure failure(c.operation, c.error, c.nameEnd);
            text = c.cut ? doc.Cut() : doc.Save();
        }
        EXPECT_NE(text.find(std::strerror(c.error)), std::string::npos) << text;
        EXPECT_NE(text.find(c.file), std::string::npos) << text;
        EXPECT_EQ(text.find(noRoom) != std::string::npos, c.toldAsNoRoom) << text;
    }
}

// A cut whose journal the disk refuses says so with the journal's name and the system's reason.
TEST(FailureReason, ACutWhoseJournalFindsTheDiskFullSaysWhy)
{
    Document doc;
    std::string text;
    {
        ScopedWriteGate gate(2000); // the removed bytes are kept, the journal is refused
        text = doc.Cut();
    }
    EXPECT_NE(text.find("There is not enough free disk space"), std::string::npos) << text;
    EXPECT_NE(text.find(WorkingFiles::EditJournalName), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(ENOSPC)), std::string::npos) << text;
}

// A directory that cannot be read is not a missing one: the read's failure is raised with the
// file and the reason, where a search that found nothing would take the file for damaged.
TEST(FailureReason, ADirectoryThatCannotBeReadIsNoMissingDirectory)
{
    TempDir dir;
    const std::string file = dir.file("~$mvkiv.cas");
    fixture::write(file, fixture::audio(100) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 100));
    struct FailingStream : TFileStream {
        using TFileStream::TFileStream;
        int64_t Read(void *, int64_t) override
        {
            errno = EIO;
            return -1;
        }
    } stream(file, fmOpenRead);
    try {
        const int64_t found = FindDirectoryMagic(stream, stream.GetSize());
        ADD_FAILURE() << "the failed read was taken for a search that found " << found;
    } catch (const EReadError &e) {
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Input/output error"), std::string::npos) << e.what();
    }
}

namespace {

// The folder whose cut result cannot be opened again once the cut has written it, and with which
// errno: the file the cut reads back before it takes the section's place.
std::string &resultFolder()
{
    static std::string folder;
    return folder;
}
int &resultError()
{
    static int error = 0;
    return error;
}
int failReopenedResult(OwnFiles::TOperation operation, int, const std::string &name)
{
    const std::string result = "~$mvkiv.ct3";
    if (operation != OwnFiles::TOperation::Open || name.size() < result.size() ||
        name.compare(name.size() - result.size(), result.size(), result) != 0)
        return 0;
    return FileSizeOf(resultFolder() + result) > 0 ? resultError() : 0;
}

} // namespace

// A compressed section's cut whose result cannot be read back says which file and why, and the
// section stays as it was.
TEST(FailureReason, ACompressedCutWhoseResultCannotBeReadBackSaysWhich)
{
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(std::strerror(error));
        TempDir work;
        const std::string folder = work.path() + "/";
        const std::string section = WorkingFiles::SectionFile(folder, 1);
        const uint32_t word = MakeOggFormatWord(3, 22050);
        const oggtest::PcmFormat f{22050, 2, 16};
        oggtest::EncodeFile(section, oggtest::Generate(oggtest::Signal::Noise, f, 6.0), f);
        const std::string original = fixture::read(section);
        WriteFooterFileEntry(WorkingFiles::Footer(folder), 1, 0, static_cast<int64_t>(original.size()), word, "1%a");
        AudioEditOggCut cut(folder, WorkingFiles::Footer(folder), 1, word);
        TMvOggVorbis cutter;
        resultFolder() = folder;
        resultError() = error;
        OwnFiles::SetOperationHook(failReopenedResult);
        const TEditResult result = cut.Cut(2.0, 3.0, cutter); // out of the middle: the one-pass cut
        OwnFiles::SetOperationHook(nullptr);
        EXPECT_EQ(result, TEditResult::Failed);
        EXPECT_NE(cut.Error().find("~$mvkiv.ct3"), std::string::npos) << cut.Error();
        EXPECT_NE(cut.Error().find(std::strerror(error)), std::string::npos) << cut.Error();
        EXPECT_EQ(fixture::read(section), original);
    }
}
