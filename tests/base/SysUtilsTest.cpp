/*
 * Checks number parsing, date and time conversion and the splitting of file paths against fixed
 * values, with the edge cases at which each changes its answer.
 */
#include "base/SysUtils.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(SysUtils, StrToIntDefAcceptsOnlyWholeNumbers)
{
    // 99 is the fallback, so a row expecting it is a refused text. One past the largest int is
    // refused rather than wrapped.
    struct Case { const char *text; int expected; } cases[] = {
        {"42", 42}, {" 7 ", 7}, {"-3", -3}, {"$1F", 31}, {"0x10", 16}, {"", 99}, {"abc", 99},
        {"12abc", 99}, {"2147483647", 2147483647}, {"2147483648", 99}, {"-2147483648", -2147483647 - 1}, {"-", 99},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StrToIntDef(c.text, 99), c.expected) << c.text;
}

TEST(SysUtils, DayNumbersCountFrom30December1899)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2026, 12, 12), 46368.0);
    int y, m, d;
    DecodeDate(46368.75, y, m, d);
    // The date is packed into one number, 2026-12-12 giving 20261212. The fraction .75 is the time
    // of day and must not round the day up.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20261212);
    // A day number that is no number, or beyond any calendar, decodes without fault.
    DecodeDate(std::nan(""), y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991230);
    // The results are not compared here; the calls just have to return.
    DecodeDate(1e300, y, m, d);
    DecodeDate(-1e300, y, m, d);
    int h, n, s, ms;
    DecodeTime(EncodeTime(13, 5, 59, 0), h, n, s, ms);
    EXPECT_EQ(h * 10000 + n * 100 + s, 130559);
}

TEST(SysUtils, PathPieces)
{
    EXPECT_EQ(ExtractFilePath("/a/b/c.kiv"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.d.kiv"), "c.d.kiv");
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ChangeFileExt("/a/x.rtf", "_Notes_0.rtf"), "/a/x_Notes_0.rtf");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
}
