// Private folders: made closed to others, and refused when someone else owns them, others may
// enter them, or they are not real folders.
#include "platform/PrivateFolder.h"

#include "fakes/TempDir.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// lstat reads the entry itself, not what a link leads to. If the call fails, the zeroed struct
// gives 0, which matches none of the modes expected here.
mode_t modeOf(const std::string &path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 0777;
}
} // namespace

TEST(PrivateFolder, MadeClosedToOthersAndRefusedWhenOthersCouldReachIt)
{
    TempDir dir;
    // The parents a and b do not exist yet, so Make has to create the whole chain, and the path it
    // gets ends in a slash.
    const std::string made = dir.file("a/b/Quorvel/");
    ASSERT_TRUE(PrivateFolder::Make(made));
    EXPECT_EQ(modeOf(dir.file("a/b/Quorvel")), 0700u);
    EXPECT_TRUE(PrivateFolder::Make(made)) << "an existing private folder is fine";

    struct Case {
        const char *name;
        mode_t mode;
    } loose[] = {{"group", 0770}, {"world", 0755}, {"open", 0777}};
    for (const auto &c : loose) {
        const std::string path = dir.file(c.name);
        // The umask may cut the mode given to mkdir, so chmod sets the exact bits afterwards.
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        ::chmod(path.c_str(), c.mode);
        EXPECT_FALSE(PrivateFolder::Make(path)) << c.name;
        EXPECT_EQ(modeOf(path), c.mode) << "a refused folder is left as it is";
    }
    ASSERT_EQ(::symlink(made.c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(PrivateFolder::Make(dir.file("link"))) << "a link can point anywhere";
    ASSERT_EQ(::close(::creat(dir.file("file").c_str(), 0600)), 0);
    EXPECT_FALSE(PrivateFolder::Make(dir.file("file")));
    // Only root can give a folder away to another user, so this part needs a root run. The mode is
    // 0700 as it should be, which leaves the owner as the only ground for refusal.
    if (::geteuid() == 0) {
        const std::string foreign = dir.file("foreign");
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(PrivateFolder::Make(foreign)) << "a folder someone else made first";
    }

    const std::string unique = PrivateFolder::MakeUnique(dir.path(), "quorvel-");
    ASSERT_FALSE(unique.empty());
    EXPECT_EQ(modeOf(unique), 0700u);
    EXPECT_NE(unique, PrivateFolder::MakeUnique(dir.path(), "quorvel-"));
}
