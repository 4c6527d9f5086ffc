// The document named on the command line: a name that is not valid UTF-8 opens as the bytes the
// system gave, and a folder, a loop of symbolic links or a name longer than the system takes is
// named in a box instead of being passed over for an empty document.
#include <QDir>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "../recorder/DocumentFixtures.h"
#include "FormFolders.h"
#include "app/StartUp.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "app/SettingsKeys.h"
#include "platform/Registry.h"
#include "recorder/WorkingFiles.h"

namespace {

class CommandLineDocument : public WindowInTestFolders {
protected:
    // A saved lecture file with one line of notes, under the given name in the documents folder.
    std::string SavedDocument(const std::string &name)
    {
        form->Notes.edClass->setText(QStringLiteral("Optics"));
        form->SaveNotes();
        const std::string plain = docs.file("plain.kiv");
        boxes->saveFile = [plain](std::string &fileName) {
            fileName = plain;
            return true;
        };
        EXPECT_TRUE(form->SaveAsDocument());
        const std::string path = docs.path() + "/" + name;
        EXPECT_EQ(std::rename(plain.c_str(), path.c_str()), 0);
        form->Doc().FModified = false;
        form->New1Click();
        form->Notes.edClass->setText(QString());
        return path;
    }
    std::vector<std::string> Boxes()
    {
        std::vector<std::string> texts;
        for (const auto &b : boxes->shown)
            texts.push_back(b.text.toStdString());
        return texts;
    }
};

} // namespace

TEST_F(CommandLineDocument, ANameThatIsNotUtf8OpensAsItsBytes)
{
    const std::string path = SavedDocument("Vorlesung \xE4\xFF.kiv"); // Latin-1 bytes
    ASSERT_TRUE(FileExists(path));
    // Relative to the folder it is started in, as a file manager would start it.
    const std::string cwd = QDir::currentPath().toStdString();
    ASSERT_EQ(::chdir(docs.path().c_str()), 0);
    const std::string argument = DocumentArgument({"Vorlesung \xE4\xFF.kiv"});
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_EQ(argument, path);
    boxes->shown.clear();
    form->OpenStartDocument(argument);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(form->Doc().CurrentKIVFile, path);
    EXPECT_EQ(form->Notes.edClass->text(), QStringLiteral("Optics"));
}

TEST_F(CommandLineDocument, WhatCannotBeOpenedIsNamedInABox)
{
    const std::string folder = docs.path() + "/lectures.kiv";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string loop = docs.path() + "/loop.kiv";
    ASSERT_EQ(::symlink("loop.kiv", loop.c_str()), 0);
    const std::string tooLong = docs.path() + "/" + std::string(300, 'x') + ".kiv";
    const std::string deep = [&] {
        std::string p = docs.path();
        while (p.size() < 5000)
            p += "/" + std::string(200, 'd');
        return p + "/lecture.kiv";
    }();
    const std::pair<std::string, const char *> cases[] = {
        {folder, "It is a folder, not a file."},     {loop, "Its symbolic links form a loop."},
        {tooLong, "The path is too long."},           {deep, "The path is too long."},
        {docs.path(), "It is a folder, not a file."},
    };
    for (const auto &[path, reason] : cases) {
        SCOPED_TRACE(path.substr(0, 120));
        boxes->shown.clear();
        const std::string argument = DocumentArgument({path});
        EXPECT_EQ(argument, path);
        form->OpenStartDocument(argument);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(Boxes()[0], "Cannot open specified file: " + path + "\r\n" + reason);
    }
    // A name where nothing is keeps its own message.
    boxes->shown.clear();
    const std::string missing = docs.path() + "/missing.kiv";
    form->OpenStartDocument(DocumentArgument({missing}));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(Boxes()[0], "Cannot find specified file: " + missing);
}

// A save killed earlier left its partial file beside the document (and an export its own): the
// next save into that folder removes them, and nothing else: a file of the person's that only
// looks like one keeps its place.
TEST_F(CommandLineDocument, ASaveRemovesPartialFilesThatKilledWritesLeft)
{
    const std::string folder = docs.path() + "/";
    const std::vector<std::string> stale = {folder + "~$~0123456789abcdef.Lecture.kiv.tmp",
                                            folder + ".Section_1.wav.2718281828.part", folder + ".~Lecture.ogg.part"};
    for (const auto &f : stale) {
        TFileStream out(f, fmCreate);
        out.WriteBuffer(std::string(1 << 20, 'x').data(), 1 << 20);
    }
    const std::vector<std::string> mine = {folder + "download.part", folder + "~$my-notes.kiv.tmp",
                                           folder + "~$Lecture.kiv.tmp"};
    for (const auto &f : mine)
        TFileStream(f, fmCreate).WriteBuffer("abc", 3);
    boxes->saveFile = [folder](std::string &fileName) {
        fileName = folder + "Lecture.kiv";
        return true;
    };
    ASSERT_TRUE(form->SaveAsDocument());
    for (const auto &f : stale)
        EXPECT_FALSE(FileExists(f)) << f;
    for (const auto &f : mine)
        EXPECT_EQ(fixture::read(f), "abc") << f;
    EXPECT_TRUE(FileExists(folder + "Lecture.kiv"));
}

// At start-up the folder of the last document is cleared of partial files that killed saves left.
TEST_F(CommandLineDocument, StartUpRemovesStalePartialFilesInTheLastDocumentsFolder)
{
    const std::string folder = docs.path() + "/";
    const std::string stale = folder + "~$~0123456789abcdef.Lecture.kiv.tmp";
    TFileStream(stale, fmCreate).WriteBuffer(std::string(1 << 20, 'x').data(), 1 << 20);
    const std::string kept = folder + "~$Lecture.kiv.moved.tmp";
    TFileStream(kept, fmCreate).WriteBuffer("abc", 3);
    form->WriteSetting("CurrentKIVFile", folder + "Lecture.kiv");
    form->Doc().CloseCassetteStream();
    form.reset();
    TKIVForm *started = OpenMainWindow(std::string(), true);
    ASSERT_NE(started, nullptr);
    EXPECT_FALSE(FileExists(stale));
    EXPECT_TRUE(FileExists(kept)) << "a partial file that holds working audio stays";
    started->Doc().CloseCassetteStream();
    delete started;
    form = std::make_unique<TKIVForm>();
    OpenInTestFolders(*form, docs.path(), work.path());
}

// The desktop starts the program with the document on its command line. When the settings keep
// the working files in the current folder, that is the document's folder, as for a document
// opened from the menu; the folder of the system choice stays where it is.
TEST_F(CommandLineDocument, TheStartDocumentsFolderIsTheCurrentFolder)
{
    TempDir elsewhere;
    const std::string saved = SavedDocument("Lecture.kiv");
    const std::string path = elsewhere.path() + "/Lecture.kiv";
    ASSERT_EQ(std::rename(saved.c_str(), path.c_str()), 0);
    form->Doc().CloseCassetteStream();
    form.reset();
    const std::string cache = WorkingFiles::SystemTempFolder();
    const std::pair<const char *, std::string> cases[] = {{"CUR", elsewhere.path() + "/"}, {"SYS", cache}};
    for (const auto &[selection, folder] : cases) {
        SCOPED_TRACE(selection);
        const std::string key = SettingsKeyPath(AppVersion);
        Registry::WriteString(Hive::CurrentUser, key, "TempFolderSelection", selection);
        Registry::WriteString(Hive::CurrentUser, key, "CurrentFolder", docs.path() + "/");
        boxes->shown.clear();
        TKIVForm *started = OpenMainWindow(DocumentArgument({path}), true);
        ASSERT_NE(started, nullptr);
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        EXPECT_EQ(started->Doc().CurrentKIVFile, path);
        EXPECT_EQ(started->Notes.edClass->text(), QStringLiteral("Optics"));
        EXPECT_EQ(started->Doc().FTempFolder, folder);
        EXPECT_TRUE(FileExists(folder + WorkingFiles::LockName));
        EXPECT_FALSE(FileExists(docs.path() + "/" + WorkingFiles::LockName));
        started->Doc().CloseCassetteStream();
        delete started;
    }
    form = std::make_unique<TKIVForm>();
    OpenInTestFolders(*form, docs.path(), work.path());
}
