#pragma once
// Gives a main window a documents folder and a working folder of the test's own and opens the
// start document there, so that no test touches the user's folders.
#include <QtGlobal>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "app/KIVMainForm.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"

inline void OpenInTestFolders(TKIVForm &form, const std::string &docs, const std::string &work)
{
    form.FDefaultFolder = docs + "/";
    form.Settings.FTempFolderSelection = tfmCustom;
    form.Settings.FTempFolderCustom = work;
    form.SetTempFolder(docs);
    form.OpenStartDocument(std::string());
}

// A test with a main window whose documents and working folders are the test's own, and whose
// message boxes are answered by script. The window is freed before the folders.
class WindowInTestFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("QUORVEL_TEST_HOME"))
            qputenv("HOME", qgetenv("QUORVEL_TEST_HOME"));
        form = std::make_unique<TKIVForm>();
        OpenInTestFolders(*form, docs.path(), work.path());
    }
    void TearDown() override
    {
        form->Doc().CloseCassetteStream();
        form.reset();
    }

    TempDir work, docs;
    ScopedScriptedDialogs boxes;
    std::unique_ptr<TKIVForm> form;
};
