#pragma once
// The program's own user-interface services: the Unicode message form for the message boxes,
// the progress window for long operations, the Unicode file dialogs for the document files, the
// save error box and the new-document dialog; the windows that open by themselves are run.
// Installed once at start-up.
#include "platform/UserInterface.h"

#include <QString>

class QFontMetrics;

// The message text with break chances (zero-width spaces) after the "/" and "\\" of each word
// wider than maxWidth, and every few letters where a part is still too wide, so that a box
// wrapping its text at that width keeps a long path inside the screen. Other text is unchanged.
QString WrappableMessageText(const QString &text, const QFontMetrics &metrics, int maxWidth);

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
