#pragma once
// The file dialogs of the document commands, behind an interface so that tests can answer them.
#include <string>

class IDocumentFileDialogs {
public:
    virtual ~IDocumentFileDialogs() = default;
    // "Open Lecture File": fileName holds the proposed name on entry and the chosen one on
    // return; false when the user cancels.
    virtual bool OpenFile(const std::string &initialFolder, std::string &fileName) = 0;
    // "Save Lecture File", likewise.
    virtual bool SaveFile(std::string &fileName) = 0;
};
