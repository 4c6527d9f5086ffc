// The utility unit's number, calculator, date and clean-up routines.
#include "xProcs.h"

#include <QDate>

#include <cmath>
#include <cstdio>

XProcsLocale &xLocale()
{
    static XProcsLocale locale;
    return locale;
}

int32_t intPow(int32_t base, int32_t exp)
{
    // Multiplies as often as the low 16 bits of the exponent say, wrapping in unsigned arithmetic.
    uint32_t result = 1;
    const uint32_t times = uint32_t(exp) & 0xFFFFu;
    for (uint32_t i = 0; i < times; ++i)
        result *= uint32_t(base);
    return int32_t(result);
}

int32_t intPercent(int32_t a, int32_t b)
{
    if (b == 0)
        throw EConvertError("intPercent of a total of 0");
    return int32_t(std::trunc(double(a) / double(b) * 100.0));
}

std::string intZero(int32_t n, int len)
{
    return strPadChL(std::to_string(n), '0', len);
}

long double fltRound(long double x, int d)
{
    // A long-double factor: the 32-bit power would wrap for 10 or more decimals and for negative D.
    const long double f = std::pow(10.0L, d);
    const long double r = std::trunc(x * f + (x < 0 ? -0.5L : 0.5L)) / f;
    return std::fabs(r) <= FLTZERO ? 0.0L : r;
}

long double fltPower(long double base, long double exp)
{
    if (base <= 0)
        throw EConvertError("fltPower of a base that is not above 0");
    return std::exp2(exp * std::log2(base));
}

long double fltCalc(const std::string &s)
{
    std::vector<long double> numbers{0};
    std::vector<char> ops;
    long double divisor = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (divisor > 0) {
                divisor *= 10;
                numbers.back() += (c - '0') / divisor;
            } else {
                numbers.back() = numbers.back() * 10 + (c - '0');
            }
        } else if (c == ',' || c == '.') {
            if (divisor == 0)
                divisor = 1;
        } else if (c == '+' || c == '*' || c == 'x' || c == 'X' || c == '/') {
            ops.push_back(c);
            numbers.push_back(0);
            divisor = 0;
        } else if (c == '(') {
            const size_t close = s.find(')', i);
            i = close == std::string::npos ? s.size() : close;
        }
    }
    long double value = numbers[0];
    for (size_t i = 0; i < ops.size(); ++i) {
        const long double n = numbers[i + 1];
        if (ops[i] == '+')
            value += n;
        else if (ops[i] == '/') {
            if (n == 0)
                throw EConvertError("fltCalc: division by 0");
            value /= n;
        } else
            value *= n;
    }
    return value;
}

namespace {
QDate toDate(TDateTime d)
{
    return QDate(1899, 12, 30).addDays(int64_t(std::floor(d)));
}
TDateTime fromDate(const QDate &q)
{
    return TDateTime(QDate(1899, 12, 30).daysTo(q));
}
} // namespace

TDateTime dateBeginOfWeek(TDateTime d, int day)
{
    if (day < 1 || day > 7)
        throw EConvertError("dateBeginOfWeek needs a weekday from 1 to 7");
    QDate q = toDate(d);
    const int weekday = q.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
    return fromDate(q.addDays(-((weekday - day + 7) % 7)));
}

int dateWeekOfYear(TDateTime d)
{
    return toDate(d).weekNumber();
}

TDateTime dateQuicken(TDateTime d, char &key)
{
    const QDate q = toDate(d);
    const char k = char(std::toupper(static_cast<unsigned char>(key)));
    QDate r;
    auto quarterStart = [](const QDate &x) { return QDate(x.year(), (x.month() - 1) / 3 * 3 + 1, 1); };
    switch (k) {
    case '+': r = q.addDays(1); break;
    case '-': r = q.addDays(-1); break;
    case 'T': r = QDate::currentDate(); break;
    case 'M': r = q.day() == 1 ? QDate(q.year(), q.month(), 1).addMonths(-1) : QDate(q.year(), q.month(), 1); break;
    case 'H': {
        const QDate end(q.year(), q.month(), q.daysInMonth());
        if (q == end) {
            const QDate next = q.addDays(1);
            r = QDate(next.year(), next.month(), next.daysInMonth());
        } else
            r = end;
        break;
    }
    case 'Y': r = (q.month() == 1 && q.day() == 1) ? QDate(q.year() - 1, 1, 1) : QDate(q.year(), 1, 1); break;
    case 'R': r = (q.month() == 12 && q.day() == 31) ? QDate(q.year() + 1, 12, 31) : QDate(q.year(), 12, 31); break;
    case 'Q': r = quarterStart(q); break;
    case 'U': r = quarterStart(q).addMonths(3).addDays(-1); break;
    default: return d;
    }
    key = '\0';
    return fromDate(r);
}

int64_t timeToInt(TDateTime t)
{
    // Rounded to the millisecond first, so that 1.0 s stored as 0.99999... is not one second short.
    const int64_t ms = std::llround(double(t) * 86400000.0);
    return ms / 1000;
}

std::string strNiceNum(const std::string &s)
{
    const XProcsLocale &l = xLocale();
    std::string out = "0";
    bool separatorAllowed = true;
    for (char c : s) {
        if (c >= '0' && c <= '9')
            out += c;
        else if (separatorAllowed && (c == l.ThousandSeparator || c == l.DecimalSeparator)) {
            out += l.DecimalSeparator;
            separatorAllowed = false;
        }
    }
    return out;
}

std::string strNiceDateDefault(const std::string &s, const std::string &defaultDate)
{
    const char sep = xLocale().DateSeparator;
    std::string parts[3];
    int part = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (parts[part].size() < 4)
                parts[part] += c;
        } else if (c == sep) {
            if (++part == 3)
                break;
        }
    }
    const std::string defaults[3] = {defaultDate.substr(0, 2), defaultDate.size() > 3 ? defaultDate.substr(3, 2) : "",
                                     defaultDate.size() > 6 ? defaultDate.substr(6, 4) : ""};
    for (int i = 0; i < 3; ++i) {
        if (parts[i].empty())
            parts[i] = defaults[i];
        if (parts[i].size() == 1)
            parts[i] = "0" + parts[i];
    }
    const std::string result = parts[0] + sep + parts[1] + sep + parts[2];
    const QDate date(std::atoi(parts[2].c_str()), std::atoi(parts[1].c_str()), std::atoi(parts[0].c_str()));
    if (!date.isValid() || parts[2].size() != 4) {
        const QDate today = QDate::currentDate();
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", today.day(), sep, today.month(), sep, today.year());
        return buf;
    }
    return result;
}

std::string strNiceTime(const std::string &s)
{
    std::string parts[3];
    int part = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (parts[part].size() < 2)
                parts[part] += c;
        } else if (c == ',' || c == '.' || c == ':') {
            if (++part == 3)
                return std::string();
        }
    }
    for (std::string &p : parts) {
        if (p.empty())
            p = "00";
        else if (p.size() == 1)
            p = "0" + p;
    }
    const char sep = xLocale().TimeSeparator;
    return parts[0] + sep + parts[1] + sep + parts[2];
}

std::string strNicePhone(const std::string &s)
{
    if (s.size() < 4)
        return s;
    const size_t h = (s.size() + 1) / 2;
    return strNicePhone(s.substr(0, h)) + " " + strNicePhone(s.substr(h));
}

std::string strByteSize(int64_t n)
{
    double value;
    const char *unit;
    if (n > 1073741824) {
        value = double(n) / 1073741824.0;
        unit = " GB";
    } else if (n > 1048576) {
        value = double(n) / 1048576.0;
        unit = " MB";
    } else if (n <= 1024) {
        value = double(n);
        unit = " Byte";
    } else {
        value = double(n) / 1024.0;
        unit = " KB";
    }
    const int64_t rounded = int64_t(std::nearbyint(value)); // halves to even
    std::string digits = std::to_string(rounded < 0 ? -rounded : rounded);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += xLocale().ThousandSeparator;
        grouped += digits[i];
    }
    return (rounded < 0 ? "-" : "") + grouped + unit;
}
