// A folder held by descriptor: once another user has renamed it away and put a link to another
// of this user's folders under its name, every call on a name in it still reaches the folder
// held, and the other folder is left exactly as it was.
#include "platform/OwnFiles.h"

#include "fakes/SecondUser.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as empty, so this alone does not tell a missing file from an
// empty one; filesIn does, by its names.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// Takes over the descriptor and closes it. A failed open (-1) or a failed read gives an empty
// text, and a single read of up to 256 bytes is enough for the short texts used here.
std::string readFd(int fd)
{
    std::string text(256, '\0');
    const ssize_t got = fd >= 0 ? ::read(fd, text.data(), text.size()) : -1;
    if (fd >= 0)
        ::close(fd);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// Maps each name to its content. The map sorts the names, so two snapshots compare equal whatever
// order readdir gives; names starting with a dot are skipped, "." and ".." among them.
std::map<std::string, std::string> filesIn(const std::string &folder)
{
    std::map<std::string, std::string> files;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *e = ::readdir(dir))
            if (e->d_name[0] != '.')
                files[e->d_name] = readFile(folder + "/" + e->d_name);
        ::closedir(dir);
    }
    return files;
}

} // namespace

TEST(HeldFolder, EveryCallReachesTheFolderHeldAfterItsPathWasTurnedElsewhere)
{
    TempDir root;
    const std::string shared = root.file("project"), mine = shared + "/mine", gone = shared + "/gone", other = root.file("other");
    // The second user must be able to pass through the root to reach the shared folder.
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    // The mode given to mkdir is cut by the umask (0777 under 022 becomes 0755), and the second
    // user could then not rename anything in here.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0); // a shared project folder, no sticky bit
    ASSERT_EQ(::mkdir(mine.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    for (const char *name : {"~$mvkiv.cas", "~$mvkiv_Notes_0.rtf"})
        writeFile(mine + "/" + name, std::string("held ") + name);
    // The same names with other texts, plus a journal and a digest the held folder lacks: a call
    // that went astray would read "crashed", find the journal or run into the digest.
    for (const char *name : {"~$mvkiv.cas", "~$mvkiv.jnl", "~$mvkiv_Notes_0.rtf", "~$mvkiv_Digest_0.rtf"})
        writeFile(other + "/" + name, std::string("crashed ") + name);
    const auto otherBefore = filesIn(other);

    OwnFiles::HeldFolder held;
    // Taken while the path still leads to the real folder; the swap below must come after it.
    ASSERT_TRUE(held.Take(mine + "/"));
    EXPECT_TRUE(held.LeadsHere());
    // Renaming needs write permission on the parent only, so the second user can move a folder
    // owned by someone else.
    ASSERT_TRUE(secondUser::Run([&] {
        return ::rename(mine.c_str(), gone.c_str()) == 0 && ::symlink(other.c_str(), mine.c_str()) == 0;
    }));
    EXPECT_FALSE(held.LeadsHere());

    const std::string at = mine + "/";
    struct Case {
        const char *what;
        // The cases build on each other and must run in this order: the reads need the .cas file
        // before Rename moves it, and the final listing shows what Remove, Create and Rename left.
        std::function<void()> check;
    } cases[] = {
        {"Open reads the held file", [&] { EXPECT_EQ(readFd(OwnFiles::Open(at + "~$mvkiv.cas", O_RDONLY)), "held ~$mvkiv.cas"); }},
        {"OpenRegular reads the held file", [&] { EXPECT_EQ(readFd(OwnFiles::OpenRegular(at + "~$mvkiv.cas", O_RDONLY)), "held ~$mvkiv.cas"); }},
        {"Stat sees the held folder",
         [&] {
             struct stat st {};
             EXPECT_NE(OwnFiles::Stat(at + "~$mvkiv.jnl", &st), 0) << "the other folder's journal";
             EXPECT_TRUE(OwnFiles::IsOwn(at + "~$mvkiv.cas"));
         }},
        {"Remove removes from the held folder", [&] { EXPECT_TRUE(OwnFiles::Remove(at + "~$mvkiv_Notes_0.rtf")); }},
        {"Create makes the file in the held folder",
         [&] {
             const int fd = OwnFiles::Create(at + "~$mvkiv_Digest_0.rtf", 0600);
             EXPECT_GE(fd, 0);
             if (fd >= 0)
                 ::close(fd);
         }},
        {"Rename moves within the held folder", [&] { EXPECT_TRUE(OwnFiles::Rename(at + "~$mvkiv.cas", at + "~$mvkiv.sp1")); }},
        {"OpenFolder lists the held folder",
         [&] {
             std::set<std::string> names;
             DIR *dir = OwnFiles::OpenFolder(at);
             ASSERT_NE(dir, nullptr);
             while (const dirent *e = ::readdir(dir))
                 if (e->d_name[0] != '.')
                     names.insert(e->d_name);
             ::closedir(dir);
             // Of the two files at the start, the notes were removed and .cas became .sp1; the
             // digest was created.
             EXPECT_EQ(names, (std::set<std::string>{"~$mvkiv.sp1", "~$mvkiv_Digest_0.rtf"}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
    EXPECT_EQ(filesIn(other), otherBefore) << "the folder the link leads to was changed";
    // The held folder now lies under its new name: the renamed file kept its text, and the digest
    // is empty because it was only created.
    EXPECT_EQ(filesIn(gone), (std::map<std::string, std::string>{{"~$mvkiv.sp1", "held ~$mvkiv.cas"}, {"~$mvkiv_Digest_0.rtf", ""}}));

    held.Release();
    // The same path now follows the link, which also proves that the link was in place during the
    // cases above.
    EXPECT_EQ(readFd(OwnFiles::Open(at + "~$mvkiv.cas", O_RDONLY)), "crashed ~$mvkiv.cas") << "released, the path leads where it leads";
}
