// The audio editor's arithmetic: ruler steps and labels, markers and selection, the time text
// and the byte positions of a cut.
#include <gtest/gtest.h>

#include "recorder/AudioEditModel.h"

TEST(AudioEditRuler, LabelAndTickStepsFollowTheSectionLength)
{
    struct Case {
        double total;
        int64_t labelTenths;
        int tickPixels;
        const char *firstLabel;
    };
    // label step S = A/10 s; ticks a quarter of it; 75 min: 15 min labels in minutes:seconds.
    const Case cases[] = {
        {1, 5, 48, "0.5"},          // trunc(0.5 * 0.25 * 387) = 48
        {60, 120, 19, "12"},        // ticks every 3 s
        {600, 1200, 19, "2:00"},    // 120 s
        {4500, 9000, 19, "15:00"},
        {7200, 15000, 20, "25"},    // long sections label whole minutes as minutes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        const auto steps = AudioEditRuler::Steps(c.total);
        EXPECT_EQ(steps.LabelTenths, c.labelTenths);
        EXPECT_EQ(steps.TickPixels, c.tickPixels);
        const auto layout = AudioEditRuler::Layout(c.total);
        ASSERT_FALSE(layout.Labels.empty());
        EXPECT_EQ(layout.Labels.front().Text, c.firstLabel);
    }
    // 60 s: labels 12, 24, 36, 48 at trunc(k * 12 * 6.45) - 2; the 60 s label would sit at the end.
    const auto layout = AudioEditRuler::Layout(60);
    ASSERT_EQ(layout.Labels.size(), 4u);
    EXPECT_EQ(layout.Labels[1].Text, "24");
    EXPECT_EQ(layout.Labels[1].Right, 154 - 2);
    EXPECT_EQ(layout.Ticks.front().X, 387);
    for (const auto &t : layout.Ticks)
        EXPECT_LE(t.X, 387);
}

TEST(AudioEditRuler, LabelTexts)
{
    EXPECT_EQ(AudioEditRuler::Label(36000, 4500), "1:00:00");
    EXPECT_EQ(AudioEditRuler::Label(36000, 7200), "1:00");
    EXPECT_EQ(AudioEditRuler::Label(36000 + 600 * 5, 7200), "1:05");
    EXPECT_EQ(AudioEditRuler::Label(650, 7200), "1:05");        // seconds shown when not 0
    EXPECT_EQ(AudioEditRuler::Label(12345, 3000), "20:34.5");
    EXPECT_EQ(AudioEditRuler::Label(3, 1), "0.3");
    // No length: "00:00" at the end and no ticks but the end line.
    const auto empty = AudioEditRuler::Layout(0);
    ASSERT_EQ(empty.Labels.size(), 1u);
    EXPECT_EQ(empty.Labels[0].Text, "00:00");
    EXPECT_EQ(empty.Ticks.size(), 1u);
}

TEST(AudioEditTime, FormatAndParse)
{
    EXPECT_EQ(AudioEditTime::Format(0), "00:00:00.0");
    EXPECT_EQ(AudioEditTime::Format(3723.45), "01:02:03.4");
    EXPECT_EQ(AudioEditTime::Format(0.3), "00:00:00.3");
    EXPECT_DOUBLE_EQ(AudioEditTime::Parse("01:02:03.4"), 3723.4);
    EXPECT_DOUBLE_EQ(AudioEditTime::Parse("99:99:99.9"), 99 * 3600 + 99 * 60 + 99.9);
    // Blank fields (the mask lets digits be deleted) count as 0.
    EXPECT_DOUBLE_EQ(AudioEditTime::Parse("  :  :05. "), 5);
    EXPECT_DOUBLE_EQ(AudioEditTime::Parse(""), 0);
}

TEST(AudioEditModel, PositionInPixelsAndSeconds)
{
    AudioEditModel m;
    EXPECT_FALSE(m.SetCurPos(10)); // no length yet: the editor closes
    m.SetTotalTime(-1);
    EXPECT_EQ(m.TotalTime(), 0);
    m.SetTotalTime(38.7); // 10 pixels a second
    EXPECT_TRUE(m.SetCurPos(500));
    EXPECT_EQ(m.CurPos(), 386);
    m.SetCurTime(99);
    EXPECT_DOUBLE_EQ(m.CurTime(), 38.7);
    EXPECT_EQ(m.CurPos(), 386);
    m.SetCurTime(-4);
    EXPECT_EQ(m.CurPos(), 0);
    m.SetCurTime(1.25);
    EXPECT_EQ(m.CurPos(), 12);
    EXPECT_DOUBLE_EQ(m.CurTime(), 1.25);
    m.StepPixels(-1);
    EXPECT_EQ(m.CurPos(), 11);
    EXPECT_NEAR(m.CurTime(), 1.1, 1e-9);
}

TEST(AudioEditModel, MarkersPlaceClearAndFollow)
{
    AudioEditModel m;
    m.SetTotalTime(38.7);
    m.SetCurTime(5);
    m.MarkBegin();
    EXPECT_TRUE(m.InIsMarked());
    EXPECT_TRUE(m.InIsSelected());
    EXPECT_EQ(m.BeginPixel(), 50);
    EXPECT_EQ(m.BeginMarkerLeft(), 16 + 50 - 10);
    // Placed with Ctrl+B it is selected and follows the position keys.
    m.StepSeconds(5);
    EXPECT_TRUE(m.InIsSelected());
    EXPECT_EQ(m.BeginPixel(), 100);
    EXPECT_DOUBLE_EQ(m.BeginTime(), 10);
    m.StepPixels(-50);
    EXPECT_EQ(m.BeginPixel(), 50);
    EXPECT_DOUBLE_EQ(m.BeginTime(), 5);
    // Deselected (Esc) it stays while the position moves on; Ctrl+E marks the range's end, selected.
    m.DeselectMarkers();
    m.StepSeconds(5);
    EXPECT_EQ(m.BeginPixel(), 50);
    m.MarkEnd();
    EXPECT_EQ(m.EndPixel(), 100);
    EXPECT_DOUBLE_EQ(m.EndTime(), 10);
    EXPECT_TRUE(m.OutIsSelected());
    EXPECT_FALSE(m.InIsSelected());
    // Ctrl+E on the selected end marker clears it.
    m.MarkEnd();
    EXPECT_FALSE(m.OutIsMarked());
    // A selected marker (Alt+B) follows the position.
    m.SetInIsSelected(true);
    m.StepSeconds(5);
    EXPECT_EQ(m.BeginPixel(), 100);
    EXPECT_DOUBLE_EQ(m.BeginTime(), 10);
    // Ctrl+B on the selected marker clears it.
    m.MarkBegin();
    EXPECT_FALSE(m.InIsMarked());
    EXPECT_EQ(m.BeginPixel(), 0);
    // End at 20 s; a begin placed right of it clears it.
    m.GoToTime(20);
    m.MarkEnd();
    EXPECT_EQ(m.EndPixel(), 200);
    EXPECT_EQ(m.EndMarkerLeft(), 16 + 200 - 3);
    m.PlaceBegin(250, 25);
    EXPECT_TRUE(m.InIsMarked());
    EXPECT_FALSE(m.OutIsMarked());
    EXPECT_EQ(m.EndPixel(), 387);
    EXPECT_DOUBLE_EQ(m.EndTime(), 38.7);
    // A plain position move deselects; Alt+B selects again and goes there.
    m.SetCurPos(253);
    EXPECT_FALSE(m.InIsSelected());
    m.SetInIsSelected(true);
    EXPECT_TRUE(m.InIsSelected());
    EXPECT_EQ(m.CurPos(), 250);
    m.SetOutIsSelected(true); // not placed: nothing
    EXPECT_FALSE(m.OutIsSelected());
    EXPECT_TRUE(m.InIsSelected());
}

TEST(AudioEditModel, MouseSelectionNeedsMoreThanTwoPixels)
{
    AudioEditModel m;
    m.SetTotalTime(38.7);
    m.SetUserStartPos(100);
    m.SetUserEndPos(102);
    m.FinishSelection();
    EXPECT_FALSE(m.AnyMarked());
    EXPECT_EQ(m.CurPos(), 100);
    // Dragged leftwards by 3 pixels: both markers, the begin one selected, position at the anchor.
    m.SetUserStartPos(203);
    m.SetUserEndPos(200);
    EXPECT_EQ(m.CurPos(), 200);
    EXPECT_EQ(m.MarkWidth(), 3);
    m.FinishSelection();
    EXPECT_TRUE(m.InIsMarked());
    EXPECT_TRUE(m.OutIsMarked());
    EXPECT_TRUE(m.InIsSelected());
    EXPECT_FALSE(m.OutIsSelected());
    EXPECT_EQ(m.BeginPixel(), 200);
    EXPECT_EQ(m.EndPixel(), 203);
    EXPECT_DOUBLE_EQ(m.BeginTime(), 20);
    EXPECT_NEAR(m.EndTime(), 20.3, 1e-9);
    EXPECT_EQ(m.CurPos(), 200);
    EXPECT_EQ(m.MarkWidth(), 2);
    // Past the ruler's end the selection stops at its width.
    m.SetUserStartPos(380);
    m.SetUserEndPos(999);
    m.FinishSelection();
    EXPECT_EQ(m.EndPixel(), 387);
    EXPECT_DOUBLE_EQ(m.EndTime(), 38.7);
}

TEST(AudioEditBytes, PcmPositionsAreWholeFramesFromTheFileStart)
{
    // 22050 Hz, 16-bit stereo, section at byte 1000.
    EXPECT_EQ(AudioEditBytes::PcmPosition(1000, 1.0, 22050, 2, 16), 89200);
    EXPECT_EQ(AudioEditBytes::PcmPosition(1000, 0.33, 22050, 2, 16), 30104);
    EXPECT_EQ(AudioEditBytes::PcmPosition(1001, 0.0, 22050, 2, 16), 1000); // counted from the file start
    EXPECT_EQ(AudioEditBytes::PcmPosition(0, 0.5, 11025, 1, 8), 5512);
    EXPECT_EQ(AudioEditBytes::PcmPosition(0, 0.1, 44100, 2, 24) % 6, 0); // 6-byte frames
}

TEST(AudioEditBytes, CutRangesAreOrderedClampedAndMayBeEmpty)
{
    // Reversed: put in order.
    auto r = AudioEditBytes::PcmCutRange(1000, 1000 + 88200 * 10, 2.0, 1.0, 22050, 2, 16);
    EXPECT_EQ(r.Start, 89200);
    EXPECT_EQ(r.End, 1000 + 2 * 88200);
    // Overrunning: held within the section.
    r = AudioEditBytes::PcmCutRange(1000, 1000 + 88200, 0.5, 7.0, 22050, 2, 16);
    EXPECT_EQ(r.Start, 1000 + 44100);
    EXPECT_EQ(r.End, 1000 + 88200);
    // Nothing between the markers: empty.
    r = AudioEditBytes::PcmCutRange(1000, 1000 + 88200, 0.3, 0.3, 22050, 2, 16);
    EXPECT_TRUE(r.Empty());
    r = AudioEditBytes::PcmCutRange(1000, 1000 + 88200, 5.0, 6.0, 22050, 2, 16);
    EXPECT_TRUE(r.Empty());
    // Compressed: the marker times at the stream's rate, whatever the file's bytes per second.
    auto o = AudioEditBytes::OggCutSamples(61280, 8000, 4.0, 2.0);
    EXPECT_EQ(o.Start, 16000);
    EXPECT_EQ(o.End, 32000);
    o = AudioEditBytes::OggCutSamples(61280, 8000, 0.0, 7.66);
    EXPECT_EQ(o.Start, 0);
    EXPECT_EQ(o.End, 61280);
}
