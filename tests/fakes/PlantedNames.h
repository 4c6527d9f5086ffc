#pragma once
// What a neighbour plants in a folder that others may write (1777, as /tmp): under a name the
// program is about to use, a link to nowhere, a link to one of the victim's private files, a FIFO
// or a file of another user that anyone may write. Each planted thing and everything outside
// the folder must be left exactly as it was, and nothing may wait on the FIFO.
#include "../recorder/FifoWatchdog.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace planted {

enum class Kind { DanglingLink, PrivateLink, Fifo, OtherUsersFile };
inline const Kind Kinds[] = {Kind::DanglingLink, Kind::PrivateLink, Kind::Fifo, Kind::OtherUsersFile};
inline const char *KindName(Kind kind)
{
    switch (kind) {
    case Kind::DanglingLink: return "a link to nowhere";
    case Kind::PrivateLink: return "a link to a private file";
    case Kind::Fifo: return "a FIFO";
    case Kind::OtherUsersFile: return "another user's file";
    }
    return "";
}

// The user the planted things belong to when the test may give them away (root only).
constexpr uid_t OtherUser = 65534;

inline std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder anyone may write in, with the sticky bit; path ends in "/".
struct SharedFolder {
    SharedFolder() { ::chmod(dir.path().toUtf8().constData(), 01777); }
    std::string path() const { return dir.path().toStdString() + "/"; }
    QTemporaryDir dir;
};

// Outside the shared folder: the victim's private file and the place a dangling link points at.
struct Outside {
    Outside() : Private(dir.path().toStdString() + "/private"), Nowhere(dir.path().toStdString() + "/nowhere")
    {
        std::ofstream(Private) << "the victim's private text";
        ::chmod(Private.c_str(), 0600);
        ::stat(Private.c_str(), &Before);
    }
    void ExpectUntouched() const
    {
        struct stat st {};
        EXPECT_NE(::lstat(Nowhere.c_str(), &st), 0) << "a file was made where the link points";
        EXPECT_EQ(ReadText(Private), "the victim's private text");
        ASSERT_EQ(::stat(Private.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, Before.st_mtim.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, Before.st_mtim.tv_nsec);
        EXPECT_EQ(st.st_mode, Before.st_mode);
    }
    QTemporaryDir dir;
    std::string Private, Nowhere;
    struct stat Before {};
};

// One planted thing; removed again when it goes.
class Planted {
public:
    Planted(const std::string &path, Kind kind, const Outside &outside) : FPath(path), FKind(kind)
    {
        const bool root = ::geteuid() == 0;
        switch (kind) {
        case Kind::DanglingLink:
            FMade = ::symlink(outside.Nowhere.c_str(), path.c_str()) == 0;
            break;
        case Kind::PrivateLink:
            FMade = ::symlink(outside.Private.c_str(), path.c_str()) == 0;
            break;
        case Kind::Fifo:
            FFifo = std::make_unique<FifoWatchdog>(path);
            FMade = FFifo->Made();
            break;
        case Kind::OtherUsersFile:
            if (!root)
                return;
            std::ofstream(path) << "another user's text";
            FMade = ::chmod(path.c_str(), 0666) == 0;
            break;
        }
        if (FMade && root)
            FMade = ::lchown(path.c_str(), OtherUser, OtherUser) == 0;
        ::lstat(path.c_str(), &FBefore);
    }
    ~Planted()
    {
        FFifo.reset();
        ::unlink(FPath.c_str());
    }
    Planted(const Planted &) = delete;
    Planted &operator=(const Planted &) = delete;

    // False when this kind cannot be planted here (another user's file needs root).
    bool Made() const { return FMade; }
    void ExpectUntouched() const
    {
        struct stat st {};
        ASSERT_EQ(::lstat(FPath.c_str(), &st), 0) << "the planted thing is gone";
        EXPECT_EQ(st.st_ino, FBefore.st_ino);
        EXPECT_EQ(st.st_mode, FBefore.st_mode);
        EXPECT_EQ(st.st_uid, FBefore.st_uid);
        EXPECT_EQ(st.st_size, FBefore.st_size);
        if (FKind == Kind::OtherUsersFile) {
            EXPECT_EQ(ReadText(FPath), "another user's text");
        }
        if (FFifo) {
            EXPECT_FALSE(FFifo->Fired()) << "the FIFO was opened";
        }
    }

private:
    std::string FPath;
    Kind FKind;
    bool FMade = false;
    std::unique_ptr<FifoWatchdog> FFifo;
    struct stat FBefore {};
};

// Runs run once for every name (in folder) and every kind of planted thing, each planted alone;
// run checks that its operation succeeded.
inline void ForEach(const std::string &folder, const std::vector<std::string> &names, const std::function<void()> &run)
{
    for (const std::string &name : names)
        for (Kind kind : Kinds) {
            SCOPED_TRACE(name + " planted as " + KindName(kind));
            Outside outside;
            {
                Planted thing(folder + name, kind, outside);
                if (!thing.Made())
                    continue;
                run();
                thing.ExpectUntouched();
            }
            outside.ExpectUntouched();
        }
}

} // namespace planted
