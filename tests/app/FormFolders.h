#pragma once
// Gives a main window a documents folder and a working folder of the test's own and opens the
// start document there, so that no test touches the user's folders.
#include <string>

#include "app/KIVMainForm.h"

inline void OpenInTestFolders(TKIVForm &form, const std::string &docs, const std::string &work)
{
    form.FDefaultFolder = docs + "/";
    form.FTempFolderSelection = tfmCustom;
    form.FTempFolderCustom = work;
    form.SetTempFolder(docs);
    form.OpenStartDocument(std::string());
}
