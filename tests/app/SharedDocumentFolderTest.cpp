// A document in a folder others may write (1777, as /tmp): the session keeps its working files in
// its private cache folder, so that nothing a neighbour (a second user, run here through setpriv)
// plants in the document's folder, before the document is opened or while it is open, touches
// the session's work or the user's files.
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "StartJournal.h"
#include "../recorder/DocumentFixtures.h"
#include "app/KIVMainForm.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/AudioFormat.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"

namespace {

constexpr uint32_t kRate = 44100; // 8-bit mono: one byte a sample
constexpr uid_t kNeighbour = 65534;

// Runs a shell command as the neighbour; true when it succeeded.
bool asNeighbour(const std::string &command)
{
    const QString uid = QString::number(kNeighbour);
    return QProcess::execute(QStringLiteral("setpriv"), {"--reuid=" + uid, "--regid=" + uid, QStringLiteral("--clear-groups"),
                                                         QStringLiteral("sh"), QStringLiteral("-c"),
                                                         QString::fromStdString(command)}) == 0;
}

class SharedDocumentFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "a second user needs root and setpriv";
        ASSERT_EQ(::chmod(shared.path().c_str(), 01777), 0);
        VirtualSoundCard::Instance().Reset();
        form = std::make_unique<TKIVForm>();
        form->FDefaultFolder = docs.path() + "/";
        form->Settings.FTempFolderSelection = tfmCurrent;
    }
    void TearDown() override
    {
        if (form)
            form->Doc().CloseCassetteStream();
        form.reset();
        VirtualSoundCard::Instance().Reset();
    }
    std::string Shared(const std::string &name) const { return shared.path() + "/" + name; }
    // Records ms of audio as a new section, or as an insert into the current one.
    void Record(int ms, bool insert = false)
    {
        form->TheTransport().InsertRecording = insert;
        form->recButtonClick();
        ASSERT_TRUE(form->FRecording);
        // The recording journal runs beside the working files.
        EXPECT_TRUE(WaitForTheStartJournal(form->Doc().FTempFolder));
        VirtualSoundCard::Instance().RunFor(ms);
        form->stopButtonClick();
        ASSERT_FALSE(form->FRecording);
    }
    // What the neighbour plants while the document is open: a file of theirs under the names of
    // the next sections, the insert file, the journal and the other working files.
    void PlantWhileOpen()
    {
        std::string command = "cd '" + shared.path() + "'";
        for (const char *name : {"~$mvkiv_2.cas", "~$mvkiv_3.cas", "~$mvkiv_4.cas", "~$mvkiv.jnl", "~$mvkiv.cas",
                                 "~$mvkiv.xf", "~$mvkiv_Notes_0.rtf", "~$mvkiv.ins"})
            command += std::string(" && { [ -e '") + name + "' ] || { echo planted > '" + name + "' && chmod 666 '" + name + "'; }; }";
        ASSERT_TRUE(asNeighbour(command));
        ASSERT_TRUE(FileExists(Shared("~$mvkiv_3.cas")));
    }
    void ExpectPlantedUntouched()
    {
        for (const char *name : {"~$mvkiv_2.cas", "~$mvkiv_3.cas", "~$mvkiv_4.cas", "~$mvkiv.jnl", "~$mvkiv.cas",
                                 "~$mvkiv.xf", "~$mvkiv_Notes_0.rtf", "~$mvkiv.ins"}) {
            struct stat st {};
            ASSERT_EQ(::lstat(Shared(name).c_str(), &st), 0) << name;
            if (st.st_nlink > 1)
                continue; // a second name of the lecture file, looked at by the test

            EXPECT_EQ(st.st_uid, kNeighbour) << name;
            EXPECT_EQ(fixture::read(Shared(name)), "planted\n") << name;
        }
    }

    TempDir shared, docs;
    ScopedScriptedDialogs boxes;
    std::unique_ptr<TKIVForm> form;
};

} // namespace

// Hard links to the user's lecture file wait under the lock file's and the insert file's names
// (as a neighbour makes them where fs.protected_hardlinks=0; root makes them here); once the
// document is open, the neighbour plants files under the journal's, the sections', the insert
// file's and the other working files' names. The opening names the two links in a box (files of
// the user's under working files' names, in a folder others may write); recording, an insert and
// the save then all succeed without another, the lecture file is never written through a link,
// and every planted file is left as it was.
TEST_F(SharedDocumentFolder, APcmDocumentWorksInTheCacheFolderWhateverTheNeighbourPlants)
{
    const std::string document = Shared("lecture.kiv");
    const std::string audio = fixture::audio(kRate);
    const std::string saved = fixture::lecture(audio + fixture::header(MakePcmFormatWord(1, 8, kRate)) + fixture::entry(1, 0, kRate),
                                               "Course\r\n0\r\n\r\n\r\n", "", "");
    fixture::write(document, saved);
    ASSERT_EQ(::chmod(document.c_str(), 0600), 0);
    for (const char *name : {WorkingFiles::LockName, WorkingFiles::InsertName})
        ASSERT_EQ(::link(document.c_str(), Shared(name).c_str()), 0);

    form->OpenCheckedDocument(document);
    ASSERT_EQ(form->Doc().CurrentKIVFile, document);
    EXPECT_EQ(form->Doc().FTempFolder, form->GetSystemTempFolder()) << "the session works in its cache folder";
    EXPECT_EQ(fixture::read(document), saved) << "the lecture file was written through a link";
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Left working files");
    for (const char *name : {WorkingFiles::LockName, WorkingFiles::InsertName})
        EXPECT_NE(boxes->shown[0].text.toStdString().find(std::string("\t\t") + name), std::string::npos) << name;
    boxes->shown.clear();
    PlantWhileOpen();

    Record(1000);
    ASSERT_EQ(form->Doc().FSectionCount, 2);
    form->GoToSection(1);
    form->Doc().SetCurrentPos(form->Doc().GetMessageStart() + kRate / 2);
    Record(500, true);
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    EXPECT_TRUE(form->SaveDocument());
    for (const auto &box : boxes->shown)
        ADD_FAILURE() << "box: " << box.caption.toStdString() << ": " << box.text.toStdString();

    bool found = false;
    const auto sections = fixture::pcmSections(fixture::lectureAudio(fixture::read(document)), found);
    ASSERT_TRUE(found);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_NEAR(static_cast<double>(sections[0].samples.size()), 1.5 * kRate, 2048) << "the insert is in section 1";
    EXPECT_NEAR(static_cast<double>(sections[1].samples.size()), 1.0 * kRate, 2048);
    ExpectPlantedUntouched();
    for (const char *name : {WorkingFiles::LockName, WorkingFiles::InsertName})
        EXPECT_EQ(fixture::read(Shared(name)), saved) << name << " (the old lecture file's second name)";
}

// A new compressed document in the shared folder: the neighbour's files under the next section's
// name and the insert file's stop neither a new section nor an insert.
TEST_F(SharedDocumentFolder, ACompressedDocumentWorksInTheCacheFolderWhateverTheNeighbourPlants)
{
    const std::string document = Shared("talk.kiv");
    form->Settings.FNewFileTypeOgg = true;
    const TWaveFormat format{2, 44100, 16};
    form->Doc().SetFormat(format);
    form->SetCurrentFolder(shared.path() + "/");
    EXPECT_EQ(form->Doc().FTempFolder, form->GetSystemTempFolder()) << "the session works in its cache folder";
    form->Doc().SetFormat(format);
    ASSERT_TRUE(form->NewCassette(document));
    Record(1000);
    Record(1000);
    ASSERT_TRUE(form->SaveCassette(document, smFull));
    PlantWhileOpen();

    Record(1000);
    EXPECT_EQ(form->Doc().FSectionCount, 3);
    form->GoToSection(1);
    Record(500, true);
    EXPECT_EQ(form->Doc().FSectionCount, 3);
    EXPECT_TRUE(form->SaveDocument());
    for (const auto &box : boxes->shown)
        ADD_FAILURE() << "box: " << box.caption.toStdString() << ": " << box.text.toStdString();
    EXPECT_EQ(form->Doc().FTempFolder, form->GetSystemTempFolder());
    ExpectPlantedUntouched();
}

// The user's private thesis (mode 0600, outside every shared folder) under the insert file's and
// a section file's names in a folder others may write, as a neighbour's hard links where
// fs.protected_hardlinks=0 (the user makes the same second names here, as this machine's kernel
// refuses them to the neighbour), beside a file of the neighbour's under the next section's name.
// Opening the user's own document there, with the working files set beside it or with a dead
// session's lock file there naming it, reads, empties, moves and removes none of them, and makes
// no file there: a box names the user's files, nothing more.
TEST_F(SharedDocumentFolder, OpeningADocumentThereNeverRecoversInTheFolderOnlyNamesItsFiles)
{
    struct Case {
        const char *what;
        bool lockFile; // a dead session's lock file naming the document; the working files go elsewhere
    };
    for (const Case c : {Case{"the working files beside the document", false}, Case{"a dead session's lock file", true}}) {
        SCOPED_TRACE(c.what);
        TempDir folder, mine;
        ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
        const std::string document = folder.file("lecture.kiv"), thesis = mine.file("thesis.txt");
        const std::string saved = fixture::lecture(fixture::audio(kRate) + fixture::header(MakePcmFormatWord(1, 8, kRate)) +
                                                       fixture::entry(1, 0, kRate),
                                                   "Course\r\n0\r\n\r\n\r\n", "", "");
        fixture::write(document, saved);
        const std::string text = fixture::audio(50021, 7);
        fixture::write(thesis, text);
        ASSERT_EQ(::chmod(thesis.c_str(), 0600), 0);
        for (const char *name : {WorkingFiles::InsertName, "~$mvkiv_1.cas"})
            ASSERT_EQ(::link(thesis.c_str(), folder.file(name).c_str()), 0);
        ASSERT_TRUE(asNeighbour("echo planted > '" + folder.file("~$mvkiv_2.cas") + "'"));
        if (c.lockFile)
            fixture::write(folder.file(WorkingFiles::LockName), WorkingFiles::LockNote(document));
        struct stat before {};
        ASSERT_EQ(::stat(thesis.c_str(), &before), 0);
        form->Settings.FTempFolderSelection = c.lockFile ? tfmCustom : tfmCurrent;
        form->Settings.FTempFolderCustom = docs.path();
        boxes->shown.clear();

        form->OpenCheckedDocument(document);
        EXPECT_EQ(form->Doc().CurrentKIVFile, document);
        EXPECT_NE(form->Doc().FTempFolder, folder.path() + "/");
        EXPECT_EQ(fixture::read(thesis), text) << "the private file was changed through its second name";
        struct stat after {};
        ASSERT_EQ(::stat(thesis.c_str(), &after), 0);
        EXPECT_EQ(after.st_nlink, 3u);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(fixture::read(folder.file("~$mvkiv_2.cas")), "planted\n");
        EXPECT_EQ(fixture::read(document), saved);
        if (c.lockFile) {
            EXPECT_EQ(fixture::read(folder.file(WorkingFiles::LockName)), WorkingFiles::LockNote(document));
        }
        std::vector<std::string> names;
        for (const auto &entry : QDir(QString::fromStdString(folder.path())).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            names.push_back(entry.toStdString());
        std::vector<std::string> expected{"lecture.kiv", "~$mvkiv.ins", "~$mvkiv_1.cas", "~$mvkiv_2.cas"};
        if (c.lockFile)
            expected.push_back(WorkingFiles::LockName);
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << "a file was made or removed in the folder";

        ASSERT_EQ(boxes->shown.size(), 1u);
        const std::string box = boxes->shown[0].text.toStdString();
        EXPECT_EQ(boxes->shown[0].caption.toStdString(), "Quorvel - Left working files");
        EXPECT_NE(box.find("\t" + folder.path() + "/"), std::string::npos) << box;
        for (const char *name : {"\t\t~$mvkiv.ins", "\t\t~$mvkiv_1.cas"})
            EXPECT_NE(box.find(name), std::string::npos) << name << " in " << box;
        EXPECT_EQ(box.find("~$mvkiv_2.cas"), std::string::npos) << "the neighbour's file is none of the user's";
        form->Doc().CloseCassetteStream();
    }
}
