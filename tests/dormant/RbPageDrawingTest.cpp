// The glyph page control's drawing: tab rectangles, the cloud's ellipses and colours, the glyph
// list a tab shows, layout and effect stamps, the glyph lists built from the pages, hot tracking
// by hit test with its sounds, the view-change message, and tabs rendered to images.
#include <gtest/gtest.h>

#include "dormant/RbPageControl.h"
#include "dormant/RbTabSheet.h"
#include "dormant/RbWave.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>

namespace {
// Empty() answers false although no wave is loaded, so code that asks before playing still reaches
// Play() and the count.
struct CountingSound : TRbCustomSound {
    int plays = 0;
    void Play() override { ++plays; }
    bool Empty() const override { return false; }
};

// Counts events of the one type RbViewChangeEventType() and hands each event on to QWidget::event,
// so the widget still shows, paints and closes normally.
struct ViewChangeCounter : QWidget {
    using QWidget::QWidget;
    int received = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == RbViewChangeEventType())
            ++received;
        return QWidget::event(e);
    }
};

// Format_RGB32 carries no alpha, so transparency in the glyph lists can come only from the key
// colour. The two marked pixels stay clear of the bottom-left corner, which must remain magenta
// for the key to be found.
QImage glyphWithKey()
{
    // A 16 x 16 glyph: magenta background (its bottom-left pixel), a black and a coloured pixel.
    QImage g(16, 16, QImage::Format_RGB32);
    g.fill(qRgb(255, 0, 255));
    g.setPixel(3, 3, qRgb(0, 0, 0));
    g.setPixel(4, 3, qRgb(200, 100, 40));
    return g;
}
} // namespace

// Each row pairs an input with the exact rectangle and vertical offset. For r at x 10 with width
// 60, adjusted(-2, 0, 2, 0) means x 8 with width 64, while translated(0, -2) moves the tab up and
// keeps its size.
TEST(RbTabDrawing, TabRectanglesByPositionAndStyle)
{
    const QRect r(10, 0, 60, 20);
    const struct {
        TTabPosition pos;
        TTabStyle style;
        bool selected;
        QRect rect;
        int voffset;
    } cases[] = {
        {tpTop, tsTabs, true, r, 0},
        {tpTop, tsButtons, true, r.adjusted(-2, 0, 2, 0), -1},
        {tpTop, tsFlatButtons, false, r.adjusted(-2, 0, 2, 0), -2},
        {tpBottom, tsTabs, true, r.adjusted(0, 0, 0, 2), 0},
        {tpBottom, tsTabs, false, r.translated(0, -2), -4},
        {tpLeft, tsTabs, false, r.adjusted(0, 0, 2, 0), 0},
        {tpRight, tsTabs, true, r.adjusted(-2, 0, 0, 0), 0},
        {tpRight, tsTabs, false, r.adjusted(-2, 0, 0, 0), -3},
    };
    // Position, style and selection are streamed into the message because a failure inside the
    // loop would not otherwise tell which row it came from.
    for (const auto &c : cases) {
        const TRbTabPlacement p = RbAdjustTabRect(r, c.pos, c.style, c.selected);
        EXPECT_EQ(p.Rect, c.rect) << c.pos << " " << c.style << " " << c.selected;
        EXPECT_EQ(p.VOffset, c.voffset) << c.pos << " " << c.style << " " << c.selected;
    }
}

// A cloud is a list of 51 nested ellipses, steps 0 to 50, from the outermost to the innermost. The
// phase decides how large the first one is and how far the last one has shrunk.
TEST(RbTabDrawing, CloudEllipsesFollowThePulsePhase)
{
    const QRect cloud(0, 0, 60, 30);
    const auto rest = RbCloudEllipses(cloud, 0);
    ASSERT_EQ(rest.size(), 51u);
    EXPECT_EQ(rest.front(), cloud);
    EXPECT_TRUE(rest.back().isEmpty()) << "phase 0 shrinks to the centre";
    // Shrinking 60 x 30 by 30 and 15 on each side leaves left 30 and right 29, an empty rectangle
    // whose centre is (30 + 29) / 2 = 29 in integer arithmetic.
    EXPECT_EQ(rest.back().center().x(), 29);

    const auto between = RbCloudEllipses(cloud, 1);
    // 60 / 3 = 20 and 30 / 3 = 10 are added on each side, giving 100 x 50.
    EXPECT_EQ(between.front(), QRect(-20, -10, 100, 50)) << "a third larger on every side";
    // Half of 100 is 50, so 25 comes off each side and x goes from -20 to 5. Half of 50 is 25, but
    // 25 / 2 truncates to 12, which leaves a height of 26 and not 25.
    EXPECT_EQ(between.back(), QRect(5, 2, 50, 26)) << "shrunk by half of its size";
    // Phase 3 equals phase 1, so the cloud passes through the same middle size on either side of
    // phase 2.
    EXPECT_EQ(RbCloudEllipses(cloud, 3), between);

    const auto full = RbCloudEllipses(cloud, 2);
    // In phase 2 half the size is added on each side: 30 across and 15 down.
    EXPECT_EQ(full.front(), QRect(-30, -15, 120, 60));
    // The 34 is split into 17 a side, so x goes from -30 to -13 and the width to 86. Down, 60 x 50
    // / 175 = 17 splits into 8 a side, so y goes from -15 to -7 and the height to 44.
    EXPECT_EQ(full.back(), QRect(-13, -7, 86, 44)) << "shrunk by 120 x 50 / 175 = 34";

    EXPECT_EQ(RbCloudStepColour(QColor(0, 100, 200), QColor(250, 0, 0), 0), QColor(0, 100, 200));
    // Step 25 of 50 is halfway between the colours: 250 / 2 = 125, 100 / 2 = 50 and 200 / 2 = 100.
    EXPECT_EQ(RbCloudStepColour(QColor(0, 100, 200), QColor(250, 0, 0), 25), QColor(125, 50, 100));
    EXPECT_EQ(RbCloudStepColour(QColor(0, 100, 200), QColor(250, 0, 0), 50), QColor(250, 0, 0));

    // Blending by the mask: the centre takes the cloud colour, outside the cloud the tab stays.
    QImage tab(40, 20, QImage::Format_RGB32);
    tab.fill(qRgb(0, 0, 200));
    RbDrawCloud(tab, QRect(4, 2, 32, 16), 1, QColor(0, 0, 200), QColor(255, 255, 0), true);
    EXPECT_EQ(tab.pixel(3, 1), qRgb(0, 0, 200)) << "outside the cloud's rectangle";
    const QRgb centre = tab.pixel(20, 10);
    // The tab weighs 1 and the cloud 255 out of 256, and each product is truncated by itself. Red
    // is therefore 0 + 254, one short of the full cloud colour, and blue is 200 / 256 = 0.
    EXPECT_EQ(qRed(centre), 0 * 1 / 256 + 255 * 255 / 256);
    EXPECT_EQ(qBlue(centre), 200 * 1 / 256);
}

TEST(RbTabDrawing, GlyphListLayoutAndStamps)
{
    // hot tracking, selected, grey inactive, hot, highlight glyphs
    EXPECT_EQ(RbChooseGlyphList(false, true, true, false, true), glNormal);
    EXPECT_EQ(RbChooseGlyphList(false, false, true, false, true), glGrey);
    // With grey inactive off, an unselected tab keeps its normal glyph.
    EXPECT_EQ(RbChooseGlyphList(false, false, false, false, true), glNormal);
    EXPECT_EQ(RbChooseGlyphList(true, false, true, true, true), glHighlighted);
    EXPECT_EQ(RbChooseGlyphList(true, true, true, true, true), glSelectedHighlighted);
    // Highlighting needs hot tracking, a hot tab and highlight glyphs together. Here the glyphs
    // are switched off and in the next case the tab is not hot, so both fall back to the grey list
    // of an unselected tab.
    EXPECT_EQ(RbChooseGlyphList(true, false, true, true, false), glGrey);
    EXPECT_EQ(RbChooseGlyphList(true, false, true, false, true), glGrey);

    const TRbTabLayout centred = RbLayoutTab(100, -1, 40, true, tabCenterText);
    EXPECT_EQ(centred.Glyph, QPoint(22, 3)); // offset (100 - 40 - 20) / 2 = 20
    // The caption follows the offset of 20 plus the 20 pixels reserved for the glyph.
    EXPECT_EQ(centred.CaptionX, 40);
    const TRbTabLayout after = RbLayoutTab(100, 0, 40, true, tabCenterText | tabLabelLeft);
    // With the label on the left the two swap: the caption starts 2 pixels after the offset of 20,
    // and the glyph follows its 40 pixels and a gap.
    EXPECT_EQ(after.CaptionX, 22);
    EXPECT_EQ(after.Glyph.x(), 20 + 40 + 8);
    // Without a glyph nothing is reserved for it, so the offset becomes (100 - 40) / 2 = 30.
    EXPECT_EQ(RbLayoutTab(100, 0, 40, false, tabCenterText).CaptionX, 30 + 2);

    EXPECT_TRUE(RbCaptionStamps(dsNormal).empty());
    const auto raised = RbCaptionStamps(dsRaised);
    // An assertion that stops the test, because the next checks index the stamps up to 3.
    ASSERT_EQ(raised.size(), 6u);
    EXPECT_TRUE(raised[0].Highlight && raised[0].Dx == -1 && raised[0].Dy == -1);
    EXPECT_TRUE(!raised[3].Highlight && raised[3].Dx == 1 && raised[3].Dy == 1);
    // Inset starts with the dark stamp where raised starts with the light one.
    EXPECT_FALSE(RbCaptionStamps(dsInset)[0].Highlight);
    EXPECT_EQ(RbCaptionStamps(dsShadow).size(), 1u);
    EXPECT_EQ(RbGlyphStamps(dsShadow).size(), 3u);
}

TEST(RbPageControl, GlyphListsFromThePages)
{
    // Locals are destroyed in reverse order, so the chain, declared first, outlives the control
    // that was given its address.
    TRbPageTimerChain chain(false);
    TRbPageControl pc(nullptr, &chain);
    auto *a = new TRbTabSheet;
    auto *b = new TRbTabSheet;
    pc.addTab(a, "A");
    pc.addTab(b, "B");
    a->SetGlyph(rgGlyph, glyphWithKey());
    QImage own(16, 16, QImage::Format_RGB32);
    // This glyph has a different background, so its key colour must be taken from its own
    // bottom-left pixel and not from the first glyph.
    own.fill(qRgb(1, 2, 3));
    own.setPixel(5, 5, qRgb(9, 90, 9));
    a->SetGlyph(rgUnselected, own);

    const QImage normal = pc.ListGlyph(glNormal, 0);
    EXPECT_EQ(qAlpha(normal.pixel(0, 0)), 0) << "the bottom-left colour is transparent";
    EXPECT_EQ(normal.pixel(4, 3), qRgb(200, 100, 40));
    // The page's own unselected glyph is used as it is, without being turned grey.
    EXPECT_EQ(pc.ListGlyph(glGrey, 0).pixel(5, 5), qRgb(9, 90, 9)) << "the page's own unselected glyph";
    EXPECT_EQ(qAlpha(pc.ListGlyph(glGrey, 0).pixel(0, 0)), 0);
    const QImage selHigh = pc.ListGlyph(glSelectedHighlighted, 0);
    EXPECT_EQ(selHigh.pixel(3, 3), qRgb(50, 50, 50)) << "black becomes 50";
    // Each channel grows by a quarter: 200 to 250, 100 to 125 and 40 to 50. Black would stay black
    // that way, hence its separate value.
    EXPECT_EQ(selHigh.pixel(4, 3), qRgb(250, 125, 50));
    // 9 x 5 / 4 = 11 and 90 x 5 / 4 = 112, both truncated.
    EXPECT_EQ(pc.ListGlyph(glHighlighted, 0).pixel(5, 5), qRgb(11, 112, 11)) << "the unselected glyph brightened";

    // Without its own unselected glyph a page shows its glyph in grey; an empty glyph shows nothing.
    a->SetGlyph(rgUnselected, QImage());
    EXPECT_EQ(pc.ListGlyph(glGrey, 0).pixel(4, 3), qRgb(RbGrey(200, 100, 40), RbGrey(200, 100, 40), RbGrey(200, 100, 40)));
    // Page B has no glyph but still holds an entry, a fully transparent one, so that list indexes
    // stay equal to page indexes. The assertion ends the test at the first opaque pixel.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(qAlpha(pc.ListGlyph(glNormal, 1).pixel(x, y)), 0);
    // Deleting the page takes it out of the tab widget, and entry 1 turns from a transparent image
    // into a null one.
    delete b;
    EXPECT_TRUE(pc.ListGlyph(glNormal, 1).isNull()) << "the lists follow a removed page";
}

TEST(RbPageControl, HotTrackingByHitTestWithThePagesSounds)
{
    TRbPageTimerChain chain(false);
    QWidget form;
    form.resize(300, 200);
    auto *pc = new TRbPageControl(&form, &chain);
    pc->setGeometry(0, 0, 300, 200);
    auto *a = new TRbTabSheet;
    auto *b = new TRbTabSheet;
    pc->addTab(a, "First");
    pc->addTab(b, "Second");
    form.show();
    CountingSound controlHighlight, pageHighlight, pageSelect;
    // Only the second page has sounds of its own, so hovering over the first tab must fall back to
    // the control's sound.
    pc->HighlightSound = &controlHighlight;
    b->HighlightSound = &pageHighlight;
    b->SelectSound = &pageSelect;

    const QPoint onSecond = pc->TabRect(1).center();
    pc->MouseEntered();
    pc->TabRowMouseMove(onSecond);
    EXPECT_EQ(pc->Pulse().HotTab, -1) << "hot tracking is off by default";
    pc->SetHotTrack(true);
    pc->TabRowMouseMove(onSecond);
    EXPECT_EQ(pc->Pulse().HotTab, 1);
    EXPECT_EQ(pageHighlight.plays, 1) << "the page's sound before the control's";
    EXPECT_EQ(controlHighlight.plays, 0);
    // A highlight sound has just played, so the next pulse sound is held back.
    EXPECT_TRUE(pc->Pulse().SuppressPulseSound);
    pc->TabRowMouseMove(onSecond + QPoint(1, 0));
    EXPECT_EQ(pageHighlight.plays, 1) << "the same tab stays hot without a sound";
    pc->TabRowMouseMove(pc->TabRect(0).center());
    EXPECT_EQ(pc->Pulse().HotTab, 0);
    EXPECT_EQ(controlHighlight.plays, 1);

    // Makes the second tab hot again before the page change, since the select sound is taken from
    // the hot page. This also raises pageHighlight to 2.
    pc->TabRowMouseMove(pc->TabRect(1).center());
    pc->setCurrentIndex(1);
    EXPECT_EQ(pageSelect.plays, 1) << "a page change plays the hot page's select sound";
    EXPECT_TRUE(pc->HaveSelectWave());

    pc->MouseLeft();
    EXPECT_EQ(pc->Pulse().HotTab, -1);
    pc->TabRowMouseMove(onSecond);
    EXPECT_EQ(pc->Pulse().HotTab, -1) << "no hot tab while the mouse is outside";
    pc->EnableSounds = false;
    pc->MouseEntered();
    pc->TabRowMouseMove(pc->TabRect(1).center());
    // The 2 was already reached before the page change; this last hover adds nothing.
    EXPECT_EQ(pageHighlight.plays, 2) << "sounds off: nothing plays";
}

TEST(RbPageControl, ViewChangeReachesEverythingUnderTheParent)
{
    TRbPageTimerChain chain(false);
    QWidget form;
    form.resize(200, 120);
    auto *sibling = new ViewChangeCounter(&form);
    // A grandchild of the form, to show that the message goes below the direct children.
    auto *nested = new ViewChangeCounter(sibling);
    auto *pc = new TRbPageControl(&form, &chain);
    pc->setGeometry(0, 0, 200, 120);
    auto *sheet = new TRbTabSheet;
    pc->addTab(sheet, "A");
    form.show();
    sheet->SetTransparent(true);
    // The check is relative because the setup above may already have delivered messages.
    const int before = sibling->received;
    ASSERT_NE(sheet->RefreshBuffer(pc->size(), pc->ParentImage()), nullptr);
    EXPECT_TRUE(sheet->HasBuffer());
    // No events are processed before the checks that follow, so the message has to be delivered
    // inside this call.
    pc->SetTransparent(true);
    EXPECT_EQ(sibling->received, before + 1);
    EXPECT_EQ(nested->received, sibling->received) << "depth first, windowed children included";
    EXPECT_FALSE(sheet->HasBuffer()) << "the page dropped its cached image";
    EXPECT_TRUE(pc->HasTransparentcy());
    pc->SetTransparent(true);
    EXPECT_EQ(sibling->received, before + 1) << "no change, no message";
}

TEST(RbPageControl, TabsRenderedWithCloudGlyphAndColours)
{
    TRbPageTimerChain chain(false);
    QWidget form;
    form.resize(320, 160);
    auto *pc = new TRbPageControl(&form, &chain);
    pc->setGeometry(0, 0, 320, 160);
    auto *a = new TRbTabSheet;
    auto *b = new TRbTabSheet;
    pc->addTab(a, "");
    pc->addTab(b, "");
    form.show();
    pc->SetTabColorization(tcActive);
    pc->SetColorSelected(0x00102030);   // RGB 30, 20, 10
    pc->SetColorUnselected(0x00404040);
    pc->SetHotTrackCloudColor(0x0000FFFF); // yellow
    // Without flashing the phase is fixed, so the pixels checked below do not depend on any tick.
    pc->SetFlashing(false);              // the cloud is drawn in phase 1
    // With no glyphs and empty captions nothing covers the middle of the tab, where the colour is
    // sampled.
    pc->SetShowGlyphs(false);
    pc->SetHotTrack(true);

    QRect at;
    const QImage plain = pc->RenderTab(1, &at);
    EXPECT_EQ(at.size(), plain.size());
    EXPECT_EQ(plain.pixel(plain.width() / 2, plain.height() / 2), qRgb(0x40, 0x40, 0x40)) << "unselected colour";
    EXPECT_EQ(pc->RenderTab(0).pixel(1, 1), qRgb(0x30, 0x20, 0x10)) << "selected colour";

    pc->SetHotTab(1);
    const QImage hot = pc->RenderTab(1);
    EXPECT_EQ(hot.pixel(hot.width() / 2, hot.height() / 2), qRgb(255, 255, 0)) << "the cloud's centre";
    EXPECT_EQ(hot.pixel(0, 0), qRgb(0x40, 0x40, 0x40)) << "outside the cloud the tab's colour";

    // A grey glyph on the unselected tab, not hot.
    pc->SetHotTab(-1);
    pc->SetShowGlyphs(true);
    b->SetGlyph(rgGlyph, glyphWithKey());
    const QImage withGlyph = pc->RenderTab(1);
    // The caption is empty, so its width is passed as 0. This gives the place where RenderTab
    // should have put the glyph.
    const TRbTabLayout layout = RbLayoutTab(withGlyph.width(), 0, 0, true, 0);
    const int grey = RbGrey(200, 100, 40);
    EXPECT_EQ(withGlyph.pixel(layout.Glyph + QPoint(4, 3)), qRgb(grey, grey, grey));
    EXPECT_EQ(withGlyph.pixel(layout.Glyph + QPoint(8, 8)), qRgb(0x40, 0x40, 0x40)) << "the glyph's key colour";

    // The same tab through the tab row's painting, grabbed from the window.
    QCoreApplication::processEvents();
    const QImage shot = pc->grab().toImage();
    // The tab's corner within the control, the glyph's place within the tab and the pixel within
    // the glyph are added up to find the same pixel in the grabbed image.
    const QPoint glyphInControl = pc->TabRectInControl(1).topLeft() + layout.Glyph + QPoint(4, 3);
    // The alpha byte is masked out so that only the colour is compared, whatever alpha the grabbed
    // image carries.
    EXPECT_EQ(shot.pixel(glyphInControl) & 0xFFFFFFu, qRgb(grey, grey, grey) & 0xFFFFFFu);
    // Painting sets this flag, and without it the pulse never asks for a repaint.
    EXPECT_TRUE(pc->Pulse().Drawn);

    // An owner's drawing replaces the built-in one.
    int drawn = 0;
    pc->OnDrawItem = [&](TRbPageControl *, int, const QRect &, bool, QPainter &) { ++drawn; };
    pc->grab();
    // One call for each of the two tabs.
    EXPECT_EQ(drawn, 2);
}

TEST(RbPageControl, HiddenTabsAreLeftOutOfTheVisibleTabsAndTheGlyphLists)
{
    TRbPageTimerChain chain(false);
    QWidget form;
    form.resize(320, 160);
    auto *pc = new TRbPageControl(&form, &chain);
    pc->setGeometry(0, 0, 320, 160);
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};
    for (QRgb c : colours) {
        auto *sheet = new TRbTabSheet;
        pc->addTab(sheet, "P");
        QImage g = glyphWithKey();
        // A different colour per page at (4, 3) tells later which page a list entry was built
        // from.
        g.setPixel(4, 3, c);
        sheet->SetGlyph(rgGlyph, g);
    }
    form.show();
    EXPECT_EQ(pc->GetPageCount(), 3);
    pc->setTabVisible(1, false);
    EXPECT_EQ(pc->GetPageCount(), 2);
    // Pairs of visible tab and page index. With page 1 hidden the visible tabs are pages 0 and 2,
    // so tab 1 maps to page 2. Tabs 2, 7 and -1 do not exist and come back unchanged.
    const int pages[][2] = {{0, 0}, {1, 2}, {2, 2}, {7, 7}, {-1, -1}};
    for (const auto &p : pages)
        EXPECT_EQ(pc->ConvertTabToPageIndex(p[0]), p[1]) << p[0];
    EXPECT_EQ(pc->GetCurSelection(), 0);

    // Painting finds the lists out of step with the visible tabs and has them rebuilt.
    EXPECT_FALSE(pc->ListGlyph(glNormal, 1).isNull()) << "still the lists of three tabs";
    pc->grab();
    // The rebuild is complete only once the events queued by painting have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(pc->ListGlyph(glNormal, 1).isNull());
    // Page 2 keeps index 2 and the hidden page leaves a null entry, so the lists go by page index
    // and not by visible tab.
    EXPECT_EQ(pc->ListGlyph(glNormal, 2).pixel(4, 3), colours[2]);
    EXPECT_EQ(pc->ListGlyph(glNormal, 0).pixel(4, 3), colours[0]);
}

TEST(RbPageControl, FlatButtonsEraseAroundTheUnselectedOnesAndTheBorderFramesThePage)
{
    TRbPageTimerChain chain(false);
    QWidget form;
    form.resize(320, 160);
    auto *pc = new TRbPageControl(&form, &chain);
    pc->setGeometry(0, 0, 320, 160);
    pc->addTab(new TRbTabSheet, "One");
    pc->addTab(new TRbTabSheet, "Two");
    form.show();
    EXPECT_TRUE(pc->FlatButtonErase().isEmpty()) << "tabs erase nothing";

    pc->SetTabStyle(tsFlatButtons);
    const QRegion erase = pc->FlatButtonErase();
    const QRect two = pc->TabRect(1);
    // The erased band runs from 2 pixels outside the button to 2 pixels inside its left edge: left
    // + 1 is still erased and left + 2 is not.
    EXPECT_TRUE(erase.contains(two.topLeft() - QPoint(2, 2)));
    EXPECT_TRUE(erase.contains(QPoint(two.left() + 1, two.center().y())));
    EXPECT_FALSE(erase.contains(QPoint(two.left() + 2, two.center().y())));
    EXPECT_TRUE(erase.contains(QPoint(two.right() + 2, two.center().y())));
    EXPECT_FALSE(erase.contains(pc->TabRect(0).center())) << "the selected button is not erased";

    const QRect page = pc->currentWidget()->geometry();
    const QRegion border = pc->BorderRegion();
    // The frame reaches 2 pixels out from the page's top-left corner; the last check shows that 3
    // pixels is already outside.
    EXPECT_TRUE(border.contains(page.topLeft() - QPoint(2, 2)));
    EXPECT_TRUE(border.contains(page.bottomRight() + QPoint(1, 1)));
    EXPECT_FALSE(border.contains(page.center()));
    EXPECT_FALSE(border.contains(page.topLeft() - QPoint(3, 3)));
}

namespace {
// The regions the page control is asked to repaint.
struct PaintWatch : QObject {
    QRegion painted;
    // Returning false lets the event go on to the control, so watching does not stop it from
    // painting. Regions add up until a test clears them.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
};

// Handling one event can queue another, such as a layout that asks for a repaint, so a single pass
// might return too early.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
} // namespace

TEST(RbTabSheet, DrawingThePageRepaintsTheFrameAroundItAndANewCloudColourRepaints)
{
    TRbPageTimerChain chain(false);
    QWidget form;
    form.resize(320, 160);
    auto *pc = new TRbPageControl(&form, &chain);
    pc->setGeometry(0, 0, 320, 160);
    auto *sheet = new TRbTabSheet;
    pc->addTab(sheet, "One");
    pc->addTab(new TRbTabSheet, "Two");
    form.show();
    settle();
    PaintWatch watch;
    pc->installEventFilter(&watch);

    for (const QTabWidget::TabPosition position : {QTabWidget::North, QTabWidget::West}) {
        pc->setTabPosition(position);
        settle();
        // ParentBorder is compared in the control's coordinates, so the page's rectangle is mapped
        // into them first.
        const QRect at(sheet->mapTo(pc, QPoint(0, 0)), sheet->size());
        const QRegion border = sheet->ParentBorder();
        EXPECT_TRUE(border.contains(at.topLeft() - QPoint(0, 1))) << "the top strip always";
        EXPECT_FALSE(border.contains(at.center()));
        if (position == QTabWidget::West)
            EXPECT_FALSE(border.contains(at.topLeft() + QPoint(-1, 2))) << "not the side of the tabs";
        else
            EXPECT_TRUE(border.contains(at.bottomLeft() + QPoint(-1, 1)));
        // Moving the tabs has repainted the control already; clearing the record leaves only what
        // the page's own update causes.
        watch.painted = QRegion();
        // Only the page is updated, so any paint the control receives at the frame must follow
        // from the page being drawn.
        sheet->update();
        settle();
        EXPECT_TRUE(watch.painted.contains(border.boundingRect().topLeft() + QPoint(1, 0))) << "repainted with the page";
    }

    pc->SetTabStyle(tsButtons);
    EXPECT_TRUE(sheet->ParentBorder().isEmpty()) << "buttons have no frame";

    // Lets the repaints of the style change finish before the record is cleared, or they would be
    // taken for the effect of the new colour.
    settle();
    watch.painted = QRegion();
    sheet->SetHotTrackCloudColor(clRed);
    settle();
    EXPECT_FALSE(watch.painted.isEmpty()) << "a new cloud colour repaints the tabs";
    EXPECT_EQ(sheet->HotTrackCloudColor(), clRed);
}
