#pragma once
// The calendar dialog of the lecture date: a borderless, always-on-top window with a month
// calendar on a lowered panel and "Ok" / "Cancel". A double click on a day closes it with Ok; a
// change of the months shown chooses nothing. It sizes itself around the calendar and stays on
// the screen the mouse cursor is on.
#include <QDialog>
#include <QPoint>
#include <QRect>

class QCalendarWidget;
class QFrame;
class QPushButton;

class TDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TDateForm(QWidget *parent);
    // The chosen day as a day number.
    double GetDate() const;
    void SetDate(double dayNumber);

    void FormShow();
    void MonthCalendar1DblClick();
    void reject() override; // Esc: Cancel

    // The top-left corner of a window at `window`, moved inside `screen` as far as it fits (the
    // top-left corner wins when the window is larger).
    static QPoint KeptOnScreen(const QRect &window, const QRect &screen);

    QFrame *Panel2 = nullptr;
    QCalendarWidget *MonthCalendar1 = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TDateForm *DateForm;
