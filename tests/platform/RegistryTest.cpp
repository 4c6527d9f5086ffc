/*
 * Drives the settings store through Registry's static calls and checks the answers against the
 * store file on disk. Tests on the common store begin with resetStore, since the file, its damaged
 * copies and a pending damage report outlive a single test. They then write through Registry, or
 * change the file's bytes, its permissions or its writer behind Registry's back, and read the
 * values again. Damage does not come back from the read that meets it: the read comes first, and
 * TakeDamageReport hands over the text afterwards.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Both hive files go first and the pending report is taken last, its text dropped, so that a later
// check for an empty report speaks of the running test alone.
void resetStore()
{
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::ClassesRoot)));
    // Damaged copies kept by an earlier run of these tests (--gtest_repeat) are not this run's.
    const QFileInfo store(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
    QDir folder = store.dir();
    for (const QString &name : folder.entryList({QStringLiteral("*.reg.damaged-*")}, QDir::Files))
        folder.remove(name);
    Registry::TakeDamageReport();
}
} // namespace

TEST(Registry, KeysAndValuesAreCaseInsensitiveAndKeepTheirText)
{
    resetStore();
    const std::string key = "Software\\Morvanta\\Quorvel\\4.5";
    EXPECT_FALSE(Registry::KeyExists(Hive::CurrentUser, key));
    EXPECT_FALSE(Registry::ReadString(Hive::CurrentUser, key, "X"));
    EXPECT_FALSE(Registry::WriteString(Hive::CurrentUser, key, "X", "1", false)); // no create: key missing
    // The quotes, the backslash and the line break all have a meaning in the store's quoted,
    // line-based text, so they come back unchanged only if writing and reading treat them alike.
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "CurrentFolder", "/tmp/a \"b\"\\c\nd/"));
    EXPECT_TRUE(Registry::KeyExists(Hive::CurrentUser, "software\\morvanta")); // every level is a key
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, "SOFTWARE\\MORVANTA\\QUORVEL\\4.5", "currentfolder").value(),
              "/tmp/a \"b\"\\c\nd/");
    // The empty name is a value of its own under the key. It outlives the deletion of
    // CurrentFolder below and is then the one name listed.
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "", "default"));
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "").value(), "default");
    EXPECT_TRUE(Registry::DeleteValue(Hive::CurrentUser, key, "CURRENTFOLDER"));
    EXPECT_FALSE(Registry::DeleteValue(Hive::CurrentUser, key, "CurrentFolder"));
    EXPECT_EQ(Registry::ValueNames(Hive::CurrentUser, key), std::vector<std::string>{""});
    // Deleting a key takes its whole subtree: the 4.5 key two levels down goes with it, while the
    // parent Software stays.
    EXPECT_TRUE(Registry::DeleteKey(Hive::CurrentUser, "Software\\Morvanta"));
    EXPECT_FALSE(Registry::KeyExists(Hive::CurrentUser, key));
    EXPECT_TRUE(Registry::KeyExists(Hive::CurrentUser, "Software"));
    EXPECT_TRUE(Registry::TakeDamageReport().empty());
}

TEST(Registry, DamagedStoreIsKeptAsideReportedAndTheReadableValuesSurvive)
{
    resetStore();
    const std::string file = Registry::HiveFile(Hive::CurrentUser);
    QDir().mkpath(QString::fromStdString(file.substr(0, file.rfind('/'))));
    QFile f(QString::fromStdString(file));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Good values stand before and after the two broken lines, so the test can tell a reader that
    // skips a bad line from one that stops there: MicSense comes first, NoTray last.
    f.write("Quorvel settings 1\n\n[Software\\Morvanta\\Quorvel\\4.5]\n\"MicSense\"=\"4\"\n"
            "garbage \x01\xff line\n\"Half=\"open\n\"NoTray\"=\"YES\"\n");
    f.close();
    // This read is what parses the file and finds the damage, so it has to come before the report
    // is taken.
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, "Software\\Morvanta\\Quorvel\\4.5", "MicSense").value_or(""), "4");
    const std::string report = Registry::TakeDamageReport();
    EXPECT_NE(report.find("damaged"), std::string::npos);
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, "Software\\Morvanta\\Quorvel\\4.5", "NoTray").value_or(""), "YES");
    // The damaged original is kept beside the store.
    const QStringList aside = QDir(QString::fromStdString(file.substr(0, file.rfind('/'))))
                                  .entryList({QStringLiteral("user.reg.damaged-*")});
    // The store has been read twice by now, yet one damaged file gives one copy. The count holds
    // only because resetStore cleared the copies of earlier runs.
    EXPECT_EQ(aside.size(), 1);
    // A file that is not a settings file at all leaves an empty store, still kept aside.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Opening for writing alone has emptied the file, so these bytes are all it holds and there is
    // no heading or value to save.
    f.write("\x89PNG binary");
    f.close();
    EXPECT_FALSE(Registry::ReadString(Hive::CurrentUser, "Software\\Morvanta\\Quorvel\\4.5", "MicSense"));
    EXPECT_FALSE(Registry::TakeDamageReport().empty());
    EXPECT_TRUE(Registry::WriteString(Hive::CurrentUser, "A", "b", "c"));
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, "A", "b").value_or(""), "c");
}

TEST(Registry, WritingTheSameTextAgainLeavesTheStoreFileAlone)
{
    resetStore();
    const std::string key = "Software\\Morvanta\\Quorvel\\4.5";
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "MicSense", "1"));
    struct stat before {}, after {};
    ASSERT_EQ(::stat(Registry::HiveFile(Hive::CurrentUser).c_str(), &before), 0);
    // A write that changes nothing still reports success; callers cannot tell it from one that
    // reached the disk.
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "MicSense", "1"));
    ASSERT_EQ(::stat(Registry::HiveFile(Hive::CurrentUser).c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino); // an atomic rewrite would give a new file
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "MicSense", "2"));
    ASSERT_EQ(::stat(Registry::HiveFile(Hive::CurrentUser).c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "MicSense").value_or(""), "2");
}

TEST(Registry, AStoreThatCannotBeReadIsReportedAndNeverReplaced)
{
    resetStore();
    const std::string key = "Software\\Morvanta\\Quorvel\\4.5";
    // Two values are stored so that a replacement holding only the later OnTop would show as a
    // loss.
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "MicSense", "4"));
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "NoTray", "YES"));
    const QString file = QString::fromStdString(Registry::HiveFile(Hive::CurrentUser));
    const QString folder = QFileInfo(file).absolutePath();
    QFile original(file);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();

    // The file belongs to someone else (say, a run under sudo); the folder itself is writable, so
    // a careless write would replace the file with a store that holds only the new value.
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto open = all | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    std::vector<QString> parents;
    const QString home = qEnvironmentVariable("QUORVEL_TEST_HOME"); // the test's own folders only
    // Goes up from the parent of the store's folder while the path still lies under the test home.
    // The check for an empty home is needed because every path starts with an empty string, and
    // the walk would then leave the test's folders and never end at the root.
    for (QDir d = QFileInfo(folder).dir(); !home.isEmpty() && d.path().startsWith(home); d.cdUp())
        parents.push_back(d.path());
    // The other user needs the execute bit on each parent to get through to the store's folder;
    // without it the path itself would fail, not the reading of the file.
    for (const QString &p : parents)
        QFile::setPermissions(p, all | QFileDevice::ExeOther);
    QFile::setPermissions(folder, open);
    // With no permission bits even the owner is refused, which is enough for an ordinary run. Root
    // passes over the bits, hence the change of user below.
    QFile::setPermissions(file, QFileDevice::Permissions());
    const bool asRoot = ::getuid() == 0;
    bool unprivileged = !asRoot;
    if (asRoot) { // file access of this thread as an ordinary user (a second call tells the result)
        ::setfsgid(65534);
        ::setfsuid(65534);
        // Each call returns the id that was set before it, not an error, so 65534 from the second
        // call proves that the first one took effect.
        unprivileged = ::setfsgid(65534) == 65534 && ::setfsuid(65534) == 65534;
    }
    // Results are only stored here and checked after the ids and permissions are back. A failing
    // ASSERT would leave the function at once, with the thread still the other user and the
    // folders open.
    const auto value = Registry::ReadString(Hive::CurrentUser, key, "MicSense");
    const bool written = Registry::WriteString(Hive::CurrentUser, key, "OnTop", "ON");
    if (asRoot) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(folder, all);
    for (const QString &p : parents)
        QFile::setPermissions(p, all);
    // If the ids could not be changed, root has read the file as usual and the two results prove
    // nothing.
    if (!unprivileged)
        GTEST_SKIP() << "file access cannot be limited here";

    EXPECT_FALSE(value);
    EXPECT_FALSE(written);
    const std::string report = Registry::TakeDamageReport();
    EXPECT_NE(report.find("cannot be read"), std::string::npos) << report;
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll().toStdString(), before.toStdString());
    // Once the file is readable again its values are back, so the failed read was not remembered
    // as an empty store.
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "NoTray").value_or(""), "YES");
}

TEST(Registry, TheFirstUseRemovesTemporaryFilesOfWritersThatNoLongerRun)
{
    // A folder of its own: temporary files are swept once per store file and process.
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // Set before HiveFile is asked for the path, so that the store and its temporary files lie in
    // the new folder.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const std::string file = Registry::HiveFile(Hive::CurrentUser);
    QDir().mkpath(QString::fromStdString(file.substr(0, file.rfind('/'))));
    // A child that ends at once supplies a process id that was real and is no longer running. It
    // must be waited for, as an ended child keeps its id until then.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const auto put = [](const std::string &name, const char *text) {
        QFile f(QString::fromStdString(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    put(file, "Quorvel settings 1\n\n[Software]\n\"Kept\"=\"yes\"\n");
    // The ending after the tilde decides: the ended child's id marks a file to remove, the
    // parent's id belongs to a running process, and "notes" is no process id at all, so the last
    // two stay.
    const std::string dead = file + ".tmp~" + std::to_string(child);
    const std::string live = file + ".tmp~" + std::to_string(::getppid());
    const std::string other = file + ".tmp~notes";
    for (const std::string &name : {dead, live, other})
        put(name, "Quorvel settings 1\n");

    // The sweep happens during this first read, so the checks for the files have to follow it.
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, "Software", "Kept").value_or(""), "yes");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dead)));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(live)));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(other)));
    EXPECT_TRUE(Registry::TakeDamageReport().empty());
    qputenv("XDG_CONFIG_HOME", saved);
}

// Reads answer from what this process parsed last while the file stays as it was; any other
// writer's change is seen at the next call: another process's atomic rewrite, and an edit in
// place that keeps the file's length.
TEST(Registry, ChangesByOtherWritersAreSeenAtTheNextCall)
{
    resetStore();
    const std::string key = "Software\\Morvanta\\Quorvel\\4.5";
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "MicSense", "1"));
    // Makes this process parse and remember the file, so the later answers show that remembered
    // content is given up when the file changes.
    ASSERT_EQ(Registry::ReadString(Hive::CurrentUser, key, "MicSense").value_or(""), "1");

    const pid_t child = ::fork();
    // The child leaves through _exit, without running the exit handlers inherited from the test
    // program, and passes the result of its write on as the exit status.
    if (child == 0)
        ::_exit(Registry::WriteString(Hive::CurrentUser, key, "MicSense", "2") ? 0 : 1);
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "MicSense").value_or(""), "2");

    const QString file = QString::fromStdString(Registry::HiveFile(Hive::CurrentUser));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray text = f.readAll();
    const qsizetype at = text.indexOf("\"MicSense\"=\"2\"");
    ASSERT_GE(at, 0);
    // Counted from the opening quote, the name takes places 1 to 8, then come a quote, the equals
    // sign and a quote at 9, 10 and 11, so the digit is at 12. One digit for another keeps the
    // length.
    text[at + 12] = '3';
    ::usleep(20000); // a later modification time than the write above
    // readAll left the position at the end, and writing there would append. Rewriting from the
    // start keeps both the file and its size, so neither gives the change away.
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(text), text.size());
    f.close();
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "MicSense").value_or(""), "3");
    // A batch starts from the file as it is too.
    {
        // The inner block ends the batch before NoTray is read back.
        Registry::Batch batch;
        EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "MicSense").value_or(""), "3");
        Registry::WriteString(Hive::CurrentUser, key, "NoTray", "YES");
    }
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "NoTray").value_or(""), "YES");
    EXPECT_TRUE(Registry::TakeDamageReport().empty());
}
