/*
 * Checks the text and folder helpers and the filter in front of the opener, where a lambda takes
 * the place of the desktop and only notes what it is given.
 */
#include "app/ShellUtils.h"
#include "platform/Shell.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(ShellUtils, StripAmpersandsRemovesEveryMark)
{
    EXPECT_EQ(StripAmpersands("&Slow"), "Slow");
    EXPECT_EQ(StripAmpersands("a&&b&"), "ab");
    EXPECT_EQ(StripAmpersands(""), "");
}

TEST(ShellUtils, SpecialFoldersAndUnknownNumbers)
{
    EXPECT_EQ(GetShellFolderPath(0x7fff), "");
    const std::string personal = GetSpecialFolderPath(Shell::CSIDL_PERSONAL);
    ASSERT_FALSE(personal.empty());
    EXPECT_TRUE(QDir(QString::fromStdString(personal)).exists());
    EXPECT_EQ(GetShellFolderPath(Shell::CSIDL_PERSONAL), personal);
}

TEST(ShellUtils, OnlyLinksAndExistingFilesAreOpened)
{
    std::vector<std::string> opened;
    Shell::SetOpener([&](const std::string &t) { opened.push_back(t); return true; });
    EXPECT_TRUE(Shell::Open("https://example.org/help"));
    EXPECT_TRUE(Shell::Open("mailto:support@example.org"));
    EXPECT_FALSE(Shell::Open("file:///etc/passwd"));
    EXPECT_FALSE(Shell::Open("javascript:alert(1)"));
    EXPECT_FALSE(Shell::Open("/no/such/file.html"));
    EXPECT_FALSE(Shell::Open("relative.html"));
    // The lambda holds `opened` by reference, so it is taken out before that vector goes away.
    Shell::SetOpener(nullptr);
    // Six calls, but only the https and mailto links got as far as the opener.
    EXPECT_EQ(opened.size(), 2u);
}
