#include "platform/Registry.h"

#include <QFile>
#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
void resetStore()
{
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::ClassesRoot)));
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
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "CurrentFolder", "/tmp/a \"b\"\\c\nd/"));
    EXPECT_TRUE(Registry::KeyExists(Hive::CurrentUser, "software\\morvanta")); // every level is a key
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, "SOFTWARE\\MORVANTA\\QUORVEL\\4.5", "currentfolder").value(),
              "/tmp/a \"b\"\\c\nd/");
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "", "default"));
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "").value(), "default");
    EXPECT_TRUE(Registry::DeleteValue(Hive::CurrentUser, key, "CURRENTFOLDER"));
    EXPECT_FALSE(Registry::DeleteValue(Hive::CurrentUser, key, "CurrentFolder"));
    EXPECT_EQ(Registry::ValueNames(Hive::CurrentUser, key), std::vector<std::string>{""});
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
    f.write("Quorvel settings 1\n\n[Software\\Morvanta\\Quorvel\\4.5]\n\"MicSense\"=\"4\"\n"
            "garbage \x01\xff line\n\"Half=\"open\n\"NoTray\"=\"YES\"\n");
    f.close();
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, "Software\\Morvanta\\Quorvel\\4.5", "MicSense").value_or(""), "4");
    const std::string report = Registry::TakeDamageReport();
    EXPECT_NE(report.find("damaged"), std::string::npos);
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, "Software\\Morvanta\\Quorvel\\4.5", "NoTray").value_or(""), "YES");
    // The damaged original is kept beside the store.
    const QStringList aside = QDir(QString::fromStdString(file.substr(0, file.rfind('/'))))
                                  .entryList({QStringLiteral("user.reg.damaged-*")});
    EXPECT_EQ(aside.size(), 1);
    // A file that is not a settings file at all leaves an empty store, still kept aside.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "MicSense", "1"));
    ASSERT_EQ(::stat(Registry::HiveFile(Hive::CurrentUser).c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino); // an atomic rewrite would give a new file
    ASSERT_TRUE(Registry::WriteString(Hive::CurrentUser, key, "MicSense", "2"));
    ASSERT_EQ(::stat(Registry::HiveFile(Hive::CurrentUser).c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, key, "MicSense").value_or(""), "2");
}
