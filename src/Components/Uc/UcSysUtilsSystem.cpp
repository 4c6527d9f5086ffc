// Dates, times and currency in the user's locale, operating-system checks, modules and the
// classification of wide characters.
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace {

// These flags choose which part of the parsed value varDateFromStr keeps, and 0 keeps date and
// time together.
constexpr uint32_t VAR_TIMEVALUEONLY = 1;
constexpr uint32_t VAR_DATEVALUEONLY = 2;

// The Windows level whose features the layer provides (its checks ask for 5.0 and 5.1 at most).
constexpr int kWin32Major = 6;
constexpr int kWin32Minor = 1;

// The whole part of a date value counts days from 30 December 1899, so 1 January 1900 gives 2 and
// earlier dates give negative numbers.
double dayNumber(const QDate &date)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(date));
}

// The time is a share of a day of 86,400,000 milliseconds, at least 0 and below 1: 18:00 gives
// 0.75.
double dayFraction(const QTime &time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

// The user's own formats come before the fixed ones, so they decide text that could be read in two
// ways. On failure date is left invalid.
bool parseDate(const QString &text, QDate &date)
{
    const QLocale locale;
    for (const QString &format : {locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat),
                                  QStringLiteral("yyyy-MM-dd"), QStringLiteral("d.M.yyyy"), QStringLiteral("M/d/yyyy")}) {
        // The format must match the whole text, so a date followed by a time fails here and is
        // left to the splitting loop in varDateFromStr.
        date = locale.toDate(text, format);
        if (date.isValid())
            return true;
    }
    return false;
}

// Works like parseDate: the first format that fits the whole text wins, the locale's before the
// fixed ones.
bool parseTime(const QString &text, QTime &time)
{
    const QLocale locale;
    for (const QString &format : {locale.timeFormat(QLocale::ShortFormat), locale.timeFormat(QLocale::LongFormat),
                                  QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"), QStringLiteral("h:mm:ss AP"),
                                  QStringLiteral("h:mm AP")}) {
        time = locale.toTime(text, format);
        if (time.isValid())
            return true;
    }
    return false;
}

// Reads a date, a time, or a date followed by a time.
bool varDateFromStr(const WideString &s, uint32_t flags, double &value)
{
    const QString text = WideToQString(s).trimmed();
    // Blank text is not a date. On every failure value keeps what the caller had in it.
    if (text.isEmpty())
        return false;
    QDate date;
    QTime time;
    bool ok = false;
    // The whole text is tried as a date, then as a time, and is split only when both fail. A time
    // alone has day number 0.
    if (parseDate(text, date)) {
        value = dayNumber(date);
        ok = true;
    } else if (parseTime(text, time)) {
        value = dayFraction(time);
        ok = true;
    } else {
        // A date and a time separated by a blank (the time may itself hold a blank before AM/PM).
        for (qsizetype at = text.indexOf(u' '); at > 0 && !ok; at = text.indexOf(u' ', at + 1)) {
            // Each blank is tried in turn because a locale's date may hold blanks itself.
            // "1.2.2024 3:05 PM" splits at the first one into "1.2.2024" and "3:05 PM".
            if (parseDate(text.left(at), date) && parseTime(text.mid(at + 1).trimmed(), time)) {
                const double d = dayNumber(date), f = dayFraction(time);
                // Before the base date the fraction is counted away from zero, so the whole part
                // still names the day: 29 December 1899 06:00 is -1 and 0.25, stored as -1.25.
                value = d >= 0 ? d + f : d - f;
                ok = true;
            }
        }
    }
    if (!ok)
        return false;
    // Truncation goes toward zero, so -1.25 becomes -1, the same day. Text with only a time gives
    // 0 and still succeeds.
    if (flags & VAR_DATEVALUEONLY)
        value = std::trunc(value);
    // The sign belongs to the day and is dropped: -1.25 gives 0.25. Text with only a date gives 0.
    if (flags & VAR_TIMEVALUEONLY)
        value = std::fabs(value - std::trunc(value));
    return true;
}

// The message must contain "%s", because the position found is used unchecked. The text is
// inserted by replacement, not by a formatting call, so percent signs in it have no effect.
[[noreturn]] void convertError(const WideString &s, const char *message)
{
    const std::string text = "Could not convert variant of type (String) into type (Date)\r\n";
    std::string formatted = message;
    const auto at = formatted.find("%s");
    formatted.replace(at, 2, UTF8Encode(s));
    throw EConvertError(text + formatted);
}

// An empty result tells WideGetLocaleStr to use the caller's default. Grouping, digit count and
// leading zero are fixed here; the other items come from the default QLocale.
WideString localeText(uint32_t item)
{
    const QLocale locale;
    switch (item) {
    case 0x14: return QStringToWide(locale.currencySymbol());                 // LOCALE_SCURRENCY
    case 0x16: return QStringToWide(locale.decimalPoint());                   // LOCALE_SMONDECIMALSEP
    case 0x17: return QStringToWide(locale.groupSeparator());                 // LOCALE_SMONTHOUSANDSEP
    case 0x18: return u"3;0";                                                 // LOCALE_IMONGROUPING
    case 0x19: return u"2";                                                   // LOCALE_ICURRDIGITS
    case 0x12: return u"1";                                                   // LOCALE_ILZERO
    case 0x1B:                                                                // LOCALE_ICURRENCY
    case 0x1C: {                                                              // LOCALE_INEGCURR
        // The placement of the symbol is read off a formatted sample amount: whether the symbol
        // leads, and whether a blank (plain or no-break) separates it.
        const QString sample = locale.toCurrencyString(1.0);
        const bool symbolFirst = sample.startsWith(locale.currencySymbol());
        const bool spaced = sample.contains(u' ') || sample.contains(QChar(0xA0));
        // The result indexes the positive templates in Uc_GetCurrencyFormatW. A trailing symbol
        // adds 1 and a blank adds 2, so a sample like "1,00 €" gives 3, the template "1 $".
        if (item == 0x1B)
            return QStringToWide(QString::number((symbolFirst ? 0 : 1) + (spaced ? 2 : 0)));
        // These index the negative templates there: 9 is "-$ 1", 1 is "-$1", 8 is "-1 $" and 5 is
        // "-1$".
        return symbolFirst ? (spaced ? u"9" : u"1") : (spaced ? u"8" : u"5");
    }
    default: return {};
    }
}

// Empty, negative or otherwise unreadable text gives def.
uint32_t toNumber(const WideString &s, uint32_t def)
{
    bool ok = false;
    const uint32_t v = WideToQString(s).toUInt(&ok);
    return ok ? v : def;
}

// These strings own the characters that GetDefaultCurrencyFmt hands out as raw pointers. The
// pointers hold until the next such call on the same thread, or until the thread ends.
thread_local WideString tDecimalSep, tThousandSep, tCurrencySymbol;

} // namespace

// The checks run the same parse as the conversions and drop the value, so a text passes here
// exactly when UcStrToDateTime accepts it.
bool ValidDateTimeStr(const WideString &s) { double v; return varDateFromStr(s, 0, v); }
bool ValidDateStr(const WideString &s) { double v; return varDateFromStr(s, VAR_DATEVALUEONLY, v); }
bool ValidTimeStr(const WideString &s) { double v; return varDateFromStr(s, VAR_TIMEVALUEONLY, v); }

// convertError does not return, so v is always set when the last line is reached.
double UcStrToDateTime(const WideString &s)
{
    double v;
    if (!varDateFromStr(s, 0, v))
        convertError(s, "'%s' is not a valid date and time");
    return v;
}

double UcStrToDate(const WideString &s)
{
    double v;
    if (!varDateFromStr(s, VAR_DATEVALUEONLY, v))
        convertError(s, "'%s' is not a valid date");
    return v;
}

double UcStrToTime(const WideString &s)
{
    double v;
    if (!varDateFromStr(s, VAR_TIMEVALUEONLY, v))
        convertError(s, "'%s' is not a valid time");
    return v;
}

// The Def variants return def where the plain conversions throw, blank text included.
double UcStrToDateTimeDef(const WideString &s, double def) { double v; return varDateFromStr(s, 0, v) ? v : def; }
double UcStrToDateDef(const WideString &s, double def)
{
    double v;
    return varDateFromStr(s, VAR_DATEVALUEONLY, v) ? v : def;
}
// A valid date without a time gives 0 here, not def, because the parse succeeded.
double UcStrToTimeDef(const WideString &s, double def)
{
    double v;
    return varDateFromStr(s, VAR_TIMEVALUEONLY, v) ? v : def;
}

// The locale id is ignored and the default QLocale answers. An item that is unknown and one whose
// text is empty both give def.
WideString WideGetLocaleStr(uint32_t, uint32_t item, const WideString &def)
{
    const WideString value = localeText(item);
    return value.empty() ? def : value;
}

// Fills a format from the locale. The copy holds pointers into this thread's strings, so it must
// not be kept beyond the next call or passed to a longer-lived thread.
void GetDefaultCurrencyFmt(TCurrencyFmtW &format)
{
    format = TCurrencyFmtW();
    format.NumDigits = toNumber(WideGetLocaleStr(LOCALE_USER_DEFAULT, 0x19, u"2"), 2);
    format.LeadingZero = toNumber(WideGetLocaleStr(LOCALE_USER_DEFAULT, 0x12, u"1"), 1);
    // Only the first character counts: "3;0" gives 3, a single group size that is repeated through
    // the whole number.
    const WideString grouping = WideGetLocaleStr(LOCALE_USER_DEFAULT, 0x18, u"3;0");
    format.Grouping = toNumber(grouping.substr(0, 1), 3);
    tDecimalSep = WideGetLocaleStr(LOCALE_USER_DEFAULT, 0x16, u".");
    tThousandSep = WideGetLocaleStr(LOCALE_USER_DEFAULT, 0x17, u",");
    format.NegativeOrder = toNumber(WideGetLocaleStr(LOCALE_USER_DEFAULT, 0x1C, u"0"), 0);
    format.PositiveOrder = toNumber(WideGetLocaleStr(LOCALE_USER_DEFAULT, 0x1B, u"0"), 0);
    tCurrencySymbol = WideGetLocaleStr(LOCALE_USER_DEFAULT, 0x14, u"");
    // The pointers are taken after the strings are assigned, since an assignment may move the
    // characters.
    format.lpDecimalSep = tDecimalSep.c_str();
    format.lpThousandSep = tThousandSep.c_str();
    format.lpCurrencySymbol = tCurrencySymbol.c_str();
}

// Expects value in plain notation with a point as decimal sign, whatever the locale. A size of 0
// asks for the length needed, terminator included; a result of 0 means failure, with the last
// error set. The locale and flags arguments are not used.
int Uc_GetCurrencyFormatW(uint32_t, uint32_t, const WideChar *value, const TCurrencyFmtW *format,
                          WideChar *buffer, int size)
{
    TCurrencyFmtW fmt;
    if (format)
        fmt = *format;
    else
        GetDefaultCurrencyFmt(fmt);
    // The order limits keep the indexes inside the template arrays below, which have 4 and 16
    // entries.
    if (!value || fmt.NumDigits > 9 || fmt.PositiveOrder > 3 || fmt.NegativeOrder > 15) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    bool ok = false;
    const double number = WideToQString(value).trimmed().toDouble(&ok);
    if (!ok) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Digits of the absolute value, rounded to the digit count.
    const QString digits = QString::number(std::fabs(number), 'f', int(fmt.NumDigits));
    // With no decimals there is no point in the digits, and frac is empty.
    QString intPart = digits.section(u'.', 0, 0), frac = digits.section(u'.', 1);
    // Turns "0.50" into ".50". With no decimals the zero stays, or nothing would be left of the
    // amount.
    if (intPart == u"0" && !fmt.LeadingZero && fmt.NumDigits > 0)
        intPart.clear();
    const QString thousands = fmt.lpThousandSep ? QString::fromUtf16(fmt.lpThousandSep) : QString();
    if (fmt.Grouping > 0) {
        QString grouped;
        const int g = int(fmt.Grouping);
        for (int k = 0; k < intPart.size(); ++k) {
            // A separator goes before a digit when the digits left form whole groups. For
            // "1234567" in threes that is at k = 1 and k = 4, giving 1,234,567; k = 0 is excluded
            // so that none leads the number.
            if (k && (intPart.size() - k) % g == 0)
                grouped += thousands;
            grouped += intPart[k];
        }
        intPart = grouped;
    }
    QString amount = intPart;
    if (fmt.NumDigits > 0)
        amount += (fmt.lpDecimalSep ? QString::fromUtf16(fmt.lpDecimalSep) : QString()) + frac;
    const QString sym = fmt.lpCurrencySymbol ? QString::fromUtf16(fmt.lpCurrencySymbol) : QString();
    // The sign is judged after rounding: -0.001 with two decimals has the digits "0.00" and takes
    // a positive template, so no negative zero appears.
    const bool negative = number < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    QString text;
    if (!negative) {
        static const char *positive[4] = {"$1", "1$", "$ 1", "1 $"};
        text = QString::fromLatin1(positive[fmt.PositiveOrder]);
    } else {
        static const char *negativeOrders[16] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)",  "-1$",  "1-$",  "1$-",
                                                 "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
        text = QString::fromLatin1(negativeOrders[fmt.NegativeOrder]);
    }
    QString result;
    // The template is walked one character at a time, so a '$' or '1' inside the inserted symbol
    // or amount is not replaced again.
    for (QChar c : text)
        result += c == u'$' ? sym : c == u'1' ? amount : QString(c);
    const WideString w = QStringToWide(result);
    const int needed = static_cast<int>(w.size()) + 1;
    // This test precedes the buffer check, so a length query may pass a null buffer.
    if (size == 0)
        return needed;
    // A buffer that is too small is left unwritten.
    if (size < needed || !buffer) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, w.c_str(), size_t(needed) * sizeof(WideChar));
    return needed;
}

// Currency counts ten-thousandths, so 12345 becomes "1.2345", in the notation the formatter reads.
// The first call asks for the length and the second fills the buffer; a null format selects the
// locale's default in both.
WideString UcCurrToStr(Currency value, const TCurrencyFmtW *format)
{
    const WideString number = QStringToWide(QString::number(static_cast<double>(value) / 10000.0, 'f', 4));
    const int n = Uc_GetCurrencyFormatW(LOCALE_USER_DEFAULT, 0, number.c_str(), format, nullptr, 0);
    WideString buffer(size_t(n > 0 ? n : 1), u'\0');
    if (n <= 0 || Uc_GetCurrencyFormatW(LOCALE_USER_DEFAULT, 0, number.c_str(), format, buffer.data(), n) == 0)
        RaiseLastOSError();
    // The count includes the terminator, which must not remain inside the string.
    buffer.resize(size_t(n - 1));
    return buffer;
}

namespace {

// Strips the signs and the symbol before reading the number. value is written only on success.
bool varCyFromStr(const WideString &s, Currency &value)
{
    QString text = WideToQString(s).trimmed();
    if (text.isEmpty())
        return false;
    const QLocale locale;
    bool negative = false;
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        text = text.mid(1, text.size() - 2).trimmed();
    }
    const QString symbol = locale.currencySymbol();
    if (!symbol.isEmpty())
        text.remove(symbol);
    // Removing the symbol can leave a blank at the edge, as in "€ 5", which would hide a leading
    // or trailing minus.
    text = text.trimmed();
    // A minus toggles the sign set by parentheses: "(5)" is -5, while "(-5)" is 5.
    if (text.startsWith(u'-')) {
        negative = !negative;
        text = text.mid(1).trimmed();
    } else if (text.endsWith(u'-')) {
        negative = !negative;
        text.chop(1);
        text = text.trimmed();
    }
    bool ok = false;
    // The locale's reading wins over plain notation: under German rules "1.234" is 1234. Plain
    // notation is tried only if the locale rejects the text.
    double v = locale.toDouble(text, &ok);
    if (!ok)
        v = QLocale::c().toDouble(text, &ok);
    // The limit keeps the product with 10000 below within a signed 64-bit integer.
    if (!ok || std::fabs(v) > 922337203685477.0)
        return false;
    // Rounds to the nearest ten-thousandth: 1.23456 becomes 12346.
    value = static_cast<Currency>(std::llround((negative ? -v : v) * 10000.0));
    return true;
}

} // namespace

Currency UcStrToCurr(const WideString &s)
{
    Currency v;
    if (!varCyFromStr(s, v))
        throw EConvertError("Could not convert variant of type (String) into type (Currency)\r\n'" + UTF8Encode(s)
                            + "' is not a valid currency value");
    return v;
}

bool ValidCurrencyStr(const WideString &s) { Currency v; return varCyFromStr(s, v); }
Currency UcStrToCurrDef(const WideString &s, Currency def) { Currency v; return varCyFromStr(s, v) ? v : def; }

// ---- Operating system and modules -------------------------------------------------------------

void RaiseLastOSError()
{
    // The code is read first, because later calls made for the message could change the last
    // error.
    const uint32_t code = GetLastError();
    throw EWin32Error("Win32 Error.  Code: " + std::to_string(code) + ".\n" + UTF8Encode(SysErrorMessage(code)), code);
}

// Compares with the fixed level 6.1, not with the running system: 5.1 and 6.1 pass, 6.2 does not.
bool CheckWin32Version(int major, int minor)
{
    return kWin32Major > major || (kWin32Major == major && kWin32Minor >= minor);
}

// The WinCheck functions return their argument, so they can wrap a call directly. They must follow
// the failing call at once, as the exception reports the last error.
void *WinCheckH(void *handle)
{
    if (!handle)
        RaiseLastOSError();
    return handle;
}

// The failure mark here is INVALID_HANDLE_VALUE, not null as in WinCheckH.
int WinCheckFileH(int handle)
{
    if (handle == INVALID_HANDLE_VALUE)
        RaiseLastOSError();
    return handle;
}

void *WinCheckP(void *pointer)
{
    if (!pointer)
        RaiseLastOSError();
    return pointer;
}

WideString WideGetModuleFileName(const void *module)
{
    WideString buffer(260, u'\0');
    for (;;) {
        const uint32_t n = Uc_GetModuleFileNameW(module, buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (n == 0)
            RaiseLastOSError();
        // Only a length below the buffer size proves that the name was not cut off. Otherwise the
        // buffer doubles, 260 to 520 and so on, and the call is repeated.
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.assign(buffer.size() * 2, u'\0'); // no fixed limit on the name's length
    }
}

// The second argument is ignored. A failed load is reported by a null result, which
// WideLoadPackage turns into an exception.
void *WideSafeLoadLibrary(const WideString &name, uint32_t) { return Uc_LoadLibraryW(name.c_str()); }

void *WideLoadPackage(const WideString &name)
{
    void *module = WideSafeLoadLibrary(name);
    if (!module)
        throw EPackageError("Can't load package " + UTF8Encode(name) + ".\r\n" + UTF8Encode(SysErrorMessage(GetLastError())));
    return module;
}

// ---- Character classes ------------------------------------------------------------------------

namespace {

// Asks for the class mask of a single character and is true if at least one of the given bits is
// set. A failed query throws instead of counting as "no".
bool charType(WideChar c, uint16_t bits)
{
    uint16_t type = 0;
    if (!Uc_GetStringTypeExW(LOCALE_USER_DEFAULT, CT_CTYPE1, &c, 1, &type))
        RaiseLastOSError();
    return type & bits;
}

} // namespace

bool IsWideCharUpper(WideChar c) { return charType(c, C1_UPPER); }
bool IsWideCharLower(WideChar c) { return charType(c, C1_LOWER); }
bool IsWideCharDigit(WideChar c) { return charType(c, C1_DIGIT); }
bool IsWideCharSpace(WideChar c) { return charType(c, C1_SPACE); }
bool IsWideCharPunct(WideChar c) { return charType(c, C1_PUNCT); }
bool IsWideCharCntrl(WideChar c) { return charType(c, C1_CNTRL); }
bool IsWideCharBlank(WideChar c) { return charType(c, C1_BLANK); }
bool IsWideCharXDigit(WideChar c) { return charType(c, C1_XDIGIT); }
bool IsWideCharAlpha(WideChar c) { return charType(c, C1_ALPHA); }
// The two bits are combined, and either one is enough.
bool IsWideCharAlphaNumeric(WideChar c) { return charType(c, C1_ALPHA | C1_DIGIT); }
