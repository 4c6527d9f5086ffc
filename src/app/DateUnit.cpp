/*
 * Shows a calendar and tells by the dialog result how it was closed: 1 for Ok or a double click, 2
 * for Cancel or Esc. The day goes in through SetDate and comes out through GetDate. FormShow
 * computes the whole layout from the calendar's size hint, at construction and again at each show.
 */
#include "DateUnit.h"

#include <QCalendarWidget>
#include <QCursor>
#include <QFrame>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "base/SysUtils.h"

TDateForm *DateForm = nullptr;

TDateForm::TDateForm(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    setObjectName(QStringLiteral("DateForm"));
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    MonthCalendar1 = new QCalendarWidget(Panel2);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->move(1, 1);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    // A double click (or Enter) on a day; the month arrows and the month and year choosers never
    // send it, so a change of the months shown does not close the dialog, while a double click
    // on a day of the next or previous month (which also turns the page) does.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, &TDateForm::MonthCalendar1DblClick);
    FormShow();
}

// Replaces QDialog's own result 0, so a cancel has to be tested as 2, not as QDialog::Rejected.
void TDateForm::reject() { done(2); }

void TDateForm::MonthCalendar1DblClick() { done(1); }

void TDateForm::FormShow()
{
    const QSize calendar = MonthCalendar1->sizeHint();
    MonthCalendar1->resize(calendar);
    Panel2->setGeometry(4, 4, calendar.width() + 2, calendar.height() + 2);
    // A margin of 4 and a panel frame of 1 on both sides make the 10. A calendar 250 wide gives
    // 260 here and two buttons of (260 - 24) / 2 = 118, at 8 and 134, which leaves 8 on the right.
    const int clientWidth = calendar.width() + 10;
    const int buttonHeight = btnOk->sizeHint().height();
    const int buttonWidth = (clientWidth - 24) / 2;
    const int buttonTop = Panel2->y() + Panel2->height() + 4;
    btnOk->setGeometry(8, buttonTop, buttonWidth, buttonHeight);
    btnCancel->setGeometry(btnOk->x() + buttonWidth + 8, buttonTop, buttonWidth, buttonHeight);
    setFixedSize(clientWidth, calendar.height() + buttonHeight + 15);
}

QPoint TDateForm::KeptOnScreen(const QRect &window, const QRect &screen)
{
    // right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a window 260
    // wide at 1800 moves to 1660.
    const int x = std::max(std::min(window.x(), screen.right() + 1 - window.width()), screen.left());
    const int y = std::max(std::min(window.y(), screen.bottom() + 1 - window.height()), screen.top());
    return {x, y};
}

void TDateForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing, and
    // must not move the window.
    if (event->spontaneous())
        return;
    if (const QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        move(KeptOnScreen(QRect(pos(), size()), screen->availableGeometry()));
}

double TDateForm::GetDate() const
{
    const QDate d = MonthCalendar1->selectedDate();
    return EncodeDate(d.year(), d.month(), d.day());
}

void TDateForm::SetDate(double dayNumber)
{
    int y, m, d;
    // Drops the time of day: 45000.75 becomes 45000. The fraction is not kept, so GetDate cannot
    // return it.
    DecodeDate(std::floor(dayNumber), y, m, d);
    MonthCalendar1->setSelectedDate(QDate(y, m, d));
}
