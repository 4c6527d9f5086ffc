/*
 * Converts between text, numbers, paths and day numbers, and passes file queries and changes on to
 * OwnFiles. The integer parsers share parseDecimal and differ in the range of their type and in
 * whether bad text yields a default or an exception. Dates are whole days counted from kDayZero
 * and times are fractions of a day, so the two add up to one TDateTime, which DecodeDate and
 * DecodeTime split again by rounding down.
 */
#include "SysUtils.h"
#include "Exceptions.h"
#include "platform/OwnFiles.h"

#include <QDate>
#include <QString>
#include <limits>
#include <type_traits>
#include <QDateTime>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>

namespace {
// Leaves out unset on failure, so callers read it after a true result. The digits are gathered as
// an unsigned 64-bit magnitude apart from the sign, which lets the lowest value of T be parsed
// too.
template <typename T> bool parseDecimal(const std::string &text, T &out)
{
    // The class library accepts surrounding blanks, a sign and "$" or "0x" for hexadecimal.
    std::string s = Trim(text);
    if (s.empty())
        return false;
    bool negative = false;
    size_t i = 0;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        i = 1;
    }
    int base = 10;
    if (s.compare(i, 1, "$") == 0) {
        base = 16;
        i += 1;
    } else if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A lone sign or prefix, such as "-" or "$", has no digits to read.
    if (i >= s.size())
        return false;
    uint64_t magnitude = 0;
    const char *first = s.data() + i, *last = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(first, last, magnitude, base);
    // Stopping before the end means a stray character, so "12x" fails; a second sign fails as
    // well.
    if (ec != std::errc() || ptr != last)
        return false;
    using U = std::make_unsigned_t<T>;
    // The negative side reaches one further: for int, 2147483648 passes with a minus and fails
    // without.
    const uint64_t limit = negative ? static_cast<uint64_t>(static_cast<U>(std::numeric_limits<T>::max())) + 1
                                    : static_cast<uint64_t>(std::numeric_limits<T>::max());
    if (magnitude > limit)
        return false;
    // Unsigned subtraction wraps, so 0 - 5 narrows to -5, and the lowest value causes no signed
    // overflow.
    out = negative ? static_cast<T>(0 - magnitude) : static_cast<T>(magnitude);
    return true;
}
} // namespace

int StrToIntDef(const std::string &s, int defaultValue)
{
    int value;
    return parseDecimal(s, value) ? value : defaultValue;
}

int64_t StrToInt64Def(const std::string &s, int64_t defaultValue)
{
    int64_t value;
    return parseDecimal(s, value) ? value : defaultValue;
}

double StrToFloatDef(const std::string &s, double defaultValue)
{
    const std::string t = Trim(s);
    if (t.empty())
        return defaultValue;
    double value = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // from_chars reads "inf" and "nan" as numbers, hence the finite test. It ignores the locale,
    // so the decimal sign is a point.
    if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(value))
        return defaultValue;
    return value;
}

int StrToInt(const std::string &s)
{
    int value;
    if (!parseDecimal(s, value))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return value;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string Trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    // Control characters count as blanks too. Without the unsigned cast, UTF-8 bytes from 0x80 up
    // would be negative where char is signed and be cut off.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

std::string UpperCase(const std::string &s)
{
    std::string r = s;
    // ASCII letters alone change, which leaves multi-byte UTF-8 characters intact.
    for (auto &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return r;
}

std::string LowerCase(const std::string &s)
{
    std::string r = s;
    for (auto &c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return r;
}

int AnsiCompareText(const std::string &a, const std::string &b)
{
    // Case folding follows Unicode and not the locale, so it covers letters that UpperCase leaves
    // alone.
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive);
}

bool AnsiSameText(const std::string &a, const std::string &b) { return AnsiCompareText(a, b) == 0; }

std::string ExtractFilePath(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string &path)
{
    // Searching the name alone keeps a folder's dot out: "/a.b/c" has no extension.
    const std::string name = ExtractFileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string &path, const std::string &ext)
{
    const std::string ext0 = ExtractFileExt(path);
    // ext brings its own dot: "/a/b.kiv" with ".txt" becomes "/a/b.txt".
    return path.substr(0, path.size() - ext0.size()) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string &path)
{
    return (!path.empty() && path.back() == '/') ? path : path + "/";
}

// In a folder the session holds, what is looked at is the folder held (OwnFiles::Stat).
bool FileExists(const std::string &path)
{
    struct stat st {};
    return !path.empty() && OwnFiles::Stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string &path)
{
    struct stat st {};
    return !path.empty() && OwnFiles::Stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Through the one door of the program's own files: a working file's name is removed or moved
// only when this user's own regular file lies there.
bool DeleteFile(const std::string &path) { return OwnFiles::Remove(path); }

bool RenameFile(const std::string &oldName, const std::string &newName) { return OwnFiles::Rename(oldName, newName); }

int64_t FileSizeOf(const std::string &path)
{
    struct stat st {};
    return OwnFiles::Stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

namespace {
// Day 0, which makes 1 January 1900 day 2.
const QDate kDayZero(1899, 12, 30);
}

TDateTime EncodeDate(int year, int month, int day)
{
    const QDate d(year, month, day);
    if (!d.isValid())
        throw EConvertError("Invalid argument to date encode");
    return static_cast<double>(kDayZero.daysTo(d));
}

void DecodeDate(TDateTime date, int &year, int &month, int &day)
{
    // A day number that is no number counts as day zero, and one beyond any calendar is held to a
    // range that converts to a whole number safely.
    const double whole = std::isfinite(date) ? std::clamp(std::floor(date), -1e9, 1e9) : 0.0;
    // Rounding down puts a moment before day zero on the earlier day: -1.25 is day -2, with 0.75
    // left for DecodeTime.
    const QDate d = kDayZero.addDays(static_cast<qint64>(whole));
    year = d.year();
    month = d.month();
    day = d.day();
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    // The parts are not range-checked. 6:00 gives 21600000 / 86400000 = 0.25.
    return (((hour * 60 + minute) * 60 + second) * 1000.0 + msec) / 86400000.0;
}

void DecodeTime(TDateTime time, int &hour, int &minute, int &second, int &msec)
{
    const double fraction = time - std::floor(time);
    auto ms = static_cast<int64_t>(std::llround(fraction * 86400000.0));
    // Just before midnight the rounding can reach a full day, which would decode as hour 24, so it
    // is held at 23:59:59.999.
    if (ms >= 86400000)
        ms = 86399999;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

TDateTime Now()
{
    // The clock is read once, so that date and time belong to the same moment even around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    return static_cast<double>(kDayZero.daysTo(now.date())) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Date() { return std::floor(Now()); }
