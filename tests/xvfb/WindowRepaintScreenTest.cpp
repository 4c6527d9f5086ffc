// What the main window paints while it runs: a step of the ticker, a picture of the level display
// and a new counter text repaint their own box and nothing else, a picture kept for the ticker's
// step is painted with it, and a step that changes nothing paints nothing.
#include "app/KIVMainForm.h"
#include "skins/LevelDisplay.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

// Every paint of a widget of one window: the widget and the painted region in window coordinates.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget *window) : FWindow(window) { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }

    struct Paint {
        QWidget *Widget;
        QRect Area;
    };
    std::vector<Paint> Paints;

    // Lets the pending repaints happen and returns them.
    std::vector<Paint> Take()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        return std::exchange(Paints, {});
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(object);
            if (widget->window() == FWindow)
                Paints.push_back({widget, static_cast<QPaintEvent *>(event)->region().boundingRect().translated(
                                              widget->mapTo(FWindow, QPoint(0, 0)))});
        }
        return false;
    }

private:
    QWidget *FWindow;
};

std::set<QString> Names(const std::vector<PaintLog::Paint> &paints)
{
    std::set<QString> names;
    for (const PaintLog::Paint &p : paints)
        names.insert(p.Widget->objectName());
    return names;
}

QRect Bounds(const std::vector<PaintLog::Paint> &paints)
{
    QRect all;
    for (const PaintLog::Paint &p : paints)
        all |= p.Area;
    return all;
}

} // namespace

TEST(WindowRepaintScreen, EachChangePaintsItsOwnBoxAndNoChangePaintsNothing)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(300);
    TMarquee *ticker = form.Panel.mname;
    auto *levels = form.findChild<LevelDisplay *>(QStringLiteral("PaintBox1"));
    auto *count = form.findChild<TProLabel *>(QStringLiteral("Count"));
    ASSERT_TRUE(ticker && levels && count);
    // The steps come from the test, not from the ticker's timer.
    ticker->SetActive(false);
    ticker->Direction = tdLeft;
    ticker->SetText(QStringLiteral("1%Lecture|2%Section 1"));
    PaintLog log(&form);
    log.Take();

    // A step of the scrolling ticker repaints the ticker alone.
    for (int step = 0; step < 5; ++step)
        ticker->TimerFired();
    auto paints = log.Take();
    EXPECT_EQ(Names(paints), std::set<QString>{QStringLiteral("mname")});

    // A picture of the level display: the display alone; at rest again twice: once.
    std::vector<uint8_t> samples(2000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<uint8_t>(i * 7);
    levels->ShowLevels(samples.data(), samples.size(), 16, true, 0x000000, 0x00FF00);
    paints = log.Take();
    EXPECT_EQ(Names(paints), std::set<QString>{QStringLiteral("PaintBox1")});
    levels->ShowLevels(nullptr, 0, 16, true, 0x000000, 0x00FF00);
    EXPECT_FALSE(log.Take().empty());

    // A picture kept for the ticker's next step: nothing until the step, then painted by the
    // step's own paint (before any posted event runs), together with the ticker.
    levels->KeepLevels(samples.data(), samples.size(), 16, true, 0x000000, 0x00FF00);
    EXPECT_TRUE(log.Take().empty());
    ticker->OnStep = [levels](QObject *) { levels->ShowKeptLevels(); };
    ticker->TimerFired();
    ticker->OnStep = nullptr;
    EXPECT_EQ(Names(log.Paints), (std::set<QString>{QStringLiteral("mname"), QStringLiteral("PaintBox1")}));
    log.Take();
    levels->ShowLevels(nullptr, 0, 16, true, 0x000000, 0x00FF00);
    log.Take();
    levels->ShowLevels(nullptr, 0, 16, true, 0x000000, 0x00FF00);
    EXPECT_TRUE(log.Take().empty()) << "the display at rest shown again";

    // A new counter text: within the counter's box (the skin shows through it).
    count->SetCaption(QStringLiteral("00:01 / 00:01"));
    paints = log.Take();
    EXPECT_FALSE(paints.empty());
    EXPECT_TRUE(count->geometry().contains(Bounds(paints))) << "painted beyond the counter";

    // Steps that change nothing: a ticker standing still, a ticker without text.
    ticker->Direction = tdNone;
    ticker->TimerFired();
    log.Take();
    for (int step = 0; step < 5; ++step)
        ticker->TimerFired();
    EXPECT_TRUE(log.Take().empty()) << "a ticker standing still painted again";
    ticker->Direction = tdLeft;
    ticker->SetText(QString());
    ticker->TimerFired();
    log.Take();
    for (int step = 0; step < 5; ++step)
        ticker->TimerFired();
    EXPECT_TRUE(log.Take().empty()) << "a ticker without text painted again";
}
