// A working file that cannot be read when the document reloads it: the document, its name and
// its working files stay as they were, and a box names the file and the system's reason. A read
// that fails is never taken for a damaged cassette nor for empty notes written back.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "FileFaults.h"
#include "../conversion/OggTestSupport.h"
#include "InjectedFault.h"
#include "app/AudioEditForm.h"
#include "app/KIVMainForm.h"
#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "notes/NoteParts.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"
#include "../recorder/DocumentFixtures.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTimer>

namespace {


bool boxTells(const ScriptedDialogs &ui, const std::string &file)
{
    for (const MessageRequest &box : ui.shown) {
        const std::string text = box.text.toStdString();
        if (text.find(file) != std::string::npos && text.find(std::strerror(EIO)) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(WorkingFileReadFaults, AReloadThatCannotReadKeepsTheDocumentAndSaysWhy)
{
    // Every open and read of the file during the reload fails in turn: a part read twice (once
    // for its bytes, once to load them) must not be taken as empty when only the second read fails.
    struct Case {
        const char *what;
        std::function<std::string(TKIVForm &)> file;
    } cases[] = {
        {"the cassette", [](TKIVForm &f) { return f.Doc().GetFTmpCassetteFileName(); }},
        {"the Strings part", [](TKIVForm &f) { return NotePartNames(f.Doc().FTmpRTFFileName, 0).Strings; }},
        {"the Digest part", [](TKIVForm &f) { return NotePartNames(f.Doc().FTmpRTFFileName, 0).Digest; }},
        {"the Notes part", [](TKIVForm &f) { return NotePartNames(f.Doc().FTmpRTFFileName, 0).Notes; }},
    };
    for (const Case &c : cases) {
        // A saved document with all three parts, its working files closed, as the reload finds them.
        const auto saved = [](ScopedScriptedDialogs &ui, TempDir &work, TempDir &docs) {
            const std::string lecture = docs.file("Physics.kiv");
            ui->saveFile = [&](std::string &name) {
                name = lecture;
                return true;
            };
            auto form = std::make_unique<TKIVForm>();
            form->FDefaultFolder = docs.path() + "/";
            form->Settings.FTempFolderSelection = tfmCustom;
            form->Settings.FTempFolderCustom = work.path();
            form->SetTempFolder(docs.path());
            form->OpenStartDocument(std::string());
            form->Notes.edClass->setText(QStringLiteral("Physics"));
            form->Notes.reDigest->setPlainText(QStringLiteral("Waves and optics"));
            form->Notes.reNotes->setPlainText(QStringLiteral("Read chapter 3"));
            EXPECT_TRUE(form->SaveAsDocument());
            form->Doc().CloseCassetteStream();
            return form;
        };
        std::vector<size_t> calls; // the indices of the reload's opens and reads of the file
        {
            TempDir work, docs;
            ScopedScriptedDialogs ui;
            auto form = saved(ui, work, docs);
            const std::string file = c.file(*form);
            {
                InjectedFault count(work.path(), "count", 0);
                form->ReadCassetteFooter();
            }
            const auto counted = FileFaults::Counted();
            for (size_t i = 0; i < counted.size(); ++i)
                if ((counted[i].kind == std::string("open") || counted[i].kind == std::string("read")) && counted[i].path == file)
                    calls.push_back(i + 1);
            form->Doc().CloseCassetteStream();
        }
        ASSERT_FALSE(calls.empty()) << "the reload reads " << c.what;
        for (const size_t at : calls) {
            SCOPED_TRACE(std::string(c.what) + ", call " + std::to_string(at));
            TempDir work, docs;
            ScopedScriptedDialogs ui;
            auto form = saved(ui, work, docs);
            const std::string lecture = form->Doc().CurrentKIVFile;
            const std::string file = c.file(*form);
            const std::string before = fixture::read(file);
            ASSERT_FALSE(before.empty());
            ui->shown.clear();
            {
                InjectedFault fault(work.path(), "eio", at);
                form->ReadCassetteFooter();
                ASSERT_TRUE(FileFaults::Injected());
            }
            // What the window writes back after the reload never replaces the part with what it failed to show.
            form->SaveNotes();
            form->FinishNotesWrites();
            form->Doc().CloseCassetteStream();
            EXPECT_EQ(form->Doc().CurrentKIVFile, lecture);
            EXPECT_EQ(fixture::read(file), before);
            EXPECT_TRUE(boxTells(*ui.dialogs, file)) << (ui->shown.empty() ? std::string("no box") : ui->shown.back().text.toStdString());
            form.reset();
        }
    }
}

// The audio editor measures the compressed section it opens over: when a read of the section file
// fails, the editor stays closed and the box names the file and the system's reason, not a file
// that holds no Ogg Vorbis audio.
TEST(WorkingFileReadFaults, AnEditorThatCannotReadItsSectionSaysWhy)
{
    constexpr int rate = 22050;
    std::string sections[2];
    {
        TempDir scratch;
        for (int n = 0; n < 2; ++n) {
            std::vector<uint8_t> pcm;
            for (int i = 0; i < rate / 2; ++i) {
                const auto v = static_cast<int16_t>(((i * (n + 3)) % 200 - 100) * 90);
                pcm.push_back(static_cast<uint8_t>(v & 0xFF));
                pcm.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            }
            oggtest::EncodeFile(scratch.file("s.ogg"), pcm, {rate, 1, 16}, 0.3f, 1000 + n);
            sections[n] = fixture::read(scratch.file("s.ogg"));
        }
    }
    const auto s1 = static_cast<uint32_t>(sections[0].size());
    const auto s2 = static_cast<uint32_t>(sections[1].size());
    // The document open at its second section, the one the editor would cut.
    const auto opened = [&](ScopedScriptedDialogs &ui, TempDir &work, TempDir &docs) {
        const std::string lecture = docs.file("Ogg.kiv");
        fixture::write(lecture, fixture::lecture(sections[0] + sections[1] + fixture::header(MakeOggFormatWord(3, rate)) +
                                                     fixture::entry(1, 0, s1) + fixture::entry(2, s1, s1 + s2),
                                                 "", "", ""));
        ui->openFile = [lecture](const std::string &, std::string &name) {
            name = lecture;
            return true;
        };
        auto form = std::make_unique<TKIVForm>();
        form->FDefaultFolder = docs.path() + "/";
        form->Settings.FTempFolderSelection = tfmCustom;
        form->Settings.FTempFolderCustom = work.path();
        form->SetTempFolder(docs.path());
        form->OpenStartDocument(std::string());
        form->Open2Click();
        EXPECT_TRUE(form->Doc().CassTypeIsVorbis());
        form->GoToSection(2);
        EXPECT_EQ(form->Doc().FMessageNumber, 2);
        return form;
    };
    // Runs the editor's command; an editor that opens is closed again at once, and says so.
    const auto editSection = [](TKIVForm &form) {
        bool shown = false;
        QTimer::singleShot(0, &form, [&form, &shown] {
            if (TAudioEditForm *editor = form.FAudioEditForm) {
                shown = true;
                editor->show();
                editor->done(QDialog::Rejected);
            }
        });
        form.AudioEditor1Click();
        QCoreApplication::processEvents(); // the close above, when no editor opened
        return shown;
    };
    std::vector<size_t> calls; // the opens and reads of the section file that measure it
    {
        TempDir work, docs;
        ScopedScriptedDialogs ui;
        auto form = opened(ui, work, docs);
        const std::string file = form->Doc().GetFTmpCassetteFileName();
        ui->shown.clear();
        {
            InjectedFault count(work.path(), "count", 0);
            ASSERT_TRUE(editSection(*form));
        }
        ASSERT_TRUE(ui->shown.empty()) << ui->shown.front().text.toStdString();
        const auto counted = FileFaults::Counted();
        // The measure opens the section file and reads it; the editor's own reads come after it
        // opened the file again.
        for (size_t i = 0; i < counted.size(); ++i) {
            if (counted[i].path != file)
                continue;
            if (counted[i].kind == std::string("open") && !calls.empty())
                break;
            if (counted[i].kind == std::string("open") || counted[i].kind == std::string("read"))
                calls.push_back(i + 1);
        }
    }
    ASSERT_FALSE(calls.empty()) << "the editor measures the section";
    for (const size_t at : calls) {
        SCOPED_TRACE("call " + std::to_string(at));
        TempDir work, docs;
        ScopedScriptedDialogs ui;
        auto form = opened(ui, work, docs);
        const std::string file = form->Doc().GetFTmpCassetteFileName();
        ui->shown.clear();
        bool shown = false;
        {
            InjectedFault fault(work.path(), "eio", at);
            shown = editSection(*form);
            ASSERT_TRUE(FileFaults::Injected());
        }
        EXPECT_FALSE(shown) << "the editor opened";
        EXPECT_EQ(fixture::read(file), sections[1]);
        ASSERT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->shown[0].caption.toStdString(), "Cannot edit Section!");
        EXPECT_TRUE(boxTells(*ui.dialogs, file)) << ui->shown[0].text.toStdString();
    }
}
