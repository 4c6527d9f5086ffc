// Imports into an uncompressed document and text exports whose file calls fail one at a time
// (EIO, or a disk that fills up part way): an import leaves the document as it was or, once the
// next start has finished what it left, with the new section whole; an export leaves the target
// as it was or whole; and every failure is told with the system's reason.
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>

#include "FileFaults.h"
#include "InjectedFault.h"
#include "base/SysUtils.h"
#include "conversion/pipelines/ExportLectureText.h"
#include "pipelines/ImportFixture.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/LectureFile.h"

namespace {

using namespace importtest;


const char *ReasonOf(const std::string &mode) { return mode == "eio" ? "Input/output error" : "No space left on device"; }

// Reloads as the window does, and notes how many file calls came before: the import's own.
struct CountingHost : DocumentHost {
    using DocumentHost::DocumentHost;
    void ReloadDocument(int32_t n) override
    {
        callsBefore = static_cast<int>(FileFaults::Counted().size());
        DocumentHost::ReloadDocument(n);
    }
    int callsBefore = 0;
};

// A PCM document of two sections in a working folder of its own, opened.
struct Document {
    TempDir work;
    std::string folder = work.path() + "/";
    LectureDocument doc;
    CountingHost host {doc};
    TMVAConv conv {work.path() + "/conv"};
    ImportController controller {doc, conv, host};
    Document()
    {
        QDir().mkpath(QString::fromStdString(work.path() + "/conv"));
        WritePcmDocument(folder, {1.0, 2.0}, Signal::Sine, {"Intro", "Optics"});
        OpenPcmDocument(doc, folder, 2);
        doc.CurrentKIVFile = "/lectures/physics.kiv";
    }
    std::string Cassette() const { return WorkingFiles::Cassette(folder); }
};

// The cassette as a user sees it: the audio of every section and the directory's entries, with
// the digits of the titles (the time an import was made) left out.
std::string Shape(const std::string &cassette)
{
    int64_t position = 0;
    const std::optional<SectionDirectory> directory = PcmDirectory(cassette, &position);
    if (!directory)
        return "no directory";
    const std::vector<uint8_t> bytes = ReadAll(cassette);
    std::string shape;
    for (const TSectionEntry &entry : directory->Entries) {
        std::string title(entry.Title, SECTION_TITLE_SIZE);
        for (char &c : title)
            c = c >= '0' && c <= '9' ? '#' : c;
        shape += std::to_string(entry.Number) + " " + title + " ";
        if (entry.Start <= entry.End && entry.End <= position)
            shape.append(bytes.begin() + entry.Start, bytes.begin() + entry.End);
        else
            shape += "outside the audio";
    }
    return shape;
}

// What a failed step may leave in the working folder once the next start has finished: nothing
// of the import's own, and no journal.
std::vector<std::string> Leftovers(const std::string &folder)
{
    std::vector<std::string> left;
    for (const auto &[name, bytes] : Snapshot(folder))
        if (name.find("import") != std::string::npos || name == WorkingFiles::EditJournalName)
            left.push_back(name);
    return left;
}

} // namespace

TEST(ImportFaults, AFailedCallLeavesTheDocumentAsItWasOrTheNewSectionWholeAndSaysWhy)
{
    Sources sources;
    for (const char *source : {"tone.wav", "week3.ogg"}) {
        SCOPED_TRACE(source);
        ScopedScriptedDialogs ui;
        std::string before, clean;
        int calls = 0;
        {
            Document d;
            before = Shape(d.Cassette());
            {
                InjectedFault counting(d.folder, "count", 0);
                ASSERT_EQ(d.controller.Import(sources.Path(source)), ImportController::TResult::Imported);
            }
            // The calls of the reload that follows are the window's, not the import's.
            calls = d.host.callsBefore;
            clean = Shape(d.Cassette());
        }
        ASSERT_NE(clean, before);
        std::vector<std::string> kinds;
        for (const FileFaults::Operation &op : FileFaults::Counted())
            kinds.push_back(op.kind);
        for (const std::string mode : {"eio", "short"}) {
            for (int at = 1; at <= calls; ++at) {
                if (!FileFaults::Applies(mode, kinds[static_cast<size_t>(at - 1)]))
                    continue;
                SCOPED_TRACE(mode + " at call " + std::to_string(at) + " (" + kinds[static_cast<size_t>(at - 1)] + ")");
                Document d;
                ui->shown.clear();
                ImportController::TResult result;
                {
                    InjectedFault fault(d.folder, mode.c_str(), at);
                    result = d.controller.Import(sources.Path(source));
                }
                EXPECT_FALSE(d.doc.FBusy);
                if (result != ImportController::TResult::Imported) {
                    bool told = false;
                    for (const MessageRequest &box : ui->shown)
                        told = told || box.text.contains(QString::fromLatin1(ReasonOf(mode)));
                    EXPECT_TRUE(told) << "a box says why: " << (ui->shown.empty() ? std::string("no box") : ui->shown.back().text.toStdString());
                }
                // The next start finishes what the import left under its journal.
                AudioEditPcmCut::FinishInterrupted(d.folder, d.Cassette());
                const std::string after = Shape(d.Cassette());
                EXPECT_TRUE(after == before || after == clean) << "the cassette is neither as before nor as the import leaves it";
                if (result == ImportController::TResult::Imported) {
                    EXPECT_EQ(after, clean) << "an import said done is whole";
                }
                EXPECT_EQ(Leftovers(d.folder), std::vector<std::string>());
            }
        }
    }
}

TEST(ExportFaults, AFailedTextExportLeavesNoFileUnderTheTargetAndSaysWhy)
{
    TempDir docs, saved;
    // A saved lecture file: some audio, the three parts, the trailer.
    const std::string lecture = saved.file("Optics.kiv");
    {
        std::string bytes(1000, '\x80');
        TLectureFileTrailer trailer;
        trailer.StringsOffset = static_cast<uint32_t>(bytes.size());
        bytes += FormatStringsPart({"Physics", 0, "Lenses", "Dr. Jones"});
        trailer.DigestOffset = static_cast<uint32_t>(bytes.size());
        bytes += "{\\rtf1 digest}";
        trailer.NotesOffset = static_cast<uint32_t>(bytes.size());
        bytes += "{\\rtf1 notes}";
        uint8_t tail[TRAILER_SIZE];
        EncodeTrailer(trailer, tail);
        bytes.append(reinterpret_cast<const char *>(tail), TRAILER_SIZE);
        WriteAll(lecture, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    const std::string target = docs.file("Lecture.rtf");
    int calls = 0;
    std::vector<std::string> kinds;
    std::vector<uint8_t> clean;
    {
        InjectedFault counting(docs.path(), "count", 0);
        std::string error;
        ASSERT_TRUE(ExportLectureText::Write(lecture, target, &error)) << error;
    }
    for (const FileFaults::Operation &op : FileFaults::Counted())
        kinds.push_back(op.kind);
    calls = static_cast<int>(kinds.size());
    clean = ReadAll(target);
    DeleteFile(target);
    for (const std::string mode : {"eio", "short"}) {
        for (int at = 1; at <= calls; ++at) {
            if (!FileFaults::Applies(mode, kinds[static_cast<size_t>(at - 1)]))
                continue;
            SCOPED_TRACE(mode + " at call " + std::to_string(at) + " (" + kinds[static_cast<size_t>(at - 1)] + ")");
            std::string error;
            bool written = false;
            {
                InjectedFault fault(docs.path(), mode.c_str(), at);
                written = ExportLectureText::Write(lecture, target, &error);
            }
            if (written) {
                EXPECT_EQ(ReadAll(target), clean);
            } else {
                EXPECT_FALSE(FileExists(target)) << "nothing under the target's name";
                EXPECT_NE(error.find(ReasonOf(mode)), std::string::npos) << "the reason is said: " << error;
            }
            const auto left = Snapshot(docs.path() + "/");
            EXPECT_EQ(left.size(), written ? 1u : 0u) << "no partial file stays";
            DeleteFile(target);
        }
    }
}
