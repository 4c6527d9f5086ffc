#pragma once
// Sends the open lecture document by e-mail: complete, audio only or text only.
//
// The document is first saved whole to its own file. A partial form is then written to a
// private copy with the same file name in a folder of its own, and that copy is attached: the
// user's file never holds a partial form, and the client, which may read the attachment only
// after the send returns, finds it unchanged. The copies lie on disk in the user's cache folder
// and stay while this run lasts; those of runs that have ended are removed at the next start.
#include "notes/Email.h"
#include "platform/UserInterface.h"
#include "recorder/LectureContainer.h"

#include <functional>
#include <memory>
#include <string>

class ILectureMailHost {
public:
    virtual ~ILectureMailHost() = default;
    // The document's file.
    virtual std::string CurrentFile() const = 0;
    // Saves the whole document to its file (showing its own messages). False when nothing was
    // saved, or when the save had to close the document.
    virtual bool SaveWhole() = 0;
    // The working files a partial copy is written from.
    virtual TContainerSource ContainerSource() = 0;
    virtual void ShowError(const std::string &text) = 0;
    virtual std::unique_ptr<IProgress> MakeProgress() { return nullptr; }
};

// A host made of callbacks, for a window that ties the send to its document.
class LectureMailCallbacks : public ILectureMailHost {
public:
    std::function<std::string()> OnCurrentFile;
    std::function<bool()> OnSaveWhole;
    std::function<TContainerSource()> OnContainerSource;
    std::function<void(const std::string &)> OnShowError;
    std::function<std::unique_ptr<IProgress>()> OnMakeProgress;

    std::string CurrentFile() const override { return OnCurrentFile(); }
    bool SaveWhole() override { return OnSaveWhole(); }
    TContainerSource ContainerSource() override { return OnContainerSource(); }
    void ShowError(const std::string &text) override { OnShowError(text); }
    std::unique_ptr<IProgress> MakeProgress() override { return OnMakeProgress ? OnMakeProgress() : nullptr; }
};

enum TMailSendResult { msSent, msLogonFailed, msNotSaved, msCopyFailed, msClientFailed };

class LectureMailSender {
public:
    // copyFolder takes the private copies (in this run's subfolder, one folder per send).
    LectureMailSender(TEmail &mail, ILectureMailHost &host, std::string copyFolder);

    // Raises EMapiUnavailable, before anything is saved, when no mail client can be reached.
    TMailSendResult Send(TSaveMode mode);
    // The path attached by the last send.
    const std::string &LastAttachment() const { return FLastAttachment; }

    // "mail" in the user's private cache folder.
    static std::string DefaultCopyFolder();
    // Removes the copies of runs that have ended; this run's and other running ones' stay.
    static void PurgeCopies(const std::string &copyFolder);

private:
    bool WritePartialCopy(TSaveMode mode, std::string &copy);

    TEmail &Mail;
    ILectureMailHost &Host;
    std::string CopyFolder;
    std::string FLastAttachment;
};
