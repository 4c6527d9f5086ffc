// The commands on a document's sections when its working cassette (PCM) or footer file (Ogg)
// reads but holds no section directory: each says so in a box naming the file, and changes
// neither the working files nor the saved document. A lecture file that holds no directory opens
// as a corrupt, empty document with its notes, on which the same commands change nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <vector>

#include "FormFolders.h"
#include "app/CompressDialogUnit.h"
#include "app/ExportUnit.h"
#include "conversion/OggTestSupport.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/LectureDocument.h"
#include "recorder/WorkingFiles.h"

namespace {

const std::string Strings = "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n";

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().filename().string()] = fixture::read(e.path().string());
    return files;
}

// The names of the files that differ between two listings (added, removed or changed).
std::vector<std::string> Changed(const std::map<std::string, std::string> &before, const std::map<std::string, std::string> &after)
{
    std::vector<std::string> names;
    for (const auto &[name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes)
            names.push_back(name);
    for (const auto &[name, bytes] : after)
        if (!before.count(name))
            names.push_back(name);
    return names;
}

// Answers whatever modal window a command opens: the compress options and the export options
// with OK (export: the audio of every section as WAV into target), anything else closed. A
// command refused before its window opens leaves the timer to stop with the command.
class ModalAnswers {
public:
    explicit ModalAnswers(const std::string &target)
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [target] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto *compress = qobject_cast<TCompressDialog *>(modal)) {
                compress->btnOk->click();
            } else if (auto *exporting = qobject_cast<TExportForm *>(modal)) {
                exporting->ckbText->setChecked(false);
                exporting->ckbAudio->setChecked(true);
                exporting->rbWAV->setChecked(true);
                exporting->rbAllSections->setChecked(true);
                exporting->SaveAudioFileName = QString::fromStdString(target);
                exporting->eAudioFileName->setText(exporting->SaveAudioFileName);
                exporting->btnOk->click();
            } else {
                modal->close();
            }
        });
        FTimer.start();
    }

private:
    QTimer FTimer;
};

class DirectorylessDocument : public WindowInTestFolders {
protected:
    std::string folder() const { return work.path() + "/"; }

    // Three PCM sections in the working cassette, saved as lecture.kiv and opened from there.
    void SavedPcmDocument()
    {
        form->Doc().CloseCassetteStream();
        std::string audio, entries;
        for (uint32_t i = 1; i <= 3; ++i) {
            const auto start = static_cast<uint32_t>(audio.size());
            audio += fixture::audio(4000 * i, i);
            entries += fixture::entry(static_cast<int32_t>(i), start, static_cast<uint32_t>(audio.size()));
        }
        fixture::write(WorkingFiles::Cassette(folder()), audio + fixture::header(fixture::pcmWord()) + entries);
        form->Doc().FCassType = ctPCM;
        form->Doc().FCassTypeIsVorbis = false;
        ASSERT_TRUE(form->ReadCassetteFooter());
        SaveAndOpen();
    }
    // Three compressed sections, each an Ogg Vorbis file of a tone, saved and opened the same way.
    void SavedOggDocument()
    {
        form->Doc().CloseCassetteStream();
        std::string footer = fixture::header(MakeOggFormatWord(3, 22050));
        for (int i = 1; i <= 3; ++i) {
            std::vector<uint8_t> pcm;
            for (int f = 0; f < 22050 * i / 4; ++f) {
                const auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * (200.0 + 150 * i) * f / 22050));
                pcm.push_back(static_cast<uint8_t>(s & 0xFF));
                pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
            }
            const std::string file = WorkingFiles::SectionFile(folder(), i);
            oggtest::EncodeFile(file, pcm, {22050, 1, 16}, 0.3f, 100 + i);
            footer += fixture::entry(i, 0, static_cast<uint32_t>(fixture::read(file).size()));
        }
        fixture::write(WorkingFiles::Footer(folder()), footer);
        form->Doc().FCassType = ctOgg;
        form->Doc().FCassTypeIsVorbis = true;
        ASSERT_TRUE(form->ReadCassetteFooter());
        SaveAndOpen();
    }
    void SaveAndOpen()
    {
        boxes->saveFile = [this](std::string &name) {
            name = docs.file("lecture.kiv");
            return true;
        };
        std::filesystem::remove(docs.file("lecture.kiv"));
        boxes->shown.clear();
        boxes->answers.clear();
        ASSERT_TRUE(form->SaveAsDocument()) << (boxes->shown.empty() ? "" : boxes->shown.back().text.toStdString());
        form->OpenCassetteOrNew(docs.file("lecture.kiv"));
        ASSERT_EQ(form->Doc().CurrentKIVFile, docs.file("lecture.kiv"));
        ASSERT_EQ(form->Doc().FSectionCount, 3);
        form->Doc().CloseCassetteStream();
    }
};

struct Command {
    const char *name;
    std::function<void(TKIVForm &)> run;
    const char *caption; // of the box that refuses it
    const char *undone;  // the box's last line
    bool pcm, ogg;       // the kinds of document it reads the directory of
};

const Command Commands[] = {
    {"Rearrange Sections", [](TKIVForm &f) { f.RearrangeCassette1Click(); }, "Cannot rearrange Sections!",
     "The sections were not rearranged.", true, true},
    {"Compress / Decompress", [](TKIVForm &f) { f.Compress1Click(); }, nullptr, nullptr, true, true},
    {"Delete Section", [](TKIVForm &f) { f.delMsgClick(); }, "Cannot delete Section!", "The section was not deleted.", true,
     true},
    {"Edit Section Name", [](TKIVForm &f) { f.SetSectionName(1, "Kinetics"); }, "Cannot rename Section!",
     "The section name was not changed.", true, true},
    {"Go To Section ...", [](TKIVForm &f) { f.ListNotations1Click(); }, "Cannot list Sections!",
     "The sections cannot be listed.", true, true},
    {"Next Section", [](TKIVForm &f) { f.GoToSection(2); }, "Quorvel", "The position stays in Section 1.", true, true},
    {"Audio Editor ...", [](TKIVForm &f) { f.AudioEditor1Click(); }, "Cannot edit Section!",
     "The audio editor was not opened.", true, true},
    // A compressed document's save and export take its section files, not the directory.
    {"Save", [](TKIVForm &f) { f.SaveDocument(); }, "Cannot save Lecture file!",
     "No Lecture file was saved. Save it under another name.", true, false},
    {"Export", [](TKIVForm &f) { f.Export1Click(); }, "KIV (reading error)", "Nothing was exported.", true, false},
};

} // namespace

TEST_F(DirectorylessDocument, SectionCommandsSayTheWorkingDirectoryIsGoneAndChangeNothing)
{
    for (const bool ogg : {false, true}) {
        for (const Command &c : Commands) {
            if (!(ogg ? c.ogg : c.pcm))
                continue;
            SCOPED_TRACE(std::string(c.name) + (ogg ? " (compressed)" : " (PCM)"));
            if (ogg)
                SavedOggDocument();
            else
                SavedPcmDocument();
            if (HasFatalFailure())
                return;
            // The working file reads, but its directory is gone.
            const std::string file = ogg ? WorkingFiles::Footer(folder()) : WorkingFiles::Cassette(folder());
            const std::string bytes = fixture::read(file);
            fixture::write(file, ogg ? std::string(8, '\0') : bytes.substr(0, 24000));
            ASSERT_FALSE(form->Doc().ReadWorkingDirectoryFile(ogg)) << "the directory is still there";
            const auto before = FolderBytes(folder());
            const std::string saved = fixture::read(docs.file("lecture.kiv"));
            boxes->shown.clear();
            boxes->answers = {mrYes}; // a question first (Delete Section?) is answered Yes
            {
                ModalAnswers answers(docs.file("out.wav"));
                c.run(*form);
            }
            form->Doc().CloseCassetteStream();
            const std::string told = boxes->shown.empty() ? std::string() : boxes->shown.back().text.toStdString();
            EXPECT_NE(told.find(WorkingFiles::NoDirectoryText(file)), std::string::npos) << told;
            const std::string undone = c.undone ? c.undone
                                       : ogg    ? "The document was not decompressed."
                                                : "The document was not compressed.";
            EXPECT_TRUE(told.size() >= undone.size() && told.compare(told.size() - undone.size(), undone.size(), undone) == 0)
                << told;
            if (c.caption && !boxes->shown.empty()) {
                EXPECT_EQ(boxes->shown.back().caption.toStdString(), c.caption);
            }
            EXPECT_EQ(Changed(before, FolderBytes(folder())), std::vector<std::string>{});
            EXPECT_TRUE(fixture::read(docs.file("lecture.kiv")) == saved) << "the saved document changed";
            EXPECT_FALSE(FileExists(docs.file("out.wav")));
            EXPECT_EQ(form->Doc().FSectionCount, 3);
            EXPECT_EQ(form->Doc().FMessageNumber, 1);
            EXPECT_EQ(form->Doc().CassTypeIsVorbis(), ogg);
            EXPECT_EQ(form->Doc().CurrentKIVFile, docs.file("lecture.kiv"));
        }
    }
}

// A lecture file whose audio holds no directory: the open says it is corrupt and leaves an empty
// document with the file's notes, under a new name; the section commands, which the menus then
// offer no more, change nothing there and the saved file stays as it is.
TEST_F(DirectorylessDocument, LectureFileWithoutDirectoryOpensEmptyAndTheCommandsChangeNothing)
{
    for (const bool ogg : {false, true}) {
        SCOPED_TRACE(ogg ? "compressed" : "PCM");
        const std::string path = docs.file("lecture.kiv");
        fixture::write(path, fixture::lecture((ogg ? "OggS" : "") + fixture::audio(4000), Strings, "{\\rtf1 digest}",
                                              "{\\rtf1 Read chapter 3}"));
        const std::string saved = fixture::read(path);
        boxes->shown.clear();
        form->OpenCassetteOrNew(path);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown.back().text.toStdString(), "File lecture.kiv is corrupt. Select another Lecture file.");
        EXPECT_EQ(form->Doc().FSectionCount, 0);
        // The notes parts as the window writes them (Save writes them before it asks for a name).
        form->SaveNotes();
        form->Doc().CloseCassetteStream();
        const auto before = FolderBytes(folder());
        for (const Command &c : Commands) {
            SCOPED_TRACE(c.name);
            boxes->shown.clear();
            {
                ModalAnswers answers(docs.file("out.wav"));
                c.run(*form);
            }
            form->Doc().CloseCassetteStream();
            EXPECT_TRUE(boxes->shown.empty()) << boxes->shown.back().text.toStdString();
            EXPECT_EQ(Changed(before, FolderBytes(folder())), std::vector<std::string>{});
            EXPECT_TRUE(fixture::read(path) == saved) << "the saved document changed";
            EXPECT_EQ(form->Doc().FSectionCount, 0);
        }
    }
}
