#pragma once
// The page control with glyph tabs. It draws every tab itself: a 16 x 16 glyph from the tab's
// glyph page and its caption, the hot tab with a coloured cloud behind them and raised, inset or
// shadowed caption and glyph, and the hot tab pulsing on the unit's timer chain. The chain's tick
// only advances the pulse under the unit's lock; the repaint and the sounds are posted to the
// control's own thread, so a tick never waits for the window and a deleted control gets nothing.
#include "RbPageTimer.h"
#include "RbPulse.h"
#include "RbTabDrawing.h"
#include "base/Graphics.h"

#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTabWidget>

#include <array>
#include <functional>
#include <mutex>
#include <vector>

class TRbCustomSound;
class TRbTabSheet;
class TRbTabBar;
class QPainter;

// The view-change message: what shows through a transparent control changed, so page controls
// and glyph pages drop their cached images and repaint.
inline constexpr int RbViewChangeMessage = 0xE000;
QEvent::Type RbViewChangeEventType();
// Sends the view-change message to every widget under root, depth first.
void RbViewChange(QWidget *root);

class TRbPageControl : public QTabWidget, public IRbPulsing {
public:
    explicit TRbPageControl(QWidget *parent = nullptr, TRbPageTimerChain *chain = nullptr);
    ~TRbPageControl() override;

    // Draws a tab instead of the built-in drawing when set: page index, the tab's rectangle in the
    // tab row, and whether it is the selected tab.
    std::function<void(TRbPageControl *, int pageIndex, const QRect &rect, bool selected, QPainter &)> OnDrawItem;
    bool EnableSounds = true;
    QPointer<TRbCustomSound> HighlightSound, PulseSound, SelectSound;
    // Tabs stay in one row (Qt's tab row has no several rows; it scrolls instead); the flag is
    // kept for the styles that ask for several.
    bool MultiLine = false;

    // The number of pages whose tab is visible.
    int GetPageCount() const;
    // The page that owns the n-th visible tab; n itself when there is none.
    int ConvertTabToPageIndex(int n) const;
    // The selected and the focused tab as page indexes (-1: none).
    int GetCurSelection() const;
    int GetCurFocus() const;

    unsigned Styles() const { return FStyles; }
    void SetTabStyles(unsigned styles);
    bool ShowGlyphs() const { return FShowGlyphs; }
    void SetShowGlyphs(bool on);
    TTabColorization TabColorization() const { return FTabColorization; }
    void SetTabColorization(TTabColorization v) { setAndInvalidate(FTabColorization, v); }
    TCloudColorization CloudColorization() const { return FCloudColorization; }
    void SetCloudColorization(TCloudColorization v) { setAndInvalidate(FCloudColorization, v); }
    TColor ColorUnselected() const { return FColorUnselected; }
    void SetColorUnselected(TColor v) { setAndInvalidate(FColorUnselected, v); }
    TColor ColorSelected() const { return FColorSelected; }
    void SetColorSelected(TColor v) { setAndInvalidate(FColorSelected, v); }
    TColor HotTrackColor() const { return FHotTrackColor; }
    void SetHotTrackColor(TColor v) { setAndInvalidate(FHotTrackColor, v); }
    TColor HotTrackCloudColor() const { return FHotTrackCloudColor; }
    void SetHotTrackCloudColor(TColor v) { setAndInvalidate(FHotTrackCloudColor, v); }
    bool GrayInactive() const { return FGrayInactive; }
    void SetGrayInactive(bool v) { setAndInvalidate(FGrayInactive, v); }
    bool HighlightGlyphts() const { return FHighlightGlyphts; }
    void SetHighlightGlyphts(bool v) { setAndInvalidate(FHighlightGlyphts, v); }
    TDrawStyle HotTrackTextStyle() const { return FHotTrackTextStyle; }
    void SetHotTrackTextStyle(TDrawStyle v) { setAndInvalidate(FHotTrackTextStyle, v); }
    TDrawStyle HotTrackGlyphtStyle() const { return FHotTrackGlyphtStyle; }
    void SetHotTrackGlyphtStyle(TDrawStyle v) { setAndInvalidate(FHotTrackGlyphtStyle, v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { setAndInvalidate(FColor, v); }
    // Off by default, as for the class library's page control: the mouse makes no tab hot.
    bool HotTrack() const { return FHotTrack; }
    void SetHotTrack(bool v) { setAndInvalidate(FHotTrack, v); }
    TTabStyle TabStyle() const { return FTabStyle; }
    void SetTabStyle(TTabStyle v) { setAndInvalidate(FTabStyle, v); }
    TTabPosition TabPos() const;
    bool Transparent() const { return FTransparent; }
    // On change: repaints and sends the view-change message.
    void SetTransparent(bool on);
    // The control or any of its pages is transparent.
    bool HasTransparentcy() const;

    void SetFlashedDelay(int32_t v);
    void SetFlashingDelay(int32_t v);
    void SetUnFlashedDelay(int32_t v);
    void SetFlashing(bool on);
    // The pulse state, read under the lock.
    TRbPulse Pulse() const;

    // The tab under the pointer became hot (-1: none); the mouse left the tabs; a tab was drawn.
    void SetHotTab(int index);
    void MouseEntered();
    void MouseLeft();
    void TabDrawn();
    // The pointer moved over the tab row (tab-row coordinates): hot tracking.
    void TabRowMouseMove(const QPoint &pos);

    void UpdateHighlighted() override;

    // The sounds: the hot page's own, else the control's; nothing without a hot tab or with sounds off.
    void PlaySelectWave();
    void PlayPulseWave();
    void PlayHighlightWave();
    bool HaveHighlightWave() const;
    bool HaveSelectWave() const;

    // The glyph page of a page index (null for another kind of page).
    TRbTabSheet *Sheet(int index) const;
    // Rebuilds the four glyph lists from the pages: normal, grey, highlighted, selected-highlighted.
    void UpdateGlyphs();
    // Rebuilds the glyph lists and the tab row's layout when the visible tabs are no longer those
    // the lists were built for (a tab shown or hidden); the tab row asks for it, posted, when it
    // finds them out of step while painting.
    void RequestRelayout();
    // The glyph a page's tab shows from a list (an empty image without one, or while its tab is
    // hidden).
    QImage ListGlyph(TRbGlyphList list, int page) const;
    // A tab's rectangle in the tab row, and the same in the control's coordinates.
    QRect TabRect(int index) const;
    QRect TabRectInControl(int index) const;
    // The tab as it is drawn, at its adjusted rectangle (in tab-row coordinates).
    QImage RenderTab(int index, QRect *placedAt = nullptr);
    // Draws one tab (the tab row's painting): the owner's drawing or RenderTab.
    void DrawItem(QPainter &painter, int index);
    // The parent's image behind the control, cached until the control is invalidated.
    QImage ParentImage();
    // Drops the parent image and repaints the control and its tab row.
    void Invalidate();
    // The frame around the current page, and its repaint after a page change (tabs style only).
    QRegion BorderRegion() const;
    void InvalidateBorder();
    // The strips the flat-buttons style erases with Color around each unselected button before
    // the buttons are drawn (tab-row coordinates); none for the other styles.
    QRegion FlatButtonErase() const;
    // Sends the view-change message to everything under the parent.
    void ViewChange();

    // How many repaints and pulse sounds the ticks asked for (delivered on this thread).
    int Repaints = 0;
    int PulseSoundsPlayed = 0;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    template <typename T> void setAndInvalidate(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        Invalidate();
    }
    void change();
    void relayoutTabs();
    QColor pageColour(int index) const;
    const QImage *pageBuffer(int index);
    QRect pageArea() const;

    mutable std::mutex FLock;
    TRbPulse FPulse;
    bool FMouseInside = false;
    TRbPageTimerChain *FChain;
    TRbTabBar *FTabBar;

    unsigned FStyles = 0;
    bool FShowGlyphs = true;
    TTabColorization FTabColorization = tcPage;
    TCloudColorization FCloudColorization = ccMain;
    TColor FColorUnselected = clBtnShadow;
    TColor FColorSelected = clBtnFace;
    TColor FHotTrackColor = clHighlight;
    TColor FHotTrackCloudColor = clYellow;
    bool FGrayInactive = true;
    bool FHighlightGlyphts = true;
    TDrawStyle FHotTrackTextStyle = dsRaised;
    TDrawStyle FHotTrackGlyphtStyle = dsRaised;
    TColor FColor = clBtnFace;
    bool FHotTrack = false;
    TTabStyle FTabStyle = tsTabs;
    bool FTransparent = false;

    std::array<std::vector<QImage>, 4> FGlyphLists;
    // The page of each entry of the glyph lists: the pages with a visible tab when they were built.
    std::vector<int> FGlyphPages;
    bool FRelayoutPosted = false;
    std::vector<int> visiblePages() const;
    QImage FParentImage;
    bool FParentImageValid = false;
};
