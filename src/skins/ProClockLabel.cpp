/*
 * Turns a date and time into text by scanning a format string run by run, and keeps a label's
 * caption at the current time in that form. The constructor starts a timer owned by the label, and
 * its ticks go through TimerExpired, which renews the caption and then calls the owner's OnTimer.
 * A changed format takes the same road through ShowTime at once.
 */
#include "skins/ProClockLabel.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

// Letters match in either case, and the length of a run of equal letters picks the form.
// Characters without a meaning are copied as written, so "h:mm" at 09:05 gives "9:05".
QString FormatDateTime(const QString &format, const QDateTime &value)
{
    const QLocale locale = QLocale::system();
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    // Whether the last hour token was followed by minutes: "m" after "h" means minutes.
    bool afterHour = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i].toLower();
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run].toLower() == c)
            ++run;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // The closing quote has to be the same character as the opening one, so the other kind
            // can stand inside. Without a closing quote the length -1 takes the whole rest of the
            // format as text.
            const qsizetype end = format.indexOf(format[i], i + 1);
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        // Tested before the switch, where the "m" of "am/pm" would be read as a month or minute.
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        switch (c.unicode()) {
        case 'c':
            out += locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') + time.toString(QStringLiteral("hh:mm:ss"));
            break;
        case 'd':
            out += run == 1 ? QString::number(date.day()) : run == 2 ? two(date.day())
                 : run == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                 : run == 4 ? locale.dayName(date.dayOfWeek(), QLocale::LongFormat)
                            : locale.toString(date, QLocale::ShortFormat);
            break;
        case 'm':
            // Three or more letters name the month even straight after an hour.
            if (afterHour && run <= 2)
                out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            else
                out += run == 1 ? QString::number(date.month()) : run == 2 ? two(date.month())
                     : run == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                                : locale.monthName(date.month(), QLocale::LongFormat);
            break;
        case 'y':
            out += run <= 2 ? two(date.year() % 100) : QString::number(date.year());
            break;
        case 'h':
            out += run == 1 ? QString::number(time.hour()) : two(time.hour());
            break;
        case 'n':
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            break;
        case 's':
            out += run == 1 ? QString::number(time.second()) : two(time.second());
            break;
        case 't':
            out += run == 1 ? time.toString(QStringLiteral("hh:mm")) : time.toString(QStringLiteral("hh:mm:ss"));
            break;
        default:
            out += format.mid(i, run);
            break;
        }
        // Colons and spaces keep the flag, so "hh : mm" still means minutes, while "/" or another
        // letter clears it and a following "m" is a month again.
        if (c == QLatin1Char('h'))
            afterHour = true;
        else if (c != QLatin1Char(':') && c != QLatin1Char(' '))
            afterHour = false;
        i += run;
    }
    return out;
}

TProClockLabel::TProClockLabel(QWidget *parent) : TProLabel(parent), FTimer(new QTimer(this))
{
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, &TProClockLabel::TimerExpired);
    FTimer->start();
    ShowTime();
}

TProClockLabel::~TProClockLabel() { FTimer->stop(); }

void TProClockLabel::ShowTime() { SetCaption(FormatDateTime(FFormat, QDateTime::currentDateTime())); }

void TProClockLabel::SetFormat(const QString &value)
{
    if (value == FFormat)
        return;
    FFormat = value;
    ShowTime();
}

int TProClockLabel::Interval() const { return FTimer->interval(); }

// A running QTimer begins its period anew with the new interval.
void TProClockLabel::SetInterval(int value) { FTimer->setInterval(value); }

// The timer runs only while the label is enabled, so a disabled clock keeps its last caption.
// After enabling, the caption is renewed at the next tick, one interval later.
void TProClockLabel::SetEnabled(bool value)
{
    if (value == isEnabled())
        return;
    setEnabled(value);
    if (value)
        FTimer->start();
    else
        FTimer->stop();
}

void TProClockLabel::TimerExpired()
{
    // The caption comes first, so that an OnTimer handler already finds the new text.
    ShowTime();
    if (OnTimer)
        OnTimer(this);
}
