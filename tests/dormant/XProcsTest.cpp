// The utility routines as tables of cases: text, tokens, numbers, the calculator, variants, dates,
// the clean-up of typed values, the scrambler, addresses, rectangles and files.
#include <gtest/gtest.h>

#include "dormant/xProcs.h"
#include "dormant/xProcsSystem.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
// The separators of a German system: thousands ".", decimal ",", date ".", time ":".
struct GermanSeparators {
    // Members are initialised before the constructor body runs, so this holds the old separators.
    // The destructor puts them back even when a test leaves early.
    XProcsLocale saved = xLocale();
    GermanSeparators() { xLocale() = XProcsLocale{'.', ',', '.', ':'}; }
    ~GermanSeparators() { xLocale() = saved; }
};
// Shows bytes as "78 87 BE", so that results outside ASCII can be compared and printed readably.
std::string hex(const std::string &s)
{
    return QByteArray::fromStdString(s).toHex(' ').toUpper().toStdString();
}
} // namespace

TEST(XProcs, TextAndTokens)
{
    // Three fill characters are needed; the odd one goes to the right, giving one before and two
    // after.
    EXPECT_EQ(strPadChC("ab", '*', 5), "*ab**");
    EXPECT_EQ(strPadChL("7", '0', 3), "007");
    // Blanks around the number are removed before the zeros are added.
    EXPECT_EQ(strPadZeroL(" 42 ", 5), "00042");
    // strCut always yields the asked length here: short text is filled with blanks, long text is
    // cut.
    EXPECT_EQ(strCut("abc", 5), "abc  ");
    EXPECT_EQ(strCut("abcdef", 2), "ab");
    EXPECT_EQ(strRight("abc", 10), "abc");
    // A negative count gives an empty text, just as a count beyond the end gives the whole text in
    // the line above.
    EXPECT_EQ(strLeft("abc", -1), "");
    // A hyphen, a dot and a blank each start a new word.
    EXPECT_EQ(strCapitalize("jean-luc o.neil x"), "Jean-Luc O.Neil X");
    EXPECT_EQ(strTrimChA(std::string(70000, 'a') + "b", 'a'), "b"); // the whole length is scanned
    EXPECT_EQ(strAddSlash("C:\\x"), "C:\\x\\");
    EXPECT_EQ(strDelSlash("C:\\x\\"), "C:\\x");
    EXPECT_EQ(strLastCh(""), '\0');

    EXPECT_EQ(strTokenCount("", ';'), 0);
    // A separator at the end opens no further token, but one at the start leaves an empty first
    // token that counts.
    EXPECT_EQ(strTokenCount("a;b;", ';'), 2);
    EXPECT_EQ(strTokenCount(";b", ';'), 2);
    // Splitting stops at the first empty token, so "b" is not reached.
    EXPECT_EQ(strTokenToStrings("a;;b", ';'), std::vector<std::string>{"a"});
    // Tokens are numbered from 0.
    EXPECT_EQ(strTokenAt("a;b;c", ';', 1), "b");
    // The empty first entry adds neither text nor separator.
    EXPECT_EQ(strTokenFromStrings(',', {"", "x", "y"}), "x,y");
    std::string long70k = std::string(70000, 'a') + ";b";
    // strToken returns the first token and also cuts it and its separator off the argument, which
    // leaves "b". The length of 70000 exceeds what 16 bits can count.
    EXPECT_EQ(strToken(long70k, ';').size(), 70000u);
    EXPECT_EQ(long70k, "b");

    std::string s = "aXbXc";
    // The replacement contains the search text. The search must continue behind the inserted text,
    // or it would never end.
    strChange(s, "X", "XX");
    EXPECT_EQ(s, "aXXbXXc");
    strChange(s, "", "y"); // an empty search text changes nothing
    EXPECT_EQ(s, "aXXbXXc");
    EXPECT_EQ(strChangeU("Abc abc", "ABC", "x"), "x x");
    EXPECT_EQ(strReplace("a.b", '.', "::"), "a::b");
    // Positions count from 1. The search starts at 3, so it passes over the "b" at 2 and finds the
    // one at 4.
    EXPECT_EQ(strPos("b", "abcb", 3), 4);

    // Without srCase the case is ignored, and without srAll the first hit alone is replaced. With
    // srWord "cats" stays, while "cat," is a hit because the comma ends the word.
    const struct {
        const char *text, *search, *replace;
        int options;
        const char *result;
    } replaces[] = {
        {"Cat cat cat", "cat", "dog", srAll, "dog dog dog"},
        {"Cat cat cat", "cat", "dog", srAll | srCase, "Cat dog dog"},
        {"Cat cat cat", "cat", "dog", 0, "dog cat cat"},
        {"cats cat, cat", "cat", "dog", srAll | srWord, "cats dog, dog"},
        {"abc", "", "x", srAll, "abc"},
    };
    for (const auto &r : replaces) {
        // The routine edits its argument, so each row works on a copy.
        std::string text = r.text;
        strSearchReplace(text, r.search, r.replace, r.options);
        EXPECT_EQ(text, r.result) << r.text << " / " << r.options;
    }
    EXPECT_EQ(strHash("abc", 7), 5);
    // A divisor of 0 raises the unit's own error.
    EXPECT_THROW(strHash("abc", 0), EConvertError);
    EXPECT_EQ(strSoundex("Robert"), "R-163");
    EXPECT_EQ(strSoundex("Tymczak"), "T-520");
    // Text without a letter to start the code gives three zeros and no dash.
    EXPECT_EQ(strSoundex(""), "000");
    // Pins the exact bytes for one key. The round trip below would still pass if both directions
    // changed together, yet text scrambled earlier could no longer be read.
    EXPECT_EQ(hex(strEncrypt("Hello", 12345)), "78 87 BE C3 76");
    EXPECT_EQ(strDecrypt(strEncrypt("Hello, \xE9t\xE9!", 777), 777), "Hello, \xE9t\xE9!");
    // Bit numbers wrap at 32, so setting bit 33 sets bit 1.
    EXPECT_TRUE(bitSet(bitOn(0, 33), 1));
    // 0xFF without bit 0 is 0xFE, and flipping bit 1 leaves 0xFC.
    EXPECT_EQ(bitToggle(bitOff(0xFF, 0), 1), 0xFCu);

    EXPECT_EQ(strPadL("a", 3), "  a");
    EXPECT_EQ(strPadR("a", 3), "a  ");
    EXPECT_EQ(strPadC("a", 4), " a  ");
    EXPECT_EQ(strSpace(2), "  ");
    EXPECT_EQ(strSpace(-2), "");
    std::string strip = "ab";
    strStripLast(strip);
    strStripLast(strip);
    strStripLast(strip); // nothing left to strip
    EXPECT_EQ(strip, "");
    // Windows-1252 case mapping keeps every byte in its place (no "SS" for the sharp s).
    EXPECT_EQ(strUpper("a\xE9\xDF\xFF\x9Az"), "A\xC9\xDF\x9F\x8AZ");
    // The multiplication sign 0xD7 lies among the accented capitals but is no letter, so adding a
    // fixed offset to the whole range would spoil it.
    EXPECT_EQ(strLower("A\xC9\xD7\x9F\x8AZ"), "a\xE9\xD7\xFF\x9Az");
    // The sharp s matches only itself, so "STRASSE" is no hit.
    EXPECT_EQ(strChangeU("Stra\xDF" "e STRASSE", "STRA\xDF" "E", "x"), "x STRASSE");

    // The first text is what is looked for: strComp asks whether the second text begins with it,
    // strContains whether it occurs anywhere. An empty text satisfies both. The U forms ignore
    // case, accented letters included.
    const struct {
        const char *s1, *s2;
        bool comp, compU, contains, containsU;
    } compares[] = {
        {"ab", "abc", true, true, true, true},      {"AB", "abc", false, true, false, true},
        {"abc", "ab", false, false, false, false},  {"bc", "abc", false, false, true, true},
        {"", "x", true, true, true, true},          {"x\xE9", "X\xC9y", false, true, false, true},
    };
    for (const auto &c : compares) {
        EXPECT_EQ(strComp(c.s1, c.s2), c.comp) << c.s1 << " / " << c.s2;
        EXPECT_EQ(strCompU(c.s1, c.s2), c.compU) << c.s1 << " / " << c.s2;
        EXPECT_EQ(strContains(c.s1, c.s2), c.contains) << c.s1 << " / " << c.s2;
        EXPECT_EQ(strContainsU(c.s1, c.s2), c.containsU) << c.s1 << " / " << c.s2;
    }

    // OEM 850 and ANSI 1252, byte for byte: u and e with accents move, the euro sign has no OEM 850
    // byte and the dotless i no ANSI byte.
    EXPECT_EQ(hex(strOemAnsi("\x81\x82" "A\xD5")), "FC E9 41 3F");
    // Characters without a counterpart become "?", byte 3F, so the result keeps its length.
    EXPECT_EQ(hex(strAnsiOem("\xFC\xE9" "A\x80")), "81 82 41 3F");
    // Characters that both code pages know survive the way there and back.
    const std::string allAnsi = strOemAnsi(strAnsiOem("Gr\xFC\xDF" "e, \xC0 bient\xF4t"));
    EXPECT_EQ(allAnsi, "Gr\xFC\xDF" "e, \xC0 bient\xF4t");
    QStringList args = QCoreApplication::arguments();
    // The first argument is the program itself, which strCmdLine leaves out.
    args.removeFirst();
    EXPECT_EQ(strCmdLine(), args.join(' ').toStdString());
}

TEST(XProcs, NumbersAndCalculator)
{
    // Stays in force to the end of the test: a comma is the decimal sign here and a dot groups
    // thousands.
    GermanSeparators german;
    EXPECT_EQ(intPow(2, 10), 1024);
    EXPECT_EQ(intPow(10, -1), intPow(10, 65535)); // the low 16 bits, wrapping without undefined behaviour
    // 33.33 percent is returned as a whole number.
    EXPECT_EQ(intPercent(1, 3), 33);
    EXPECT_THROW(intPercent(1, 0), EConvertError);
    EXPECT_EQ(intZero(7, 3), "007");
    // Halves are rounded away from zero on both sides.
    EXPECT_EQ(double(fltRound(2.5, 0)), 3.0);
    EXPECT_EQ(double(fltRound(-2.5, 0)), -3.0);
    EXPECT_NEAR(double(fltRound(1.23456, 2)), 1.23, 1e-12);
    // A negative digit count rounds before the decimal point: -2 means whole hundreds.
    EXPECT_NEAR(double(fltRound(1234.5, -2)), 1200.0, 1e-9);
    EXPECT_NEAR(double(fltRound(0.123456789012, 11)), 0.12345678901, 1e-15);
    EXPECT_NEAR(double(fltPower(2, 10)), 1024.0, 1e-9);
    // Base 0 raises the error even though 0 squared has a value.
    EXPECT_THROW(fltPower(0, 2), EConvertError);
    // The calculator does not know a minus: in "5-3" the sign is dropped and the digits join to
    // 53. Operators apply from left to right, so "1+2*3" is 3 times 3. An "x" multiplies too, text
    // in brackets is skipped, and an empty input is 0.
    const struct {
        const char *text;
        double value;
    } calc[] = {{"5-3", 53},       {"1+2*3", 9},   {"10/4", 2.5},      {"1,5x2", 3},
                {"2(ignored)+3", 5}, {"", 0},      {"1+1+1+1+1+1+1+1+1+1+1+1+1", 13}};
    for (const auto &c : calc)
        EXPECT_NEAR(double(fltCalc(c.text)), c.value, 1e-12) << c.text;
    EXPECT_THROW(fltCalc("1/0"), EConvertError);
    // 1024 is still shown in bytes, with a thousands separator, while 2048 is shown in KB. Larger
    // units drop the remainder.
    EXPECT_EQ(strByteSize(1024), "1.024 Byte");
    EXPECT_EQ(strByteSize(2048), "2 KB");
    EXPECT_EQ(strByteSize(3 * 1048576 + 1), "3 MB");
    // The operand is widened before the shift, because 5 GB does not fit 32 bits.
    EXPECT_EQ(strByteSize(int64_t(5) << 30), "5 GB");

    // Half of 7 is 3 and half of 3 is 1, which leaves 2. For -7 and 2 it is -3 minus 1.
    EXPECT_EQ(intCenter(7, 3), 2);
    EXPECT_EQ(intCenter(-7, 2), -4); // each half rounded toward zero
    EXPECT_EQ(intMax(-1, 2), 2);
    EXPECT_EQ(intMin(-1, 2), -1);
    EXPECT_EQ(intSign(-5), -1);
    EXPECT_EQ(intSign(0), 0);
    EXPECT_EQ(intPow10(3), 1000);
    // The sign is ignored, so -7 is prime. INT32_MIN has no positive 32-bit counterpart. For
    // numbers near 2147483647 the search for divisors must stop without squaring 46341, which
    // would overflow.
    const struct {
        int32_t n;
        bool prime;
    } primes[] = {{0, false},  {1, false},  {2, true},   {3, true},  {4, false},           {9, false},
                  {25, false}, {97, true},  {-7, true},  {-8, false}, {2147483647, true}, {INT32_MIN, false},
                  {2147395600, false} /* 46340 squared */, {2147483629, true}};
    for (const auto &p : primes)
        EXPECT_EQ(intPrime(p.n), p.prime) << p.n;

    EXPECT_NEAR(double(fltAdd(0.125, 0.125, 2)), 0.26, 1e-12); // each operand rounded first
    // 1.006 becomes 1.01 and 0.004 becomes 0 before the subtraction.
    EXPECT_NEAR(double(fltSub(1.006, 0.004, 2)), 1.01, 1e-12);
    // Both operands round to 2, giving 4; rounding the product 2.25 instead would give 2.
    EXPECT_NEAR(double(fltMul(1.5, 1.5, 0)), 4.0, 1e-12);
    EXPECT_NEAR(double(fltDiv(1, 3, 2)), 0.33, 1e-12);
    EXPECT_NEAR(double(fltDiv(1, 0.001, 2)), 1e8, 1e-3); // a divisor rounded to 0 becomes the tolerance
    // Both sides are rounded to two digits before the comparison: 1.004 becomes 1.00, 1.006
    // becomes 1.01.
    EXPECT_TRUE(fltEqual(1.004, 1.0, 2));
    EXPECT_FALSE(fltEqual(1.006, 1.0, 2));
    // The zero tests share a tolerance between 1e-9 and 1e-7, in line with the 1e8 result above.
    // Values closer to zero are neither greater nor less than it.
    EXPECT_TRUE(fltEqualZero(1e-9));
    EXPECT_TRUE(fltUnEqualZero(1e-7));
    EXPECT_FALSE(fltGreaterZero(1e-9));
    EXPECT_TRUE(fltLessZero(-1e-7));
    // The flag alone decides whether the sign is turned.
    EXPECT_EQ(double(fltNeg(2, true)), -2.0);
    EXPECT_EQ(double(fltNeg(2, false)), 2.0);
    // A value on the wrong side becomes 0 instead of changing its sign.
    EXPECT_EQ(double(fltPositiv(-1)), 0.0);
    EXPECT_EQ(double(fltNegativ(1)), 0.0);
    EXPECT_EQ(double(fltNegativ(-1)), -1.0);
    EXPECT_NEAR(double(fltCalc("2+3*4")), 20.0, 1e-12); // strictly left to right

    EXPECT_EQ(varIIF(true, 1, "b").toInt(), 1);
    EXPECT_EQ(varIIF(false, 1, "b").toString(), "b");
    // Numbers and dates take their separators from the German settings. Empty, null and list
    // values give an empty text, and a currency of 12345 ten-thousandths shows as 1,2345.
    const struct {
        QVariant v;
        const char *text;
    } variants[] = {
        {QVariant(), ""},
        {QVariant::fromValue(nullptr), ""},
        {QVariant::fromValue(short(-5)), "-5"},
        {QVariant::fromValue(uchar(200)), "200"},
        {QVariant(123456), "123456"},
        {QVariant(1.5), "1,5"},
        {QVariant::fromValue(1.25f), "1,25"},
        {QVariant::fromValue(TCurrency{12345}), "1,2345"},
        {QVariant(QDate(2004, 5, 10)), "10.05.2004"},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(QString("text")), "text"},
        {QVariant(QVariantList{1, 2}), ""},
    };
    for (const auto &v : variants)
        EXPECT_EQ(varToStr(v.v), v.text) << v.v.typeName();
}

TEST(XProcs, DatesAndCleanUp)
{
    GermanSeparators german;
    const TDateTime monday = EncodeDate(2004, 5, 10);
    // The second argument names the day a week starts on, with 1 for Sunday and 2 for Monday.
    // Values outside 1 to 7 raise an error.
    EXPECT_EQ(dateBeginOfWeek(monday, 1), EncodeDate(2004, 5, 9)); // Sunday before
    EXPECT_EQ(dateBeginOfWeek(monday, 2), monday);
    EXPECT_THROW(dateBeginOfWeek(monday, 0), EConvertError);
    EXPECT_THROW(dateBeginOfWeek(monday, 8), EConvertError);
    // Weeks follow ISO 8601: 1 January 2005 still belongs to week 53 of 2004, and 29 December 2008
    // already to week 1 of 2009.
    const struct {
        int y, m, d, week;
    } weeks[] = {{2004, 1, 1, 1}, {2005, 1, 1, 53}, {2008, 12, 29, 1}, {2010, 1, 3, 53}, {2004, 5, 10, 20}};
    for (const auto &w : weeks)
        EXPECT_EQ(dateWeekOfYear(EncodeDate(w.y, w.m, w.d)), w.week) << w.y << "-" << w.m << "-" << w.d;
    // The keys jump to the start or end of the month (m, h), year (y, r) and quarter (q, u).
    const struct {
        char key;
        int y, m, d;
    } quick[] = {{'+', 2004, 5, 11}, {'m', 2004, 5, 1}, {'H', 2004, 5, 31}, {'y', 2004, 1, 1},
                 {'R', 2004, 12, 31}, {'Q', 2004, 4, 1}, {'U', 2004, 6, 30}};
    for (const auto &q : quick) {
        // The key is passed by reference. A key that was used comes back as '\0', while an unknown
        // one such as 'Z' below is left for the caller.
        char key = q.key;
        EXPECT_EQ(dateQuicken(monday, key), EncodeDate(q.y, q.m, q.d)) << q.key;
        EXPECT_EQ(key, '\0');
    }
    // Already on the first of the month, the same key steps back to the month before, so pressing
    // it repeatedly walks through the months.
    char first = 'M';
    EXPECT_EQ(dateQuicken(EncodeDate(2004, 5, 1), first), EncodeDate(2004, 4, 1));
    char other = 'Z';
    EXPECT_EQ(dateQuicken(monday, other), monday);
    EXPECT_EQ(other, 'Z');
    EXPECT_EQ(timeToInt(EncodeTime(0, 0, 1, 0)), 1);
    // Milliseconds are cut off, not rounded, so 999 adds no second.
    EXPECT_EQ(timeToInt(EncodeTime(13, 2, 3, 999)), 13 * 3600 + 2 * 60 + 3);

    // The first separator becomes the decimal comma, later ones are dropped, and a 0 is put in
    // front. The minus and the letter in the next case vanish as well.
    EXPECT_EQ(strNiceNum("1.234,5"), "01,2345");
    EXPECT_EQ(strNiceNum("-12a"), "012");
    // The missing year is taken from the second argument.
    EXPECT_EQ(strNiceDateDefault("3.4.", "10.05.2004"), "03.04.2004");
    EXPECT_EQ(strNiceDateDefault("", "10.05.2004"), "10.05.2004");
    EXPECT_EQ(strNiceDateDefault("12345.6.2003.9", "10.05.2004"), QDate::currentDate().toString("dd.MM.yyyy").toStdString()); // day 1234
    // Missing seconds become 00 and a dot may separate the parts, but four parts are no time and
    // give an empty text.
    EXPECT_EQ(strNiceTime("9.5"), "09:05:00");
    EXPECT_EQ(strNiceTime("1:2:3:4"), "");
    // Digits are grouped in pairs from the front; with an odd count the last group has three.
    EXPECT_EQ(strNicePhone("1234567"), "12 34 567");
    // Without a default text the current year is filled in.
    EXPECT_EQ(strNiceDate("3.4."), "03.04." + std::to_string(QDate::currentDate().year()));

    const TDateTime d = EncodeDate(2004, 5, 10) + EncodeTime(13, 2, 3, 0);
    EXPECT_EQ(dateYear(d), 2004);
    EXPECT_EQ(dateMonth(d), 5);
    EXPECT_EQ(dateDay(d), 10);
    EXPECT_EQ(timeHour(d), 13);
    EXPECT_EQ(timeMin(d), 2);
    EXPECT_EQ(timeSec(d), 3);
    // Each row calls a routine by pointer. Cases include 29 February 2004, February 2100 without a
    // leap day, and quarters at both ends of the year.
    const struct {
        TDateTime (*routine)(TDateTime);
        int y, m, d;
        int ry, rm, rd;
    } bounds[] = {
        {dateBeginOfYear, 2004, 5, 10, 2004, 1, 1},     {dateEndOfYear, 2004, 5, 10, 2004, 12, 31},
        {dateBeginOfMonth, 2004, 2, 10, 2004, 2, 1},    {dateEndOfMonth, 2004, 2, 10, 2004, 2, 29},
        {dateEndOfMonth, 2100, 2, 10, 2100, 2, 28},     {dateBeginOfQuarter, 2004, 5, 10, 2004, 4, 1},
        {dateEndOfQuarter, 2004, 5, 10, 2004, 6, 30},   {dateEndOfQuarter, 2004, 11, 15, 2004, 12, 31},
        {dateEndOfQuarter, 2004, 1, 1, 2004, 3, 31},    {dateBeginOfQuarter, 2004, 12, 31, 2004, 10, 1},
    };
    // Half a day is added, so a routine that kept the time of day would miss the expected
    // midnight.
    for (const auto &b : bounds)
        EXPECT_EQ(b.routine(EncodeDate(b.y, b.m, b.d) + 0.5), EncodeDate(b.ry, b.rm, b.rd))
            << b.y << "-" << b.m << "-" << b.d;
    EXPECT_EQ(dateDayOfYear(EncodeDate(2004, 12, 31) + 0.9), 366);
    EXPECT_EQ(dateDayOfYear(EncodeDate(2005, 1, 1)), 1);
    // Here Sunday is 0 and Monday 1, one lower than the weekday numbers dateBeginOfWeek takes.
    EXPECT_EQ(dateDayOfWeek(monday), 1);
    EXPECT_EQ(dateDayOfWeek(EncodeDate(2004, 5, 9)), 0);
    // Century years are leap years only when divisible by 400.
    EXPECT_TRUE(dateLeapYear(EncodeDate(2000, 3, 1)));
    EXPECT_FALSE(dateLeapYear(EncodeDate(1900, 3, 1)));
    EXPECT_EQ(dateDaysInMonth(EncodeDate(2004, 2, 3)), 29);
    EXPECT_EQ(dateDaysInMonth(EncodeDate(2003, 2, 3)), 28);
    EXPECT_EQ(dateDaysInMonth(EncodeDate(2003, 4, 3)), 30);
    EXPECT_EQ(dateWeekOfYear(EncodeDate(2020, 12, 31)), 53);
    EXPECT_EQ(dateWeekOfYear(EncodeDate(2021, 1, 1)), 53);
    EXPECT_EQ(dateWeekOfYear(EncodeDate(2021, 1, 4)), 1);
    char r = 'r';
    // Already at the end of the year, the key moves on to the end of the next one.
    EXPECT_EQ(dateQuicken(EncodeDate(2004, 12, 31), r), EncodeDate(2005, 12, 31));
    // The offset is what must be added to local time to reach UTC, in minutes: two hours east of
    // it gives -120.
    EXPECT_EQ(timeZoneOffset(), -QDateTime::currentDateTime().offsetFromUtc() / 60);
}

TEST(XProcs, Addresses)
{
    // Accepted are two numbers joined by a comma, the first not 0, or an address at compuserve.com
    // in any case.
    EXPECT_TRUE(comIsPelk("76543,210"));
    EXPECT_FALSE(comIsPelk("0,210"));
    EXPECT_TRUE(comIsPelk("x@CompuServe.COM"));
    EXPECT_FALSE(comIsPelk("12,ab"));
    // The comma turns into a dot for the internet form, and an "INTERNET:" prefix is simply
    // removed. The two lines below go the opposite way.
    EXPECT_EQ(comPelkToInt("76543,210"), "76543.210@compuserve.com");
    EXPECT_EQ(comPelkToInt("INTERNET:a@b.c"), "a@b.c");
    EXPECT_EQ(comIntToPelk("76543.210@compuserve.com"), "76543,210");
    EXPECT_EQ(comIntToPelk("a@b.c"), "INTERNET:a@b.c");
    // The address is trimmed, and without a name the bracket holds the number alone.
    EXPECT_EQ(comNormFax("", " 123 "), "[fax: 123]");
    EXPECT_EQ(comNormInt("Ann", " a@b "), "Ann|smtp: a@b");
    // With nothing before the at sign the address is unusable, and the result is empty even though
    // a name was given.
    EXPECT_EQ(comNormInt("Ann", "@b"), "");
    EXPECT_EQ(comNormInt("", "a@b"), "smtp: a@b");
    EXPECT_EQ(comNormFax("Ann", "123"), "Ann[fax: Ann@123]");
    EXPECT_EQ(comFaxToPelk("123"), "FAX:123");
    EXPECT_EQ(comNormPelk("Ann", " 76543,210 "), "Ann[compuserve: 76543,210]");
    EXPECT_EQ(comNormPelk("", "1,2"), "[compuserve: 1,2]");

    // Numbers without a country or area code get 49 and 40. A number given with both keeps its
    // own, and "+44" has no subscriber number left, so it gives an empty text.
    const struct {
        const char *in, *out;
    } phones[] = {
        {"040 / 123 45 67", "+49 (40) 12 34 567"},
        {"0 40 / 123", "+49 () 401 23"}, // a lone leading 0 is the area token, emptied
        {"1234567", "+49 (40) 12 34 567"},
        {"+1 (212) 555-1234", "+1 (212) 55 51 234"},
        {"", ""},
        {"+44", ""},
        {"040 123456", "+49 (40) 123 456"},
        {"+1-212-555", "+1 (212) 555"},
        {"1234", "+49 (40) 12 34"},
    };
    for (const auto &p : phones)
        EXPECT_EQ(comNormPhone(p.in), p.out) << p.in;

    QTemporaryDir dir;
    QFile ini(dir.filePath("telephon.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Location 2 is the current one, and its entry holds area code 1 and country code 43. These
    // replace 49 and 40 in the result below.
    ini.write("[Locations]\nCurrentLocation=\"2,0\"\nLocation2=\"2,\\\"Wien\\\",,,\\\"1\\\",43\"\n");
    // Closing writes the buffered text to disk before comNormPhone reads the file.
    ini.close();
    EXPECT_EQ(comNormPhone("5551234", dir.path().toStdString()), "+43 (1) 55 51 234");
}

TEST(XProcs, RectanglesAndFiles)
{
    const TRectL r = rectSet(0, 0, 10, 10);
    // The edges do not belong to the inside: x = 0 is out and x = 1 is in.
    EXPECT_FALSE(rectPoint(r, 0, 5));
    EXPECT_TRUE(rectPoint(r, 1, 5));
    EXPECT_TRUE(rectInclude(r, r));
    EXPECT_TRUE(rectIsIntersection(r, rectSet(5, 5, 20, 20)));
    EXPECT_TRUE(rectIsIntersection(r, rectSet(10, 10, 20, 20))); // touching rectangles share an edge
    // Rectangles that do not meet give the null rectangle.
    EXPECT_TRUE(rectIsNull(rectIntersection(r, rectSet(20, 20, 30, 30))));
    EXPECT_EQ(rectIntersection(r, rectSet(10, 0, 20, 10)), rectSet(10, 0, 10, 10)); // the common edge
    int32_t x, y;
    rectCentralPoint(rectSet(-3, -3, 0, 0), x, y);
    // The centre -1.5 is rounded down to -2, not toward zero; likewise 2.5 becomes 2 below.
    EXPECT_EQ(x, -2);
    EXPECT_EQ(rectCentralPoint(rectSet(0, 0, 5, 7)), (TPointL{2, 3}));
    EXPECT_EQ(rectSetPoint({1, 2}, {3, 4}), rectSet(1, 2, 3, 4));
    EXPECT_TRUE(rectsAreValid({r, rectSet(0, 0, 0, 0)}));
    // The right side lies left of the left side. An empty rectangle, as in the line before, is
    // still valid.
    EXPECT_FALSE(rectsAreValid({r, rectSet(5, 0, 4, 1)}));
    EXPECT_TRUE(rectIsNull(rectNull()));
    EXPECT_TRUE(rectIsSquare(r));
    EXPECT_FALSE(rectIsSquare(rectBounds(0, 0, 2, 3)));
    EXPECT_FALSE(rectPoint(r, TPointL{10, 5})); // the right edge is outside too
    TRectL m = r;
    rectMoveTo(m, 5, 6);
    EXPECT_EQ(m, rectSet(5, 6, 15, 16));
    // Every side moves outward by 1, so width and height grow by 2.
    rectGrow(m, 1);
    EXPECT_EQ(m, rectSet(4, 5, 16, 17));
    TPersistentRect pr;
    // A new object covers 10, 10 to 100, 20.
    EXPECT_EQ(pr.GetLeft(), 10);
    EXPECT_EQ(pr.GetTop(), 10);
    EXPECT_EQ(pr.GetWidth(), 90);
    EXPECT_EQ(pr.GetHeight(), 10);
    // Setting the left side moves the rectangle and keeps its width; the right side follows from
    // 100 to 90.
    pr.SetLeft(0);
    EXPECT_EQ(pr.GetWidth(), 90);
    pr.SetWidth(20);
    EXPECT_EQ(pr.Rect, rectSet(0, 10, 20, 20));

    // With a handler that shows stored units doubled, every change keeps the other sides as stored.
    TPersistentRect scaled;
    int calls = 0;
    // With get true a stored value is doubled for display; otherwise a shown value is halved for
    // storing.
    scaled.OnConvert = [&calls](void *, int32_t v, bool get) {
        ++calls;
        return get ? v * 2 : v / 2;
    };
    EXPECT_EQ(scaled.GetLeft(), 20);
    EXPECT_EQ(scaled.GetWidth(), 180);
    // 40 is stored as 20 and the stored width of 90 puts the right side at 110. Top 60 becomes 30,
    // with the bottom at 40.
    scaled.SetLeft(40);
    scaled.SetTop(60);
    EXPECT_EQ(scaled.Rect, rectSet(20, 30, 110, 40));
    calls = 0;
    scaled.SetTop(60); // already so: nothing converted back, nothing changed
    // The one call fetches the shown top for the comparison.
    EXPECT_EQ(calls, 1);
    TPersistentRect copy;
    copy.Assign(scaled);
    EXPECT_EQ(copy.Rect, rectSet(40, 60, 220, 80)); // the source's shown values

    // Only the last extension is removed.
    EXPECT_EQ(ExtractName("/x/a.txt.txt"), "a.txt");
    EXPECT_EQ(fileTypeName("/x/song.wav"), "WAV File");

    QTemporaryDir dir;
    const std::string src = dir.filePath("src.bin").toStdString();
    QFile f(QString::fromStdString(src));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(40000, 'q'));
    f.close();
    // The time is set after reopening, because writing the content would have renewed it, and
    // setFileTime needs an open file.
    f.open(QIODevice::ReadWrite);
    // Three days back, so a copy that simply kept its own creation time would be noticed.
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    f.setFileTime(old, QFileDevice::FileModificationTime);
    f.close();
    const std::string dst = dir.filePath("dst.bin").toStdString();
    EXPECT_TRUE(fileCopy(src, dst));
    EXPECT_EQ(fileSize(dst), 40000);
    // Whole seconds are compared, which leaves room for file systems with coarser times.
    EXPECT_EQ(QFileInfo(QString::fromStdString(dst)).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_FALSE(fileCopy(dir.filePath("missing").toStdString(), dst));
    // Source and copy both match the pattern and have the same size, so it does not matter which
    // one is found first.
    EXPECT_EQ(fileSize(dir.filePath("*.bin").toStdString()), 40000);
    fileShredder(dst);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(dst)));

    // fileTemp creates the file and does not merely invent a name, so the second call cannot
    // return the same one.
    const std::string a = fileTemp(".abc"), b = fileTemp(".abc");
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(a)));
    EXPECT_EQ(QFileInfo(QString::fromStdString(a)).fileName().left(3), "TMP");
    EXPECT_TRUE(QString::fromStdString(a).endsWith(".abc"));
    // These files lie outside the temporary directory of this test and have to be removed by hand.
    QFile::remove(QString::fromStdString(a));
    QFile::remove(QString::fromStdString(b));

    std::vector<std::string> lines;
    // The output replaces the list's content line by line, without an empty entry for the final
    // line break.
    EXPECT_TRUE(fileRedirectExec("echo hi", lines));
    EXPECT_EQ(lines, std::vector<std::string>{"hi"});
    EXPECT_TRUE(fileRedirectExec("echo \"$(x); `y`\" 'z'", lines)); // no shell reads these
    // Double quotes group an argument and are removed, while single quotes pass through as
    // ordinary characters.
    EXPECT_EQ(lines, std::vector<std::string>{"$(x); `y` 'z'"});
    EXPECT_FALSE(fileRedirectExec("quorvel-no-such-program", lines));
    EXPECT_TRUE(fileExec("true", false, true));
}
