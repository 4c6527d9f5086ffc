/*
 * Holds the one set of user interface services for the whole process, with a fallback that answers
 * at once when nobody is at the screen. Install swaps the shared pointer and Current copies it,
 * both under servicesMutex. A caller that still holds a replaced set can finish with it, because
 * its copy keeps the object alive.
 */
#include "platform/UserInterface.h"

#include <iostream>
#include <mutex>

namespace {

class NoProgress : public IProgress {
public:
    void Begin(const std::string &, int64_t) override {}
    void Advance(int64_t) override {}
    void SetPosition(int64_t) override {}
    void End() override {}
};

class UnattendedServices : public UserInterfaceServices {
public:
    int ShowMessage(const MessageRequest &request, QWidget *) override
    {
        std::cerr << "[message box] " << request.caption.toStdString() << ": " << request.text.toStdString() << "\n";
        // The order of the pairs picks the answer, not the order of the bits: a request with mbNo
        // and mbCancel gets mrNo, and adding mbYes makes it mrYes.
        for (auto [bit, result] : {std::pair{mbYes, mrYes}, {mbOK, mrOk}, {mbNo, mrNo}, {mbCancel, mrCancel},
                                   {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore}})
            if (request.buttons & bit)
                return result;
        return mrOk;
    }
    std::unique_ptr<IProgress> MakeProgress(QWidget *) override { return std::make_unique<NoProgress>(); }
    bool OpenDocumentFile(QWidget *, const std::string &, std::string &) override { return false; }
    bool SaveDocumentFile(QWidget *, std::string &) override { return false; }
    TSaveErrorChoice SaveErrorChoice(QWidget *, const std::string &, const std::string &) override { return secClose; }
    bool NewDocumentChoice(QWidget *) override { return true; }
    int RunModal(const std::string &caption, const std::function<int()> &) override
    {
        std::cerr << "[window not shown] " << caption << "\n";
        return 0;
    }
};

std::mutex servicesMutex;
// Returns the pointer itself, not a copy, so callers hold servicesMutex while they use it.
std::shared_ptr<UserInterfaceServices> &installed()
{
    static std::shared_ptr<UserInterfaceServices> services = std::make_shared<UnattendedServices>();
    return services;
}

} // namespace

namespace UserInterface {

std::shared_ptr<UserInterfaceServices> Install(std::shared_ptr<UserInterfaceServices> services)
{
    std::lock_guard lock(servicesMutex);
    // This copy keeps the old set alive through the assignment, so its destructor cannot run under
    // the lock.
    auto old = installed();
    installed() = services ? std::move(services) : std::make_shared<UnattendedServices>();
    return old;
}

std::shared_ptr<UserInterfaceServices> Current()
{
    std::lock_guard lock(servicesMutex);
    return installed();
}

} // namespace UserInterface
