/*
 * Checks wide-string helpers for paths, files, text, formatting, dates and system checks by
 * comparing their results with literal values. The file tests work in a TempDir: wide() builds a
 * name there, writeFile() and readFile() show what is really on the disk, and the helper under
 * test runs in between. Failing file routines return a value and leave the reason in
 * GetLastError(), so it is read straight after the failing call. The current folder and the
 * default locale belong to the whole process, so the tests that change them set them again before
 * they end.
 */
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"
#include "Uc/UcTestFiles.h"

#include <QGraphicsWidget>
#include <QLocale>
#include <QVariant>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

TEST(UcPaths, PiecesOfNativePaths)
{
    EXPECT_EQ(WideExtractFilePath(u"/home/\u0416/b.txt"), u"/home/\u0416/");
    EXPECT_EQ(WideExtractFileName(u"/home/\u0416/b.txt"), u"b.txt");
    EXPECT_EQ(WideExtractFilePath(u"plain"), u"");
    EXPECT_EQ(WideExtractFileName(u"plain"), u"plain");
    // ":" and "\" are ordinary characters in a native name.
    EXPECT_EQ(WideExtractFileName(u"/rec/12:30:05 a\\b.wav"), u"12:30:05 a\\b.wav");
    // The search for an extension stops at the last slash: the dot in "/a.b/c" belongs to the
    // folder. For the same reason WideChangeFileExt appends ".txt" there instead of cutting the
    // path at "a".
    EXPECT_EQ(WideExtractFileExt(u"/a.b/c"), u"");
    EXPECT_EQ(WideExtractFileExt(u"/a/c.txt"), u".txt");
    EXPECT_EQ(WideChangeFileExt(u"/a.b/c", u".txt"), u"/a.b/c.txt");
    EXPECT_EQ(WideChangeFileExt(u"/a/c.wav", u".ogg"), u"/a/c.ogg");
    EXPECT_EQ(WideExtractFileDir(u"/a/b/c.txt"), u"/a/b");
    // The root keeps its slash, since an empty result would no longer name a folder.
    EXPECT_EQ(WideExtractFileDir(u"/c.txt"), u"/");
    EXPECT_EQ(WideIncludeTrailingBackslash(u""), u"/");
    EXPECT_EQ(WideIncludeTrailingBackslash(u"/a"), u"/a/");
    EXPECT_EQ(WideExcludeTrailingBackslash(u"/a/"), u"/a");
    // The first argument counts as a file, so the way starts in its folder: one step up from
    // "/a/b/", then down into "c".
    EXPECT_EQ(WideExtractRelativePath(u"/a/b/f.txt", u"/a/c/g.txt"), u"../c/g.txt");
    // Folder names are compared by exact case; "B" and "b" are two folders, so the path has to
    // leave one and enter the other.
    EXPECT_EQ(WideExtractRelativePath(u"/a/B/f.txt", u"/a/b/g.txt"), u"../b/g.txt");
    // Positions count from 1: the last slash of "/a.b/c" has index 4 and gives 5.
    EXPECT_EQ(WideLastDelimiter(u"/.", u"/a.b/c"), 5);
    EXPECT_TRUE(WideIsPathDelimiter(u"/a", 1));
    // A position past the end gives false instead of reading outside the text.
    EXPECT_FALSE(WideIsPathDelimiter(u"/a", 3));
}

TEST(UcFiles, NamesWithCyrillicCjkAndEmojiOnDisk)
{
    TempDir dir;
    for (const WideString &name : {WideString(u"\u0417\u0430\u043f\u0438\u0441\u044c.kiv"), WideString(u"\u8bb2\u5ea7 \u7b14\u8bb0.ogg"),
                                  WideString(u"talk \U0001F3A4.wav")}) {
        SCOPED_TRACE(UTF8Encode(name));
        const WideString path = wide(dir, name);
        EXPECT_FALSE(WideFileExists(path));
        writeFile(path, "data");
        EXPECT_TRUE(WideFileExists(path));
        EXPECT_EQ(WideExtractFileName(path), name);
        // The arrow in front sets the renamed file apart, so the mask below can find it by its
        // first character.
        const WideString moved = wide(dir, u"\u2192" + name);
        EXPECT_TRUE(WideRenameFile(path, moved));
        EXPECT_FALSE(WideFileExists(path));
        EXPECT_EQ(readFile(moved), "data");
        TSearchRecW rec;
        // An ASSERT, because the lines below read rec, which holds no result unless the search
        // returned 0.
        ASSERT_EQ(WideFindFirst(wide(dir, u"\u2192*"), faAnyFile, rec), 0);
        EXPECT_EQ(rec.Name, u"\u2192" + name);
        // The size counts bytes of content: "data" is 4.
        EXPECT_EQ(rec.Size, 4);
        EXPECT_EQ(rec.FindData.cFileName, rec.Name);
        WideFindClose(rec);
        EXPECT_TRUE(WideDeleteFile(moved));
        EXPECT_FALSE(WideFileExists(moved));
        // A second delete must fail and say why; the check of GetLastError() has to follow before
        // another call can change it.
        EXPECT_FALSE(WideDeleteFile(moved));
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    }
}

TEST(UcFiles, RenameNeverReplacesAndCrossesFileSystems)
{
    TempDir dir;
    const WideString a = wide(dir, u"a.bin"), b = wide(dir, u"b.bin");
    writeFile(a, "A");
    writeFile(b, "B");
    // Unlike POSIX rename(), which silently replaces an existing target, this refuses, and both
    // files keep their content.
    EXPECT_FALSE(WideRenameFile(a, b));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(readFile(a), "A");
    EXPECT_EQ(readFile(b), "B");
    // The last argument asks the copy to fail if the target exists. With false, below, the same
    // call overwrites "B" with "A".
    EXPECT_FALSE(WideCopyFile(a, b, true));
    EXPECT_EQ(readFile(b), "B");
    EXPECT_TRUE(WideCopyFile(a, b, false));
    EXPECT_EQ(readFile(b), "A");

    // /dev/shm is another file system than the temporary folder on most machines.
    struct stat shm {}, tmp {};
    // Different st_dev values mean two file systems, where rename() fails with EXDEV and the
    // content has to be copied. Where the machine offers no such writable folder, this part is
    // skipped without a failure.
    if (::stat("/dev/shm", &shm) == 0 && ::stat(dir.path().c_str(), &tmp) == 0 && shm.st_dev != tmp.st_dev
        && ::access("/dev/shm", W_OK) == 0) {
        // The process id in the name keeps test runs going on at the same time from using the same
        // file.
        const WideString other = u"/dev/shm/uc-move-\u0416-" + UTF8Decode(std::to_string(::getpid()));
        writeFile(other, "far");
        const WideString target = wide(dir, u"moved.bin");
        EXPECT_TRUE(WideRenameFile(other, target));
        EXPECT_FALSE(WideFileExists(other));
        EXPECT_EQ(readFile(target), "far");
    }
}

TEST(UcFiles, FoldersAttributesAndBadNames)
{
    TempDir dir;
    // Several missing levels and a trailing slash in one call.
    const WideString deep = wide(dir, u"\u0430/\u4e2d/c/");
    EXPECT_TRUE(WideForceDirectories(deep));
    EXPECT_TRUE(WideDirectoryExists(deep));
    EXPECT_FALSE(WideFileExists(wide(dir, u"\u0430")));
    EXPECT_TRUE(WideForceDirectories(deep)); // existing
    // An empty name is reported by an exception, not by false.
    EXPECT_THROW(WideForceDirectories(u""), EUcGeneralError);
    EXPECT_TRUE(WideSetCurrentDir(wide(dir, u"\u0430")));
    EXPECT_TRUE(WideForceDirectories(u"rel"));  // relative to the current folder
    EXPECT_TRUE(WideDirectoryExists(wide(dir, u"\u0430/rel")));
    // Leaves the temporary folder again; otherwise later relative names in this process would
    // still be looked up inside it.
    EXPECT_TRUE(WideSetCurrentDir(u"/"));
    EXPECT_TRUE(WideRemoveDir(wide(dir, u"\u0430/rel")));

    const WideString file = wide(dir, u".hidden");
    writeFile(file, "");
    // The leading dot alone makes the file hidden; no attribute has been set yet.
    EXPECT_EQ(WideFileGetAttr(file), faHidden | faArchive);
    EXPECT_TRUE(WideFileSetAttr(file, faReadOnly));
    // Masked, so that other bits, such as the one that comes from the leading dot, do not matter
    // here.
    EXPECT_EQ(WideFileGetAttr(file) & faReadOnly, faReadOnly);
    EXPECT_EQ(WideFileGetAttr(wide(dir, u"\u0430")), faDirectory);
    EXPECT_GT(WideFileAge(file), 0);
    EXPECT_EQ(WideFileAge(wide(dir, u"missing")), -1);
    // The folder list is separated by ";". A folder that does not exist is passed over, and the
    // result is the full path, not the bare name.
    EXPECT_EQ(WideFileSearch(u".hidden", u"/nonexistent;" + UTF8Decode(dir.path())), file);

    // A name with an embedded NUL or a lone surrogate never reaches the file system.
    WideString withNul = file;
    // Appended unit by unit, because a literal would end at the NUL. Handed on as a C string, the
    // name would be cut to ".hidden" and the wrong file deleted; the last line of the test checks
    // that it is still there.
    withNul += u'\0';
    withNul += u"x";
    EXPECT_FALSE(WideFileExists(withNul));
    EXPECT_FALSE(WideDeleteFile(withNul));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    // 0xDC00 is the second half of a surrogate pair and stands for no character by itself.
    EXPECT_EQ(WideFileCreate(wide(dir, WideString(1, u'\xDC00'))), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    EXPECT_TRUE(WideFileExists(file));
}

TEST(UcStrings, ReplaceQuoteLineBreaksAndCase)
{
    // The last argument limits the search to whole words, so "concat" stays. Without it the next
    // line gets "condog".
    EXPECT_EQ(WideStringReplace(u"a cat concat", u"cat", u"dog", rfReplaceAll, true), u"a dog concat");
    EXPECT_EQ(WideStringReplace(u"a cat concat", u"cat", u"dog", rfReplaceAll), u"a dog condog");
    // Without rfReplaceAll the replacement ends after the first match.
    EXPECT_EQ(WideStringReplace(u"a cat cat", u"cat", u"dog", 0), u"a dog cat");
    EXPECT_EQ(WideStringReplace(u"Stra\u00dfe STRASSE", u"\u00df", u"ss", rfReplaceAll | rfIgnoreCase), u"Strasse STRASSE");
    EXPECT_EQ(WideStringReplace(u"ABC abc", u"b", u"-", rfReplaceAll | rfIgnoreCase), u"A-C a-c");
    EXPECT_EQ(WideStringReplace(u"", u"a", u"b", rfReplaceAll), u"");
    // An empty pattern would match everywhere, so the text comes back unchanged.
    EXPECT_EQ(WideStringReplace(u"abc", u"", u"x", rfReplaceAll), u"abc");

    // Four breaks come in and four go out: a lone "\r", the pair "\r\n", a lone "\n" and U+2028.
    // The pair must count once.
    EXPECT_EQ(UcAdjustLineBreaks(u"\r\r\n\n\u2028", tlbsLF), u"\n\n\n\n");
    EXPECT_EQ(UcAdjustLineBreaks(u"a\nb", tlbsCRLF), u"a\r\nb");
    // Length after the change: 1 + 2 + 1 + 2 = 6. The break that is already "\r\n" does not grow.
    EXPECT_EQ(UcAdjustLineBreaksLength(u"a\nb\r\n", tlbsCRLF), 6);

    EXPECT_EQ(WideQuotedStr(u"a\"b", u'"'), u"\"a\"\"b\"");
    EXPECT_EQ(WideDequotedStr(u"\"a\"\"b\"", u'"'), u"a\"b");
    EXPECT_EQ(WideDequotedStr(u"plain", u'"'), u"plain");
    const WideString unterminated = u"\"abc";
    // The call below moves p forward past what it has read, so p needs a variable of its own and
    // the string must outlive it. Without a closing quote p stops on the terminator.
    const WideChar *p = unterminated.c_str();
    EXPECT_EQ(WideExtractQuotedStr(p, u'"'), u"abc"); // no character is dropped
    EXPECT_EQ(*p, 0);

    EXPECT_EQ(Uc_WideUpperCase(u"stra\u00dfe \u0436"), u"STRA\u00dfE \u0416"); // one unit for one unit
    EXPECT_EQ(WideTextPos(u"\u0416", u"ab\u0436"), 3);
    EXPECT_TRUE(IsRTF(u"{\\rtf1 x}"));
    EXPECT_EQ(VarToWideStrDef(QVariant(), u"none"), u"none");
    EXPECT_EQ(VarToWideStr(QVariant(QString::fromUtf16(u"\u0416"))), u"\u0416");
    EXPECT_EQ(VarToWideStr(QVariant(12)), u"12");
    // The signature has to be at the very first character; a leading space is enough to fail.
    EXPECT_FALSE(IsRTF(u" {\\rtf1"));
    EXPECT_TRUE(WideSameText(u"ABC", u"abc"));
    EXPECT_FALSE(WideSameStr(u"ABC", u"abc"));
    // Compared by code unit alone, "B" (0x42) would come before "a" (0x61).
    EXPECT_LT(WideCompareText(u"apple", u"Banana"), 0);
    EXPECT_TRUE(IsWideCharUpper(u'\u0416'));
    EXPECT_TRUE(IsWideCharPunct(u'!'));
    EXPECT_TRUE(IsWideCharSpace(u'\t'));
    EXPECT_TRUE(IsWideCharAlphaNumeric(u'7'));
    EXPECT_TRUE(IsWideCharXDigit(u'f'));
}

TEST(UcStrings, WrapText)
{
    // The line breaks after a space, and the space stays on the old line: "aaa " is 4 units, and
    // "bbb" would not fit in 5.
    EXPECT_EQ(WideWrapText(u"aaa bbb ccc", 5), u"aaa \r\nbbb \r\nccc");
    // Quoted text is kept in one piece even where it is wider than the limit of 4.
    EXPECT_EQ(WideWrapText(u"say \"a b c\" now", 4), u"say \r\n\"a b c\" \r\nnow");
    EXPECT_EQ(WideWrapText(u"ab\r\ncd", 80), u"ab\r\ncd");
    EXPECT_EQ(WideWrapText(u"short", 80), u"short");
    // A break text that only starts at the end is not an existing break.
    EXPECT_EQ(WideWrapText(u"ab\r", 80), u"ab\r");
}

TEST(UcStrings, FormatInUtf16)
{
    EXPECT_EQ(WideFormat(u"%s: %d", {WideString(u"\u0416\U0001F600"), 42}), u"\u0416\U0001F600: 42");
    // The number before ":" picks an argument, counted from 0.
    EXPECT_EQ(WideFormat(u"%1:s %0:s", {WideString(u"a"), WideString(u"b")}), u"b a");
    // Width 5 pads on the left, "-" pads on the right, and a precision on %d fills up with zeros:
    // 5 becomes "005".
    EXPECT_EQ(WideFormat(u"[%5s|%-4d|%.3d]", {WideString(u"ab"), 7, 5}), u"[   ab|7   |005]");
    // "*" takes the width from the arguments, ahead of the value: 4 is the width, 9 the number.
    EXPECT_EQ(WideFormat(u"%*d", {4, 9}), u"   9");
    EXPECT_EQ(WideFormat(u"%x %.2f %%", {255, 3.14159}), u"FF 3.14 %");
    // Without a precision there are 15 significant digits, and the exponent has a sign and three
    // digits.
    EXPECT_EQ(WideFormat(u"%e", {1000.0}), u"1.00000000000000E+003");
    EXPECT_EQ(WideFormat(u"%n", {1234567.891}), u"1,234,567.89");
    EXPECT_EQ(WideFormat(u"%g", {0.5}), u"0.5");
    for (const WideString &bad : {WideString(u"%"), WideString(u"%q"), WideString(u"%d"), WideString(u"%s")}) {
        SCOPED_TRACE(UTF8Encode(bad));
        // Each format meets an argument it cannot use: "%s" gets a number, "%d" gets text. The
        // first two are malformed whatever the argument is.
        EXPECT_THROW(WideFormat(bad, {bad == u"%s" ? TWideFormatArg(1) : TWideFormatArg(WideString(u"x"))}), EConvertError);
    }
    EXPECT_THROW(WideFormat(u"%d %d", {1}), EConvertError);
}

TEST(UcStrings, NullTerminatedText)
{
    WideChar *p = StrAllocW(10);
    EXPECT_EQ(StrBufSizeW(p), 10u);
    StrCopyW(p, u"abc");
    StrCatW(p, u"de");
    EXPECT_EQ(StrPasW(p), u"abcde");
    EXPECT_EQ(StrLenW(p), 5u);
    // The limit is the length of the whole result, not of the added part: 5 units are there, so 3
    // more fit. With the terminator that makes 9 of the 10 allocated.
    StrLCatW(p, u"fghijkl", 8);
    EXPECT_EQ(StrPasW(p), u"abcdefgh");
    EXPECT_EQ(StrScanW(p, u'c') - p, 2);
    // Searching for 0 finds the terminator itself.
    EXPECT_EQ(StrScanW(p, 0), StrEndW(p));
    // Kept in a variable because two equal literals need not share one address, and the
    // subtraction needs the same array.
    const WideChar *abca = u"abca";
    EXPECT_EQ(StrRScanW(abca, u'a') - abca, 3);
    EXPECT_EQ(StrPosW(p, u"def") - p, 3);
    EXPECT_EQ(StrPosW(p, u""), nullptr);
    EXPECT_EQ(StrICompW(u"ABC", u"abc"), 0);
    EXPECT_EQ(StrLCompW(u"abcX", u"abcY", 3), 0);
    // StrUpperW gets a copy of its own so that p is left alone. Blocks from StrNewW and StrAllocW
    // both go back through StrDisposeW, which also takes null.
    WideChar *copy = StrNewW(p);
    EXPECT_EQ(StrPasW(StrUpperW(copy)), u"ABCDEFGH");
    StrDisposeW(copy);
    StrDisposeW(p);
    StrDisposeW(nullptr);
    const WideChar block[] = u"one\0two\0\0";
    // The closing empty string counts too: 4 + 4 + 1 = 9 units.
    EXPECT_EQ(ExtractStringArrayStr(block).size(), 9u);
    EXPECT_EQ(ExtractStringsFromStringArray(block), (TWideStringDynArray{u"one", u"two"}));
    const WideChar *list = u"a;b;c";
    EXPECT_EQ(ExtractStringsFromStringArray(list, u';'), (TWideStringDynArray{u"a", u"b", u"c"}));
}

// Each text sits in a heap block of exactly its length and terminator, so that a comparison
// reaching past the end is a heap-buffer-overflow under AddressSanitizer.
TEST(UcStrings, StrPosWFindsTheFirstPlaceAndReadsOnlyTheText)
{
    struct Case {
        const char16_t *text, *sub;
        int at; // -1: not found
    };
    const Case cases[] = {
        {u"abcdef", u"def", 3},   // at the very end
        {u"abcdef", u"abc", 0},   // at the start
        {u"abcabc", u"bc", 1},    // the first of two
        {u"abc", u"abc", 0},      // the whole text
        {u"ab", u"abc", -1},      // longer than the whole text
        {u"xxab", u"abc", -1},    // its start is the end of the text, its rest would be past it
        {u"abcdef", u"efg", -1},  // longer than the rest of the text
        {u"aaaa", u"aaaaa", -1},  // every place matches up to the end
        {u"abcdef", u"", -1},     // empty needle
        {u"", u"a", -1},          // empty text
        {u"", u"", -1},
        {u"a", u"a", 0},
        {u"ba", u"a", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(UTF8Encode(WideString(c.text)) + " / " + UTF8Encode(WideString(c.sub)));
        // The extra 1 is the terminator, which copy_n then copies along with the text.
        const size_t n = std::char_traits<char16_t>::length(c.text) + 1;
        const size_t m = std::char_traits<char16_t>::length(c.sub) + 1;
        const std::unique_ptr<WideChar[]> text(new WideChar[n]), sub(new WideChar[m]);
        std::copy_n(c.text, n, text.get());
        std::copy_n(c.sub, m, sub.get());
        const WideChar *found = StrPosW(text.get(), sub.get());
        // Turns the pointer into an index so that one number covers both outcomes.
        EXPECT_EQ(found ? int(found - text.get()) : -1, c.at);
    }
    EXPECT_EQ(StrPosW(nullptr, u"a"), nullptr);
    EXPECT_EQ(StrPosW(u"a", nullptr), nullptr);
}

TEST(UcStrings, DatesAndCurrency)
{
    // Dates are days counted from 30 December 1899, and the time is the fraction of a day: 06:00
    // adds 0.25.
    EXPECT_EQ(UcStrToDate(u"2024-03-01"), 45352.0);
    EXPECT_DOUBLE_EQ(UcStrToTime(u"12:00:00"), 0.5);
    EXPECT_DOUBLE_EQ(UcStrToDateTime(u"2024-03-01 06:00:00"), 45352.25);
    EXPECT_FALSE(ValidDateStr(u"not a date"));
    EXPECT_EQ(UcStrToDateDef(u"x", -1), -1);
    EXPECT_THROW(UcStrToDate(u"x"), EConvertError);

    TCurrencyFmtW fmt;
    fmt.NumDigits = 2;
    fmt.LeadingZero = 1;
    fmt.Grouping = 3;
    fmt.lpDecimalSep = u".";
    fmt.lpThousandSep = u",";
    fmt.lpCurrencySymbol = u"\u20ac";
    fmt.PositiveOrder = 3;
    fmt.NegativeOrder = 8;
    // Amounts are whole numbers in units of 1/10000: 12345678900 is 1234567.89. Order 3 puts the
    // symbol after a space.
    EXPECT_EQ(UcCurrToStr(12345678900, &fmt), u"1,234,567.89 \u20ac");
    EXPECT_EQ(UcCurrToStr(-15000, &fmt), u"-1.50 \u20ac");
    // The orders are changed in the same structure: negative order 0 means brackets in place of
    // the minus sign.
    fmt.NegativeOrder = 0;
    fmt.PositiveOrder = 0;
    EXPECT_EQ(UcCurrToStr(-15000, &fmt), u"(\u20ac1.50)");
    EXPECT_EQ(UcStrToCurr(u"12.5"), 125000);
    // The default is returned as it is, without scaling by 10000.
    EXPECT_EQ(UcStrToCurrDef(u"abc", 7), 7);
    WideChar small[3];
    EXPECT_EQ(Uc_GetCurrencyFormatW(0, 0, u"1", &fmt, nullptr, 0), 6);
    EXPECT_EQ(Uc_GetCurrencyFormatW(0, 0, u"1", &fmt, small, 3), 0);
}

TEST(UcStrings, FloatsWithADotWhateverTheLocale)
{
    EXPECT_EQ(ENG_US_FloatToStr(1.5), u"1.5");
    EXPECT_DOUBLE_EQ(ENG_US_StrToFloat(u"2.25"), 2.25);
    EXPECT_THROW(ENG_US_StrToFloat(u"x"), EConvertError);
    // A default-constructed QLocale is a copy of the current default, kept here to be put back
    // below.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    // German writes a decimal comma, yet the dot must still be read as one; the next line shows
    // that a comma is accepted as well.
    EXPECT_DOUBLE_EQ(ENG_US_StrToFloat(u"2.5"), 2.5);
    EXPECT_DOUBLE_EQ(ENG_US_StrToFloat(u"2,5"), 2.5);
    EXPECT_EQ(ENG_US_FloatToStr(0.25), u"0.25");
    QLocale::setDefault(saved);
    // Asks for "at least this version", so the reported one lies from 5.1 up to, but not
    // including, 7.0.
    EXPECT_TRUE(CheckWin32Version(5, 1));
    EXPECT_FALSE(CheckWin32Version(7, 0));
}

TEST(UcSystemChecks, InterfacesModulesAndErrors)
{
    QGraphicsWidget item;
    QObject plain;
    const char *graphicsItem = qobject_interface_iid<QGraphicsItem *>();
    // Found through Qt's meta-object data: QGraphicsWidget declares the QGraphicsItem interface, a
    // plain QObject does not. A class name works in place of an interface id, as "QObject" shows.
    EXPECT_TRUE(Supports(&item, graphicsItem));
    EXPECT_FALSE(Supports(&plain, graphicsItem));
    EXPECT_TRUE(Supports(&item, "QObject"));
    EXPECT_FALSE(Supports(nullptr, graphicsItem));

    // WinCheckFileH takes its error code from here, so nothing that changes the last error may
    // come in between.
    SetLastError(ERROR_FILE_NOT_FOUND);
    try {
        WinCheckFileH(INVALID_HANDLE_VALUE);
        // Reached only if nothing was thrown; without it a missing exception would pass unnoticed.
        FAIL();
    } catch (const EWin32Error &e) {
        EXPECT_EQ(e.ErrorCode, ERROR_FILE_NOT_FOUND);
    }
    EXPECT_EQ(WinCheckFileH(3), 3);
    // Here null is the failure value, while WinCheckFileH looks for INVALID_HANDLE_VALUE and hands
    // other handles back.
    EXPECT_THROW(WinCheckH(nullptr), EWin32Error);
    EXPECT_THROW(WinCheckP(nullptr), EWin32Error);
    try {
        WideLoadPackage(u"/nonexistent/lib\u0416.so");
        FAIL();
    } catch (const EPackageError &e) {
        // rfind with position 0 tests for a prefix. The text after the line break is left open
        // because the system's loader message can differ.
        EXPECT_EQ(std::string(e.what()).rfind("Can't load package /nonexistent/lib\xD0\x96.so.\r\n", 0), 0u);
    }
    EXPECT_EQ(WideSafeLoadLibrary(u"/nonexistent/x.so"), nullptr);
}
