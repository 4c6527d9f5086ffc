// A working file that cannot be read when the document reloads it: the document, its name and
// its working files stay as they were, and a box names the file and the system's reason. A read
// that fails is never taken for a damaged cassette nor for empty notes written back.
#include <cstdlib>
#include <cstring>
#include <functional>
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
    struct Case {
        const char *what;
        const char *kind; // the call failed: the first of this kind on file
        std::function<std::string(TKIVForm &)> file;
    } cases[] = {
        {"the cassette's open", "open", [](TKIVForm &f) { return f.Doc().GetFTmpCassetteFileName(); }},
        {"the cassette's read", "read", [](TKIVForm &f) { return f.Doc().GetFTmpCassetteFileName(); }},
        {"the Strings part's read", "read", [](TKIVForm &f) { return NotePartNames(f.Doc().FTmpRTFFileName, 0).Strings; }},
        {"the Notes part's read", "read", [](TKIVForm &f) { return NotePartNames(f.Doc().FTmpRTFFileName, 0).Notes; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work, docs;
        ScopedScriptedDialogs ui;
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
        form->Notes.reNotes->setPlainText(QStringLiteral("Read chapter 3"));
        ASSERT_TRUE(form->SaveAsDocument());
        form->Doc().CloseCassetteStream();
        const std::string file = c.file(*form);
        const std::string before = fixture::read(file);
        ASSERT_FALSE(before.empty());

        const auto reload = [&] {
            form->ReadCassetteFooter();
            form->SaveNotes();
            form->FinishNotesWrites();
            form->Doc().CloseCassetteStream();
        };
        size_t at = 0;
        {
            InjectedFault count(work.path(), "count", 0);
            reload();
        }
        const auto calls = FileFaults::Counted();
        for (size_t i = 0; i < calls.size() && at == 0; ++i)
            if (calls[i].kind == std::string(c.kind) && calls[i].path == file)
                at = i + 1;
        ASSERT_NE(at, 0u) << "the reload reads " << file;
        ui->shown.clear();
        {
            InjectedFault fault(work.path(), "eio", at);
            reload();
            ASSERT_TRUE(FileFaults::Injected());
        }
        EXPECT_EQ(form->Doc().CurrentKIVFile, lecture);
        EXPECT_EQ(fixture::read(file), before);
        EXPECT_TRUE(boxTells(*ui.dialogs, file)) << (ui->shown.empty() ? std::string("no box") : ui->shown.back().text.toStdString());
        form->Doc().CloseCassetteStream();
        form.reset();
    }
}
