#pragma once
// User-interface services answered by a script: records every message box and answers from a
// queue (mrOk / the default when it runs dry); the file dialogs, the save error choice and the
// new-document choice are answered by the hooks a test sets (cancel, Close and OK without them);
// progress is recorded unless a test makes its own; the windows that open by themselves are
// recorded and shown only where a test asks.
#include "platform/UserInterface.h"

#include <deque>
#include <functional>
#include <vector>

class ScriptedDialogs : public UserInterfaceServices {
public:
    int ShowMessage(const MessageRequest &request, QWidget *owner) override
    {
        shown.push_back(request);
        owners.push_back(owner);
        if (onShown)
            onShown(request);
        if (answers.empty())
            return defaultAnswer;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::unique_ptr<IProgress> MakeProgress(QWidget *parent) override
    {
        return makeProgress ? makeProgress(parent) : std::make_unique<Progress>(*this);
    }
    bool OpenDocumentFile(QWidget *, const std::string &initialFolder, std::string &fileName) override
    {
        return openFile && openFile(initialFolder, fileName);
    }
    bool SaveDocumentFile(QWidget *, std::string &fileName) override { return saveFile && saveFile(fileName); }
    TSaveErrorChoice SaveErrorChoice(QWidget *, const std::string &text, const std::string &) override
    {
        return saveError && saveError(text) == secExport ? secExport : secClose;
    }
    bool NewDocumentChoice(QWidget *) override { return newDocument ? newDocument() : true; }
    bool ImportAudioFile(QWidget *, const std::string &filter, const std::string &initialFolder,
                         std::string &fileName) override
    {
        return importFile && importFile(filter, initialFolder, fileName);
    }

    int RunModal(const std::string &caption, const std::function<int()> &run) override
    {
        modals.push_back(caption);
        return runModal ? runModal(run) : 0;
    }

    std::vector<MessageRequest> shown;
    std::vector<QWidget *> owners; // the owner of each box shown
    std::function<void(const MessageRequest &)> onShown; // where set, told of each box as it is shown
    // The windows that asked to be run, by caption; where runModal is set it runs them (it may
    // call run, which shows the window modally), else they are not shown.
    std::vector<std::string> modals;
    std::function<int(const std::function<int()> &run)> runModal;
    std::deque<int> answers;
    int defaultAnswer = mrOk;
    std::function<bool(const std::string &initialFolder, std::string &fileName)> openFile;
    std::function<bool(std::string &fileName)> saveFile;
    std::function<int(const std::string &text)> saveError; // secExport for Export
    std::function<bool()> newDocument;
    std::function<bool(const std::string &filter, const std::string &initialFolder, std::string &fileName)> importFile;
    // Where set, makes the progress displays (a test that watches the real progress window).
    std::function<std::unique_ptr<IProgress>(QWidget *parent)> makeProgress;
    std::vector<std::string> progressCaptions; // one per operation begun
    std::vector<uint32_t> progressColours;     // the gauge colour of each operation begun
    int openProgress = 0;                      // operations begun and not yet ended

private:
    class Progress : public IProgress {
    public:
        explicit Progress(ScriptedDialogs &owner) : FOwner(owner) {}
        ~Progress() override { End(); }
        void Begin(const std::string &caption, int64_t) override
        {
            End();
            FOwner.progressCaptions.push_back(caption);
            FOwner.progressColours.push_back(FColour);
            ++FOwner.openProgress;
            FOpen = true;
        }
        void Advance(int64_t) override {}
        void SetPosition(int64_t) override {}
        void SetColour(uint32_t colour) override { FColour = colour; }
        void End() override
        {
            if (FOpen)
                --FOwner.openProgress;
            FOpen = false;
        }

    private:
        ScriptedDialogs &FOwner;
        bool FOpen = false;
        uint32_t FColour = ProgressOrange;
    };
};

// Installs a ScriptedDialogs for the lifetime of the object.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs() : dialogs(std::make_shared<ScriptedDialogs>()) { previous = UserInterface::Install(dialogs); }
    ~ScopedScriptedDialogs() { UserInterface::Install(previous); }
    ScriptedDialogs *operator->() { return dialogs.get(); }
    std::shared_ptr<ScriptedDialogs> dialogs;

private:
    std::shared_ptr<UserInterfaceServices> previous;
};
