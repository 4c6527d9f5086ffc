/*
 * Checks the conversions between UTF-16 text and code pages, UTF-8, UTF-7 and raw UTF-16 bytes,
 * mostly by tables that are run in both directions. Bad input is handled in two ways: the UTF-8
 * and code page decoders put U+FFFD in its place and go on, while UTF-7 throws. Random text then
 * checks that nothing is lost on the way there and back. The last tests cover small system
 * routines and two globals, the resource string hook and DefaultSystemCodePage, which other code
 * in the process shares.
 */
#include "Components/Uc/UcSystem.h"
#include "Components/Uc/UcSysUtils.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Takes int because values such as 0xE9 may not fit a signed char, and a braced list of char would
// reject them. Appending one by one also keeps zero bytes, at which a string built from a literal
// would end.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

} // namespace

TEST(UcCodePages, TableOfCodePages)
{
    struct Case {
        uint32_t codePage;
        WideString wide;
        std::string ansi;
    };
    const Case cases[] = {
        {1252, u"caf\u00e9 \u20ac", bytes({'c', 'a', 'f', 0xE9, ' ', 0x80})},
        {1252, u"\u0416", "?"},                                 // no form in Western
        {1252, u"\u0081", bytes({0x81})},                       // undefined byte keeps its number
        {1251, u"\u0416\u0430\u0440", bytes({0xC6, 0xE0, 0xF0})},
        {1251, u"\u00e9", "?"},
        {1250, u"\u0141\u00f3d\u017a", bytes({0xA3, 0xF3, 'd', 0x9F})},
        {1250, u"\u4e2d", "?"},
        {932, u"\u65e5\u672c", bytes({0x93, 0xFA, 0x96, 0x7B})},
        {932, u"a\uff71", bytes({'a', 0xB1})},                  // half-width katakana is one byte
        {932, u"\u0416\u00e9", bytes({0x84, 0x47, '?'})},
        {936, u"\u4e2d\u6587", bytes({0xD6, 0xD0, 0xCE, 0xC4})},
        {936, u"\u0e01", "?"},
        {1252, u"\U0001F600", "?"},                              // a pair is one character: one "?"
        {932, u"\U0001F600x", "?x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(WideStringToStringEx(c.wide, c.codePage), c.ansi);
        // A "?" marks a character that was lost, so such a row cannot be turned back and is
        // checked in one direction only.
        if (c.ansi.find('?') == std::string::npos) {
            EXPECT_EQ(StringToWideStringEx(c.ansi, c.codePage), c.wide);
        }
    }
}

TEST(UcCodePages, UndefinedBytesBecomeReplacementsWithoutLosingText)
{
    // A lone lead byte at the end, and a lead byte followed by an invalid trail byte.
    EXPECT_EQ(StringToWideStringEx(bytes({'a', 0x82}), 932), u"a\uFFFD");
    // 0x20 cannot be a trail byte, so only the lead byte is replaced and the space survives.
    // Swallowing both would lose text.
    EXPECT_EQ(StringToWideStringEx(bytes({0x82, 0x20, 'b'}), 932), u"\uFFFD b");
    EXPECT_EQ(StringToWideStringEx(bytes({'x', 0xFF, 'y'}), 936), u"x\uFFFDy");
    // Single-byte pages differ from the above: a byte without a character keeps its number and
    // gets no U+FFFD.
    EXPECT_EQ(StringToWideStringEx(bytes({0x98}), 1251), u"\u0098");
}

TEST(UcCodePages, SpecialCodePagesAndErrors)
{
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(StringToWideStringEx(bytes({0xE9}), CP_ACP), u"\u00e9");
    EXPECT_EQ(AnsiToWide(bytes({0x80})), u"\u20ac");
    const WideString text = u"\u00e9\u20ac\U0001F600";
    EXPECT_EQ(WideStringToStringEx(text, CP_UTF8), UTF8Encode(text));
    EXPECT_EQ(StringToWideStringEx(UTF8Encode(text), CP_UTF8), text);
    // A run that reaches the end of the text is left without a closing "-".
    EXPECT_EQ(WideStringToStringEx(u"\u00e9", CP_UTF7), "+AOk");
    EXPECT_THROW(StringToWideStringEx("a", 12345), EUcGeneralError);
    EXPECT_THROW(WideStringToStringEx(u"a", 12345), EUcGeneralError);
    EXPECT_FALSE(IsValidCodePage(12345));
    EXPECT_TRUE(IsValidCodePage(932));
    EXPECT_TRUE(IsWideCharMappableToAnsi(u'\u00e9'));
    EXPECT_FALSE(IsWideCharMappableToAnsi(u'\u0416'));
    // "?" is also what a lost character turns into, so looking for "?" in the converted result is
    // not enough to decide this.
    EXPECT_TRUE(IsWideCharMappableToAnsi(u'?'));
}

TEST(UcUtf8, EncodeAndDecodeTable)
{
    EXPECT_EQ(UTF8Encode(u"\u00e9"), bytes({0xC3, 0xA9}));
    EXPECT_EQ(UTF8Encode(u"\u20ac"), bytes({0xE2, 0x82, 0xAC}));
    // A valid pair is one 4-byte sequence, a lone surrogate a 3-byte one.
    EXPECT_EQ(UTF8Encode(u"\U0001F600"), bytes({0xF0, 0x9F, 0x98, 0x80}));
    // Strict UTF-8 forbids this form, but it lets any UTF-16 text come back unchanged, which the
    // random test below relies on.
    EXPECT_EQ(UTF8Encode(WideString(1, u'\xD800')), bytes({0xED, 0xA0, 0x80}));
    EXPECT_EQ(UTF8Encode(u""), "");

    struct Case {
        std::string in;
        WideString out;
        bool wellFormed;
    };
    // The number of U+FFFD is part of the contract. A sequence that starts well and breaks off
    // gives one for all its bytes, as 0xE2 0x82 does; bytes that can start no valid sequence, as
    // in 0xC0 0x80, give one each.
    const Case cases[] = {
        {bytes({0xC3, 0xA9}), u"\u00e9", true},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), u"\U0001F600", true},
        {bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), u"\U0001F600", true}, // surrogates written one by one
        {bytes({0xC3}), u"\uFFFD", false},                                   // truncated
        {bytes({'a', 0xE2, 0x82}), u"a\uFFFD", false},
        {bytes({0xC3, 0x41}), u"\uFFFDA", false},
        {bytes({0xC0, 0x80}), u"\uFFFD\uFFFD", false},                       // overlong NUL
        {bytes({0xC0, 0xAF, 'x'}), u"\uFFFD\uFFFDx", false},                 // overlong "/"
        {bytes({0xE0, 0x80, 0xAF}), u"\uFFFD\uFFFD\uFFFD", false},
        {bytes({0x80, 'b'}), u"\uFFFDb", false},                             // stray continuation
        {bytes({'a', 0xFF, 0xF5, 'z'}), u"a\uFFFD\uFFFDz", false},
        {bytes({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD", false}, // above U+10FFFF
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        WideString out;
        // The output is filled even when the result is false, so it is compared for bad input too.
        EXPECT_EQ(TryUTF8Decode(c.in, out), c.wellFormed);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(UTF8Decode(c.in), c.out);
    }
    WideString lone;
    EXPECT_TRUE(TryUTF8Decode(bytes({0xED, 0xA0, 0x80}), lone));
    EXPECT_EQ(lone, WideString(1, u'\xD800'));
}

TEST(UcUtf7, EncodeTable)
{
    // U+00E9 is 16 bits, cut into sixes as 000000 001110 100100 with two zero bits added: "A",
    // "O", "k". The run is closed by "-" only where the next character could be taken for part of
    // it or is "-" itself: "a" needs it, "." does not.
    const std::pair<WideString, std::string> cases[] = {
        {u"\u00e9", "+AOk"},    {u"\u00e9.", "+AOk."}, {u"\u00e9a", "+AOk-a"}, {u"\u00e9-", "+AOk--"},
        {u"a+b", "a+-b"},       {u"~", "+AH4"},        {u"Hi Mom -\u263a-!", "Hi Mom -+Jjo--!"},
        {u"\\", "+AFw"},        {u"", ""},
    };
    for (const auto &[wide, utf7] : cases) {
        EXPECT_EQ(WideStringToUTF7(wide), utf7);
        EXPECT_EQ(UTF7ToWideString(utf7), wide);
    }
}

TEST(UcUtf7, DecodeRulesAndInvalidInput)
{
    EXPECT_EQ(UTF7ToWideString("+AOk-"), u"\u00e9");
    EXPECT_EQ(UTF7ToWideString("+AOk"), u"\u00e9");
    EXPECT_EQ(UTF7ToWideString("+-"), u"+");
    EXPECT_EQ(UTF7ToWideString("+AOk x"), u"\u00e9 x"); // any other character ends a run and stays
    // In order: a "+" with nothing after it, a "+" inside a run, six bits that make no whole unit,
    // left-over bits that are not zero ("l" ends in 01), a byte above 0x7F, a lone "+", and such a
    // byte inside a run.
    const std::string invalid[] = {"a+", "++", "+A-", "+AOl-", bytes({'a', 0xE9}), "+", bytes({'+', 'A', 'O', 'k', 0x80})};
    for (const std::string &bad : invalid) {
        SCOPED_TRACE(bad);
        try {
            UTF7ToWideString(bad);
            FAIL();
        } catch (const EUcGeneralError &e) {
            EXPECT_EQ(e.Message(), "Invalid UTF7");
        }
    }
}

TEST(UcCodecs, RandomTextRoundTrips)
{
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> unit(0, 0xFFFF), length(0, 40);
    for (int round = 0; round < 300; ++round) {
        WideString s(size_t(length(random)), u'\0');
        // Any unit may occur, zero and lone surrogates included, and the length may be 0.
        for (auto &c : s)
            c = static_cast<char16_t>(unit(random));
        EXPECT_EQ(UTF8Decode(UTF8Encode(s)), s);
        EXPECT_EQ(UTF7ToWideString(WideStringToUTF7(s)), s);
        EXPECT_EQ(UCS2ToWideString(WideStringToUCS2(s)), s);
    }
}

TEST(UcSystem, RawUtf16AndSmallRoutines)
{
    // The low byte comes first; the odd fifth byte makes no whole unit and is dropped.
    EXPECT_EQ(UCS2ToWideString(bytes({'a', 0, 'b', 0, 'c'})), u"ab");
    EXPECT_EQ(WideStringToUCS2(u"\u0416"), bytes({0x16, 0x04}));
    // The 0 at the end tells StrSwapByteOrder where to stop.
    WideChar text[] = {0x0041, 0x1234, 0};
    StrSwapByteOrder(text);
    EXPECT_EQ(text[0], 0x4100);
    EXPECT_EQ(text[1], 0x3412);
    EXPECT_EQ(KeyUnicode(0x0410), 0x0410);
    EXPECT_EQ(KeyUnicode(u'a'), u'a');
    EXPECT_EQ(CharSetToCodePage(204), 1251u);
    EXPECT_EQ(CharSetToCodePage(128), 932u);
    // An unknown character set throws, whereas LCIDToCodePage(0x7F) below falls back to GetACP().
    EXPECT_THROW(CharSetToCodePage(99), EWin32Error);
    EXPECT_EQ(LCIDToCodePage(0x0419), 1251u);
    EXPECT_EQ(LCIDToCodePage(0x0804), 936u);
    EXPECT_EQ(LCIDToCodePage(0x0405), 1250u);
    EXPECT_EQ(LCIDToCodePage(0x7F), GetACP());
    EXPECT_FALSE(WideParamStr(0).empty());
    EXPECT_EQ(WideParamStr(0), WideGetModuleFileName(nullptr));
    // An index past the last argument gives empty text, not an error.
    EXPECT_EQ(WideParamStr(WideParamCount() + 1), u"");
}

TEST(UcSystem, ResourceStringsAndHook)
{
    // With a null module the second field holds the address of the text itself. The leading bytes
    // EF BB BF mark it as UTF-8; the record below has no mark and is read in the ANSI page.
    const TResStringRec utf8 = {nullptr, reinterpret_cast<uintptr_t>("\xEF\xBB\xBF\xD0\x96")};
    const TResStringRec ansi = {nullptr, reinterpret_cast<uintptr_t>("\xE9")};
    EXPECT_EQ(WideLoadResString(&utf8), u"\u0416");
    EXPECT_EQ(WideLoadResString(&ansi), u"\u00e9");
    EXPECT_EQ(WideLoadResString(nullptr), u"");
    // The hook comes before the normal lookup: when it returns true, its value is used.
    WideCustomLoadResString = [](const TResStringRec *, WideString &value) {
        value = u"translated";
        return true;
    };
    EXPECT_EQ(WideLoadResString(&ansi), u"translated");
    // The hook is global and would translate the strings of later tests too.
    WideCustomLoadResString = nullptr;
}

TEST(UcSystem, SystemUpdatesReportWhatTheyApply)
{
    // The constants are bit numbers, so each is shifted into its place in the set.
    const TUcSystemUpdateSet all = (1 << tsWideResourceStrings) | (1 << tsFixImplicitCodePage) | (1 << tsFixWideStrConcat);
    // A value other than CP_ACP, so that the change made by the call can be seen.
    DefaultSystemCodePage = 1251;
    // All three updates are asked for, but the result names just the one that was applied.
    EXPECT_EQ(InstallUcSystemUpdates(all), 1 << tsFixImplicitCodePage);
    EXPECT_EQ(DefaultSystemCodePage, CP_ACP);
}
