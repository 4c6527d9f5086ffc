// Section names are stored in Windows-1252: what it holds survives, what it cannot hold is named
// before it becomes "?", and every stored name follows the typed names' cleaning rule.
#include "conversion/CassetteDirectory.h"
#include "conversion/TitleCodePage.h"

#include <gtest/gtest.h>

// Each text goes through both converters: FromText also reports what was lost, FromUtf8 must give
// the same bytes.
TEST(TitleCodePage, KeepsWhatWindows1252HoldsAndNamesTheRest)
{
    const struct {
        const char *text;    // UTF-8
        const char *stored;  // Windows-1252
        const char *unstorable;
    } cases[] = {
        {"Physics 3", "Physics 3", ""},
        {"\u20AC \u0152 \u0161 \u201Equoted\u201C", "\x80 \x8C \x9A \x84quoted\x93", ""},
        {"\u00DCbung", "\xDC" "bung", ""},
        {"\u041B\u0435\u043A\u0446\u0438\u044F \u21165", "?????? ?5", "\u041B\u0435\u043A\u0446\u0438\u044F\u2116"},
        {"a\u00E9\u0435\u0435?", "a\xE9??" "?", "\u0435"},
        {"\U0001F600!", "?!", "\U0001F600"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString unstorable;
        const std::string stored = TitleCodePage::FromText(QString::fromUtf8(c.text), &unstorable);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(unstorable.toStdString(), c.unstorable);
        EXPECT_EQ(TitleCodePage::FromUtf8(c.text), c.stored);
        // Only lossless texts can make the return trip, since a "?" no longer tells which
        // character it replaced.
        if (!*c.unstorable)
            EXPECT_EQ(TitleCodePage::ToUtf8(stored), c.text) << "and back";
    }
}

TEST(TitleCodePage, ImportedNamesAreCleanedAsTypedOnesAre)
{
    // Each "%" or "|" becomes one blank and blanks are neither merged nor trimmed, so "Part 1 |
    // 50%" ends as "Part 1", three blanks, "50" and a blank. Only the last extension goes, and an
    // empty tag falls back to the file name.
    const struct {
        bool fromTag;
        const char *tag;
        const char *file;
        const char *name;
    } cases[] = {
        {false, "", "/talks/50% faster.wav", "50  faster"},
        {false, "", "/talks/a|b.x.wav", "a b.x"},
        {false, "", "/talks/\u00DCbung \u20AC.ogg", "\xDC" "bung \x80"},
        {true, "Part 1 | 50%", "/talks/x.mp3", "Part 1   50 "},
        {true, "", "/talks/plain.mp3", "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ImportedSectionName(c.fromTag, c.tag, c.file), c.name) << c.file;
}
