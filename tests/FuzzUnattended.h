#pragma once
// The user-interface services of a fuzz entry that drives a command: no one at the screen, so
// every box takes its first button and progress shows nothing. Installed on the first call and
// kept for the life of the process.
#include "platform/UserInterface.h"

#include <memory>

inline void InstallUnattended()
{
    class Unattended : public UserInterfaceServices {
    public:
        int ShowMessage(const MessageRequest &, QWidget *) override { return mrOk; }
        std::unique_ptr<IProgress> MakeProgress(QWidget *) override { return std::make_unique<Quiet>(); }
        bool OpenDocumentFile(QWidget *, const std::string &, std::string &) override { return false; }
        bool SaveDocumentFile(QWidget *, std::string &) override { return false; }
        TSaveErrorChoice SaveErrorChoice(QWidget *, const std::string &, const std::string &) override { return secClose; }
        bool NewDocumentChoice(QWidget *) override { return true; }

    private:
        struct Quiet : IProgress {
            void Begin(const std::string &, int64_t) override {}
            void Advance(int64_t) override {}
            void End() override {}
        };
    };
    static const bool installed = [] {
        UserInterface::Install(std::make_shared<Unattended>());
        return true;
    }();
    (void)installed;
}
