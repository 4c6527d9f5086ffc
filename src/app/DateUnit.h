#pragma once
// The calendar dialog of the lecture date: a borderless, always-on-top window with a month
// calendar and "Ok" / "Cancel". A double click on a day closes it with Ok.
#include <QDialog>

class QCalendarWidget;

class TDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TDateForm(QWidget *parent);
    // The chosen day as a day number.
    double GetDate() const;
    void SetDate(double dayNumber);

    QCalendarWidget *MonthCalendar1 = nullptr;
};

extern TDateForm *DateForm;
