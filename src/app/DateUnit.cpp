#include "DateUnit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/SysUtils.h"

TDateForm *DateForm = nullptr;

TDateForm::TDateForm(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog)
{
    auto *layout = new QVBoxLayout(this);
    MonthCalendar1 = new QCalendarWidget(this);
    layout->addWidget(MonthCalendar1);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(2); });
    // Activation comes from a double click or Enter on a day; a change of the shown month does
    // not close the dialog.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, [this] { done(1); });
    adjustSize();
}

double TDateForm::GetDate() const
{
    const QDate d = MonthCalendar1->selectedDate();
    return EncodeDate(d.year(), d.month(), d.day());
}

void TDateForm::SetDate(double dayNumber)
{
    int y, m, d;
    DecodeDate(std::floor(dayNumber), y, m, d);
    MonthCalendar1->setSelectedDate(QDate(y, m, d));
}
