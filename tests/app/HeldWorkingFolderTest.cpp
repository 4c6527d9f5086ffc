// The session holds its working folder by descriptor. A document open in the user's own folder
// inside a shared project folder (anyone may write it, no sticky bit): another user renames the
// user's folder away and puts a link under its name to another private folder of the user's,
// where a crashed recording waits. Closing the document removes nothing there, and a save neither
// takes that recording's cassette nor writes a document there: both work on the folder held.
#include <gtest/gtest.h>
#include <QDir>
#include <functional>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "../recorder/DocumentFixtures.h"
#include "app/KIVMainForm.h"
#include "base/SysUtils.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/SecondUser.h"
#include "fakes/TempDir.h"
#include "platform/AudioFormat.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/WorkingFiles.h"

namespace {

constexpr uint32_t kRate = 44100; // 8-bit mono: one byte a sample

// Every file of the folder with its size and a digest of its bytes.
std::map<std::string, std::string> filesIn(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const QString &name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Its size and a digest of its bytes: what a failure prints stays short.
        const std::string bytes = fixture::read(folder + "/" + name.toStdString());
        files[name.toStdString()] = std::to_string(bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

std::string cassette(size_t samples, unsigned seed)
{
    return fixture::audio(samples, seed) + fixture::header(MakePcmFormatWord(1, 8, kRate)) +
           fixture::entry(1, 0, static_cast<uint32_t>(samples));
}

} // namespace

TEST(HeldWorkingFolder, CloseAndSaveWorkOnTheFolderHeldWhenItsPathLeadsElsewhere)
{
    enum class Command { Close, Save };
    for (const Command command : {Command::Close, Command::Save}) {
        SCOPED_TRACE(command == Command::Close ? "File > Close File" : "Save");
        TempDir root, docs;
        const std::string project = root.file("project"), mine = project + "/mine", gone = project + "/gone",
                          other = root.file("other");
        ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(project.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(project.c_str(), 0777), 0);
        ASSERT_EQ(::mkdir(mine.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
        // The crashed recording in the user's other folder: its cassette, journal and notes parts.
        fixture::write(WorkingFiles::Cassette(other + "/"), cassette(4 * kRate, 7));
        fixture::write(WorkingFiles::Journal(other + "/"), "the journal of a recording still running");
        for (const std::string &part : WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(other + "/")))
            fixture::write(part, "{\\rtf1 notes typed during the crashed recording}");
        const auto otherBefore = filesIn(other);

        const std::string audio = cassette(kRate, 1);
        const std::string saved = fixture::lecture(audio, "Course\r\n0\r\n\r\n\r\n", "", "");
        const std::string document = mine + "/lecture.kiv";
        fixture::write(document, saved);

        VirtualSoundCard::Instance().Reset();
        ScopedScriptedDialogs boxes;
        auto form = std::make_unique<TKIVForm>();
        form->FDefaultFolder = docs.path() + "/";
        form->Settings.FTempFolderSelection = tfmCurrent;
        form->OpenCheckedDocument(document);
        ASSERT_EQ(form->Doc().CurrentKIVFile, document);
        ASSERT_EQ(form->Doc().FTempFolder, mine + "/") << "the working files lie beside the document";

        ASSERT_TRUE(secondUser::Run([&] {
            return ::rename(mine.c_str(), gone.c_str()) == 0 && ::symlink(other.c_str(), mine.c_str()) == 0;
        }));
        if (command == Command::Close) {
            form->Close1Click();
        } else {
            EXPECT_TRUE(form->SaveDocument());
            EXPECT_EQ(fixture::lectureAudio(fixture::read(gone + "/lecture.kiv")), audio) << "the document holds its own audio";
        }
        for (const auto &box : boxes->shown)
            ADD_FAILURE() << "box: " << box.caption.toStdString() << ": " << box.text.toStdString();
        EXPECT_EQ(filesIn(other), otherBefore) << "the other folder's crashed recording was touched";
        form->Doc().CloseCassetteStream();
        form.reset();
        VirtualSoundCard::Instance().Reset();
    }
}
