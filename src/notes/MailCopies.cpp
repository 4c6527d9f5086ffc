#include "notes/MailCopies.h"

#include "base/SysUtils.h"
#include "platform/PartialFiles.h"
#include "platform/PrivateFolder.h"
#include "recorder/WorkingFiles.h"

#include <QDir>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace MailCopies {

namespace {

constexpr const char *SESSION_PREFIX = "session-";
constexpr const char *LOCK_SUFFIX = ".lock";

std::string withoutSlash(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// The lock of a session whose name is given, if nobody holds it: taken (and so proving the
// session gone) or absent. An absent lock means the same: a run makes its lock before its folder.
bool sessionEnded(const std::string &lockPath, int &fd)
{
    fd = ::open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return false;
    }
    return true;
}

} // namespace

std::string DefaultFolder()
{
    const std::string cache = WorkingFiles::SystemTempFolder();
    if (cache.empty())
        return (QDir::tempPath() + QStringLiteral("/quorvel-mail")).toStdString();
    return IncludeTrailingPathDelimiter(cache) + "mail";
}

std::string SessionFolder(const std::string &folder)
{
    struct Session {
        std::unique_ptr<PartialFiles::Lock> lock;
        std::string path;
    };
    // Held for the rest of the process: the system lets the locks go when it ends, however.
    static std::mutex guard;
    static std::map<std::string, Session> sessions;
    static pid_t owner = 0;
    static std::string name;

    const std::string base = withoutSlash(folder);
    std::lock_guard<std::mutex> hold(guard);
    if (owner != ::getpid()) {
        // First use, or a child process forked after it: the run's name is its own.
        owner = ::getpid();
        name = SESSION_PREFIX + std::to_string(owner) + "-" + std::to_string(std::time(nullptr));
        sessions.clear();
    }
    auto found = sessions.find(base);
    if (found != sessions.end()) {
        // Made earlier; made again should someone have removed it meanwhile.
        PrivateFolder::Make(found->second.path);
        return found->second.path;
    }
    if (!PrivateFolder::Make(base))
        return {};
    // The lock first, then the folder: a folder whose lock is missing never belongs to a run.
    auto lock = std::make_unique<PartialFiles::Lock>(base + "/" + name + LOCK_SUFFIX);
    if (!lock->Held())
        return {};
    const std::string path = base + "/" + name;
    if (!PrivateFolder::Make(path))
        return {};
    sessions.emplace(base, Session{std::move(lock), path});
    return path;
}

int RemoveStale(const std::string &folder)
{
    namespace fs = std::filesystem;
    const std::string base = withoutSlash(folder);
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(base, error)))
        return 0;
    int removed = 0;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(base, error))
        names.push_back(entry.path().filename().string());
    for (const auto &name : names) {
        if (name.rfind(SESSION_PREFIX, 0) != 0)
            continue;
        const bool isLock = name.size() > std::string(LOCK_SUFFIX).size() &&
                            name.compare(name.size() - 5, 5, LOCK_SUFFIX) == 0;
        const std::string session = base + "/" + (isLock ? name.substr(0, name.size() - 5) : name);
        const std::string lockPath = session + LOCK_SUFFIX;
        // A lock file is looked at through its folder's entry, a lone lock through its own.
        if (isLock && fs::exists(fs::symlink_status(session, error)))
            continue;
        int fd = -1;
        if (!sessionEnded(lockPath, fd))
            continue;
        std::error_code ignored;
        if (!isLock && fs::remove_all(session, ignored) > 0)
            ++removed;
        // The lock goes last, while held, so that no run can take it between.
        if (fd >= 0) {
            ::unlink(lockPath.c_str());
            ::close(fd);
        }
    }
    return removed;
}

} // namespace MailCopies
