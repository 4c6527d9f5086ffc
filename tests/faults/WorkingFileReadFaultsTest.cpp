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
#include "InjectedFault.h"
#include "app/KIVMainForm.h"
#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "notes/NoteParts.h"
#include "../recorder/DocumentFixtures.h"

#include <QLineEdit>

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
