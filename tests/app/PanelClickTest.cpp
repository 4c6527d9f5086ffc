// The panel's section and seek buttons as a person uses them: a click moves exactly one step,
// however short or long the click, and only a button held on repeats, once per Timer1 tick.
#include <gtest/gtest.h>

#include "FormFolders.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/LectureDocument.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "skins/ProControls.h"

#include <QTimer>

namespace {

class PanelClick : public WindowInTestFolders {
protected:
    // A PCM document of n sections of `seconds` seconds of 8-bit mono at 11025 Hz each.
    void sections(int n, int seconds = 1)
    {
        form->CloseCassetteStream();
        std::string all, entries;
        for (int i = 1; i <= n; ++i) {
            const auto start = static_cast<uint32_t>(all.size());
            all += fixture::audio(static_cast<size_t>(11025 * seconds), static_cast<unsigned>(i));
            entries += fixture::entry(i, start, static_cast<uint32_t>(all.size()), "1%Section " + std::to_string(i));
        }
        fixture::write(WorkingFiles::Cassette(work.path() + "/"), all + fixture::header(fixture::pcmWord()) + entries);
        form->FCassType = ctPCM;
        ASSERT_TRUE(form->ReadCassetteFooter());
        form->CloseCassetteStream();
    }
    // Presses the button, lets Timer1 tick for as long as a button held `ms` long would see,
    // and releases it.
    void click(TProImage *button, int ms)
    {
        ASSERT_NE(button, nullptr);
        button->OnMouseDown(button, Qt::LeftButton, Qt::NoModifier, 1, 1);
        for (int t = form->Timer1->interval(); t <= ms; t += form->Timer1->interval()) {
            ASSERT_TRUE(form->Timer1->isActive());
            form->Timer1Timer();
        }
        button->OnMouseUp(button, Qt::LeftButton, Qt::NoModifier, 1, 1);
    }
    int64_t position() { return form->GetCurrentPos(); }
};

} // namespace

TEST_F(PanelClick, AClickOnNextOrPreviousSectionMovesExactlyOneSection)
{
    sections(30);
    ASSERT_TRUE(form->TheTransport().GoToSection(1));
    // A quick tap, an ordinary click and a slow click.
    int expected = 1;
    for (int ms : {30, 80, 120, 250}) {
        click(form->forwEButton, ms);
        ++expected;
        EXPECT_EQ(form->FMessageNumber, expected) << "a click of " << ms << " ms";
    }
    click(form->rewSButton, 120);
    EXPECT_EQ(form->FMessageNumber, expected - 1);
    EXPECT_FALSE(form->Timer1->isActive());
}

TEST_F(PanelClick, HoldingRepeatsOnEveryTickAfterTheRepeatDelay)
{
    sections(40);
    ASSERT_TRUE(form->TheTransport().GoToSection(1));
    TProImage *next = form->forwEButton;
    next->OnMouseDown(next, Qt::LeftButton, Qt::NoModifier, 1, 1);
    EXPECT_EQ(form->FMessageNumber, 2) << "the press itself steps";
    int ticks = 0;
    while (form->FMessageNumber == 2 && ticks < 20) {
        form->Timer1Timer();
        ++ticks;
    }
    EXPECT_GE(ticks * form->Timer1->interval(), 250) << "a click's length does not repeat";
    EXPECT_LE(ticks * form->Timer1->interval(), 400) << "a hold repeats soon";
    for (int more = 1; more <= 5; ++more) {
        form->Timer1Timer();
        EXPECT_EQ(form->FMessageNumber, 3 + more) << "one section per tick";
    }
    next->OnMouseUp(next, Qt::LeftButton, Qt::NoModifier, 1, 1);
    form->Timer1Timer();
    EXPECT_EQ(form->FMessageNumber, 8);
}

TEST_F(PanelClick, AClickOnForwardOrRewindIsOneStepWhileStopped)
{
    sections(3, 12);
    ASSERT_TRUE(form->TheTransport().GoToSection(2));
    const int64_t step = form->FPlayRate; // a step is the play rate in bytes
    ASSERT_GT(step, 0);
    ASSERT_LT(2 * step, 11025 * 12) << "the steps stay inside the section";
    const int64_t start = position();
    click(form->forwButton, 120);
    EXPECT_EQ(position(), start + step);
    click(form->rewButton, 30);
    EXPECT_EQ(position(), start);
}
