#include "ChangeClothesUnit1.h"

#include "Components/Uc/UcClasses.h"
#include "base/Graphics.h"
#include "Components/Uc/UcSystem.h"
#include "platform/WindowImageX11.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QPainter>
#include <algorithm>
#include <QScreen>
#include <QWindow>

namespace {
int liveWindows = 0;

const char *const captions[] = {
    "Loading...", "Preparing...", "Cutting...", "Undo last cut...", "Generating file...", "Copying...",
    "Inserting...", "Packing...", "Opening...", "Saving...", "Compressing file...", "Exporting...",
    "Merging Sections...", "Converting...", "Creating...", "Importing...", "Decompressing Section #%1",
    "Splitting Section #%1", "Exporting %1", "Exporting Section #%1",
};
} // namespace

int LiveProgressWindows() { return liveWindows; }

QString WideReplaceFirst(const QString &text, const QString &value)
{
    const int at = int(text.indexOf(QStringLiteral("%1")));
    if (at < 0)
        return text;
    return text.left(at) + value + text.mid(at + 2);
}

TCGauge::TCGauge(QWidget *parent) : QWidget(parent) {}

void TCGauge::SetProgress(int64_t value)
{
    FProgress = value;
    update();
}

int TCGauge::PercentDone() const
{
    const int64_t span = MaxValue - MinValue;
    if (span <= 0)
        return 0;
    const int64_t done = std::clamp<int64_t>(FProgress - MinValue, 0, span);
    return static_cast<int>(done * 100 / span);
}

void TCGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    const int percent = PercentDone();
    QRect bar = rect();
    bar.setWidth(width() * percent / 100);
    painter.fillRect(bar, ColorToQColor(ForeColor));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(frame);
    if (!ShowText)
        return;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(ColorToQColor(ForeColor).darker(180));
    painter.drawText(rect(), Qt::AlignCenter, QString::number(percent) + QLatin1Char('%'));
}

TChangeClothes *ChangeClothes = nullptr;

TChangeClothes::TChangeClothes(QWidget *owner)
    : TUcForm(owner)
{
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ++liveWindows;
    setModal(false);
    setFixedSize(229, 24);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    SetCaption(QStringLiteral("Loading..."));
    Gauge = new TCGauge(this);
    Gauge->setGeometry(4, 3, 221, 18);
    FCaptions = std::make_unique<TUcStringList>();
    for (const char *caption : captions)
        FCaptions->Add(QStringToWide(QString::fromLatin1(caption)));
}

TChangeClothes::~TChangeClothes()
{
    --liveWindows;
}

void TChangeClothes::ShowStatus(int index)
{
    // An index outside the list keeps the caption it has.
    if (index >= 0 && index < FCaptions->GetCount())
        TUcForm::SetCaption(FCaptions->Get(index));
}

void TChangeClothes::ShowStatusNumber(int index, const QString &text)
{
    if (index >= 0 && index < FCaptions->GetCount())
        SetCaption(WideReplaceFirst(WideToQString(FCaptions->Get(index)), text));
}

void TChangeClothes::Refresh()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - FLastPaint < 30)
        return;
    FLastPaint = now;
    // Only this window paints: no event of any other kind is delivered inside the operation
    // (a timer, a posted message or a handed-over document could change the document under it).
    if (!isVisible())
        return;
    const QWindow *window = windowHandle();
    if (!window || window->isExposed() || !WindowImageX11::Available()) {
        repaint();
        return;
    }
    // Shown inside the operation, the window has had no expose handled yet and the toolkit would
    // keep its paint to itself: the window renders itself and hands the pixels to the X server.
    WindowImageX11::Put(winId(), grab().toImage());
}
