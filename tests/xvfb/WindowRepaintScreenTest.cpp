// What the main window paints while it runs: a step of the ticker, a picture of the level display
// and a new counter text repaint their own box and nothing else, never at once (each paint at once
// would be a flush of its own to the X server) but together in the window's next frame; a step
// that changes nothing paints nothing.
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
        int Frame; // the window's frames begun before it: a paint outside a frame has its own flush
    };
    std::vector<Paint> Paints;
    int Frames = 0;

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
        if (event->type() == QEvent::UpdateRequest && object == FWindow)
            ++Frames;
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(object);
            if (widget->window() == FWindow)
                Paints.push_back({widget,
                                  static_cast<QPaintEvent *>(event)->region().boundingRect().translated(
                                      widget->mapTo(FWindow, QPoint(0, 0))),
                                  Frames});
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

    // A picture kept for the ticker's next step: nothing until the step, then painted with the
    // ticker.
    levels->KeepLevels(samples.data(), samples.size(), 16, true, 0x000000, 0x00FF00);
    EXPECT_TRUE(log.Take().empty());
    ticker->OnStep = [levels](QObject *) { levels->ShowKeptLevels(); };
    ticker->TimerFired();
    ticker->OnStep = nullptr;
    EXPECT_EQ(Names(log.Take()), (std::set<QString>{QStringLiteral("mname"), QStringLiteral("PaintBox1")}));

    // A ticker step, a level picture and a new counter text in one pass of the event loop (as the
    // position timer and the ticker bring them): none is painted at once, all three in one frame.
    const int framesBefore = log.Frames;
    ticker->TimerFired();
    levels->ShowLevels(samples.data() + 2, samples.size() - 2, 16, true, 0x000000, 0x00FF00);
    count->SetCaption(QStringLiteral("00:02 / 00:02"));
    EXPECT_TRUE(log.Paints.empty()) << "painted at once, in a flush of its own";
    paints = log.Take();
    const std::set<QString> painted = Names(paints);
    for (const char *name : {"mname", "PaintBox1", "Count"})
        EXPECT_TRUE(painted.count(QLatin1String(name))) << name << " not painted";
    std::set<int> frames;
    for (const PaintLog::Paint &p : paints)
        frames.insert(p.Frame);
    EXPECT_EQ(frames, std::set<int>{framesBefore + 1}) << "not painted in one frame";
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
