// The power cut's model of what is durable (see PowerCut.h). Its own file calls pass the injected
// faults straight (InsideScope), so that they are neither counted nor failed.
#include "PowerCut.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "FileFaultsGate.h"

namespace {

using FileFaults::Inner::InsideScope;

// A file, as one identity for as long as the model runs (an inode number may come back for a new
// file once the old one is gone from the disk, while a durable name still stands for the old).
struct File {
    std::string durable;
    mode_t mode = 0600;
};

// A subfolder or anything else that is not a regular file: kept or removed as an entry only.
constexpr size_t kOther = static_cast<size_t>(-1);

struct Folder {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    std::map<std::string, size_t> durable; // name -> file (or kOther)
};

struct Model {
    std::mutex lock;
    bool started = false;
    std::vector<File> files;
    std::map<std::pair<dev_t, ino_t>, size_t> live; // the file each inode is now
    std::vector<Folder> folders;
};

Model &model()
{
    static Model *m = new Model; // never destroyed: calls come until the very end
    return *m;
}

std::string contentOf(int fd)
{
    std::string content;
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n <= 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return content;
}

// The content of the file behind fd, whatever it was opened for (through /proc, which opens the
// same inode again for reading).
std::string contentBehind(int fd)
{
    const int copy = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
    if (copy < 0)
        return {};
    std::string content = contentOf(copy);
    ::close(copy);
    return content;
}

size_t identity(Model &m, const struct stat &st)
{
    const auto key = std::make_pair(st.st_dev, st.st_ino);
    if (const auto it = m.live.find(key); it != m.live.end())
        return it->second;
    // Not seen before: made after the start by a call the model did not follow; nothing durable.
    m.files.push_back({std::string(), static_cast<mode_t>(st.st_mode & 07777)});
    return m.live[key] = m.files.size() - 1;
}

// The folder's entries now (name -> file), the content of each file read when wanted.
std::map<std::string, size_t> entries(Model &m, const Folder &folder, bool readContent)
{
    std::map<std::string, size_t> now;
    const int dirFd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
    if (!dir) {
        if (dirFd >= 0)
            ::close(dirFd);
        return now;
    }
    while (const dirent *e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISREG(st.st_mode)) {
            now[name] = kOther;
            continue;
        }
        const size_t file = identity(m, st);
        now[name] = file;
        if (readContent) {
            const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                m.files[file].durable = contentOf(fd);
                m.files[file].mode = st.st_mode & 07777;
                ::close(fd);
            }
        }
    }
    ::closedir(dir);
    return now;
}

void removeTree(int dirFd, const std::string &name)
{
    if (::unlinkat(dirFd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DIR *dir = sub < 0 ? nullptr : ::fdopendir(sub)) {
        std::vector<std::string> names;
        while (const dirent *e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        for (const std::string &n : names)
            removeTree(sub, n);
        ::closedir(dir);
    } else if (sub >= 0) {
        ::close(sub);
    }
    ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
}

void writeAll(int fd, const std::string &content)
{
    for (size_t done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

namespace PowerCut {

void Start(const std::vector<std::string> &paths)
{
    InsideScope inside;
    Model &m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.files.clear();
    m.live.clear();
    m.folders.clear();
    for (const std::string &path : paths) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        Folder folder{path, st.st_dev, st.st_ino, {}};
        folder.durable = entries(m, folder, true);
        m.folders.push_back(folder);
    }
    m.started = true;
}

void Stop()
{
    Model &m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    m.started = false;
}

bool Started()
{
    Model &m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.started;
}

void Created(int fd)
{
    InsideScope inside;
    Model &m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    struct stat st {};
    if (!m.started || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    m.files.push_back({std::string(), static_cast<mode_t>(st.st_mode & 07777)});
    m.live[{st.st_dev, st.st_ino}] = m.files.size() - 1;
}

void Synced(int fd)
{
    InsideScope inside;
    Model &m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    struct stat st {};
    if (!m.started || ::fstat(fd, &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        for (Folder &folder : m.folders)
            if (folder.dev == st.st_dev && folder.ino == st.st_ino)
                folder.durable = entries(m, folder, false);
        return;
    }
    const auto known = m.live.find({st.st_dev, st.st_ino});
    if (!S_ISREG(st.st_mode) || known == m.live.end())
        return; // a file of no watched folder
    File &file = m.files[known->second];
    file.durable = contentBehind(fd);
    file.mode = st.st_mode & 07777;
}

void SyncedAll()
{
    InsideScope inside;
    Model &m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.started)
        return;
    for (Folder &folder : m.folders)
        folder.durable = entries(m, folder, true);
}

void Cut()
{
    InsideScope inside;
    Model &m = model();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!m.started)
        return;
    for (const Folder &folder : m.folders) {
        const std::map<std::string, size_t> now = entries(m, folder, false);
        const int dirFd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0)
            continue;
        for (const auto &[name, file] : now) {
            const auto kept = folder.durable.find(name);
            if (kept == folder.durable.end())
                removeTree(dirFd, name);
            else if (kept->second != file && kept->second != kOther)
                ::unlinkat(dirFd, name.c_str(), 0); // another file under the name: made anew below
        }
        for (const auto &[name, file] : folder.durable) {
            if (file == kOther)
                continue;
            const File &f = m.files[file];
            const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, f.mode);
            if (fd < 0)
                continue;
            writeAll(fd, f.durable);
            (void)::fchmod(fd, f.mode);
            ::close(fd);
        }
        ::close(dirFd);
    }
    m.started = false;
}

} // namespace PowerCut
