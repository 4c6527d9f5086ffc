#pragma once
// A label that shows the current date and time in a format of the class library's date-time
// formatting ("c", the short date and the long time, at first), renewed on every tick of its
// timer (every second at first). Its caption is not set from outside.
#include "skins/ProControls.h"

class QDateTime;
class QTimer;

// Formats a date and time with the class library's format letters: c, d, dd, ddd, dddd, ddddd
// (short date), m, mm, mmm, mmmm, yy, yyyy, h, hh, n, nn, s, ss, t (short time), tt (long time),
// am/pm, "/" and ":" as separators and quoted text.
QString FormatDateTime(const QString &format, const QDateTime &value);

class TProClockLabel : public TProLabel {
    Q_OBJECT
public:
    explicit TProClockLabel(QWidget *parent = nullptr);
    ~TProClockLabel() override;

    QString Format() const { return FFormat; }
    void SetFormat(const QString &value);
    int Interval() const;
    void SetInterval(int value);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value);
    TNotifyEvent OnTimer;

    void TimerExpired();

private:
    void ShowTime();
    QString FFormat = QStringLiteral("c");
    QTimer *FTimer = nullptr;
};
