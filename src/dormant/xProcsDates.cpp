// The utility unit's date and time routines and the clean-up of typed dates and times.
#include "xProcs.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <cstdio>

namespace {
QDate toDate(TDateTime d)
{
    return QDate(1899, 12, 30).addDays(int64_t(std::floor(d)));
}
// The result is a whole number of days, so a date that passes through toDate and back comes out at
// midnight.
TDateTime fromDate(const QDate &q)
{
    return TDateTime(QDate(1899, 12, 30).daysTo(q));
}
QDate quarterStart(const QDate &x)
{
    // Integer division groups the months by three: August gives (8 - 1) / 3 * 3 + 1 = 7, so 1
    // July.
    return QDate(x.year(), (x.month() - 1) / 3 * 3 + 1, 1);
}
} // namespace

int dateYear(TDateTime d)
{
    return toDate(d).year();
}
int dateMonth(TDateTime d)
{
    return toDate(d).month();
}
int dateDay(TDateTime d)
{
    return toDate(d).day();
}
TDateTime dateBeginOfYear(TDateTime d)
{
    return fromDate(QDate(dateYear(d), 1, 1));
}
TDateTime dateEndOfYear(TDateTime d)
{
    return fromDate(QDate(dateYear(d), 12, 31));
}
TDateTime dateBeginOfMonth(TDateTime d)
{
    const QDate q = toDate(d);
    return fromDate(QDate(q.year(), q.month(), 1));
}
TDateTime dateEndOfMonth(TDateTime d)
{
    const QDate q = toDate(d);
    return fromDate(QDate(q.year(), q.month(), q.daysInMonth()));
}
TDateTime dateBeginOfQuarter(TDateTime d)
{
    return fromDate(quarterStart(toDate(d)));
}
TDateTime dateEndOfQuarter(TDateTime d)
{
    // A quarter has 90 to 92 days, so 93 days after its start always falls in the first days of
    // the next one. The start of that quarter less one day is the end wanted.
    return dateBeginOfQuarter(dateBeginOfQuarter(d) + 93) - 1;
}
int dateDayOfYear(TDateTime d)
{
    return int(std::floor(d) - dateBeginOfYear(d)) + 1;
}
int dateDayOfWeek(TDateTime d)
{
    // Qt counts Monday 1 to Sunday 7; the remainder turns this into Sunday 0 to Saturday 6.
    // dateBeginOfWeek counts from 1 instead.
    return toDate(d).dayOfWeek() % 7;
}
bool dateLeapYear(TDateTime d)
{
    return QDate::isLeapYear(dateYear(d));
}
int dateDaysInMonth(TDateTime d)
{
    return toDate(d).daysInMonth();
}
int timeHour(TDateTime t)
{
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    return h;
}
int timeMin(TDateTime t)
{
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    return m;
}
int timeSec(TDateTime t)
{
    int h, m, s, ms;
    DecodeTime(t, h, m, s, ms);
    return s;
}
int timeZoneOffset()
{
    // Minutes to add to local time to reach UTC, so a zone one hour ahead gives -60. The offset is
    // the one in force now, daylight saving included.
    return -QDateTime::currentDateTime().offsetFromUtc() / 60;
}

TDateTime dateBeginOfWeek(TDateTime d, int day)
{
    if (day < 1 || day > 7)
        throw EConvertError("dateBeginOfWeek needs a weekday from 1 to 7");
    QDate q = toDate(d);
    const int weekday = q.dayOfWeek() % 7 + 1; // 1 Sunday .. 7 Saturday
    // Adding 7 keeps the remainder from going negative. For a Wednesday (4) and weeks starting on
    // Monday (2), it goes back (4 - 2 + 7) % 7 = 2 days.
    return fromDate(q.addDays(-((weekday - day + 7) % 7)));
}

int dateWeekOfYear(TDateTime d)
{
    // Qt gives the ISO 8601 week, so the first days of January can belong to week 52 or 53 of the
    // year before.
    return toDate(d).weekNumber();
}

// Moves a date by a typed key. A key that is handled is set to 0 to tell the caller it was used
// up, and the result has no time of day; for another key both d and key stay as they are. M, H, Y
// and R step on to the neighbouring period when the date already stands on their target, so
// pressing them again keeps moving; Q and U stay within the quarter.
TDateTime dateQuicken(TDateTime d, char &key)
{
    const QDate q = toDate(d);
    const char k = char(std::toupper(static_cast<unsigned char>(key)));
    QDate r;
    switch (k) {
    case '+': r = q.addDays(1); break;
    case '-': r = q.addDays(-1); break;
    case 'T': r = QDate::currentDate(); break;
    case 'M': r = q.day() == 1 ? QDate(q.year(), q.month(), 1).addMonths(-1) : QDate(q.year(), q.month(), 1); break;
    case 'H': {
        const QDate end(q.year(), q.month(), q.daysInMonth());
        if (q == end) {
            // The day after a month's end lies in the next month, whatever its length: 31 January
            // leads to the last day of February.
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

std::string xDateText(TDateTime d)
{
    const QDate q = toDate(d);
    const char sep = xLocale().DateSeparator;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d%c%02d%c%04d", q.day(), sep, q.month(), sep, q.year());
    return buf;
}

std::string strNiceDate(const std::string &s)
{
    return strNiceDateDefault(s, xDateText(Date()));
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
            // Stopping at the third separator keeps part within the three elements of parts.
            if (++part == 3)
                break;
        }
    }
    // The defaults are cut by position, so defaultDate must have the two-digit day, two-digit
    // month and four-digit year layout of xDateText. With '.' as separator and the default
    // 17.03.2024, "5" becomes 05.03.2024.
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
    // An impossible date, or a year without four digits, gives today's date and not defaultDate.
    if (!date.isValid() || parts[2].size() != 4) {
        return xDateText(Date());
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
            // A third separator makes the whole input invalid, which the empty result reports.
            // Missing parts are filled instead, so "9.5" gives 09, 05 and 00.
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

