#pragma once
// The program's own user-interface services: the Unicode message form for the message boxes,
// the progress window for long operations, the Unicode file dialogs for the document files, the
// save error box and the new-document dialog; the windows that open by themselves are run.
// Installed once at start-up.
#include "platform/UserInterface.h"

class QtUserInterface : public UserInterfaceServices {
public:
    int ShowMessage(const MessageRequest &request, QWidget *parent) override;
    std::unique_ptr<IProgress> MakeProgress(QWidget *parent) override;
    bool OpenDocumentFile(QWidget *parent, const std::string &initialFolder, std::string &fileName) override;
    bool SaveDocumentFile(QWidget *parent, std::string &fileName) override;
    TSaveErrorChoice SaveErrorChoice(QWidget *parent, const std::string &text, const std::string &helpFolder) override;
    bool NewDocumentChoice(QWidget *parent) override;
    bool ImportAudioFile(QWidget *parent, const std::string &filter, const std::string &initialFolder,
                         std::string &fileName) override;
    int RunModal(const std::string &, const std::function<int()> &run) override { return run(); }
};
