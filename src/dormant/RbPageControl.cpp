/*
 * Paints a tab widget's tabs and page surface itself and runs the hot tab's pulse and sounds.
 * Mouse moves choose the hot tab, the timer chain's tick advances the pulse from another thread,
 * and the resulting repaint and sound are queued to the control's own thread. FLock guards FPulse
 * and FMouseInside, the state shared by both threads; it is not recursive, so it is released
 * before calling a method that locks it again. Glyph images are prepared ahead in four parallel
 * lists matched to the visible pages, and RenderTab combines them with background, cloud and
 * caption. The parent's picture is cached until Invalidate(), a page change or a new size makes it
 * stale.
 */
#include "RbPageControl.h"

#include "RbTabBar.h"
#include "RbTabSheet.h"
#include "RbWave.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPainter>

#include <optional>

QEvent::Type RbViewChangeEventType()
{
    // Registered once, on the first call. The number passed is a hint: 1000 + 0xE000 gives 58344,
    // inside Qt's user range, but Qt hands out another number if that one is taken. Compare event
    // types with this function's result, not with the constant.
    static const auto type = QEvent::Type(QEvent::registerEventType(QEvent::User + RbViewChangeMessage));
    return type;
}

void RbViewChange(QWidget *root)
{
    if (root == nullptr)
        return;
    // The root itself gets no event. Sending is synchronous and the loop walks the live child
    // list, so a handler must not add or remove children of the widget being walked.
    for (QObject *child : root->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w == nullptr)
            continue;
        QEvent e(RbViewChangeEventType());
        QCoreApplication::sendEvent(w, &e);
        RbViewChange(w);
    }
}

namespace {
// Turns an empty sound into null, so callers can try the page's sound and then the control's with
// plain pointer tests.
TRbCustomSound *usable(TRbCustomSound *s)
{
    return s != nullptr && !s->Empty() ? s : nullptr;
}

QEvent::Type relayoutEventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
} // namespace

// The tab row receives this while the members declared after FTabBar are still uninitialised, so
// its constructor must not call back into the control. setTabBar() has to come before the first
// page is added, and the chain gets the control after that, since a tick may then arrive from its
// thread.
TRbPageControl::TRbPageControl(QWidget *parent, TRbPageTimerChain *chain)
    : QTabWidget(parent), FChain(chain ? chain : RbPageChain()), FTabBar(new TRbTabBar(this))
{
    setTabBar(FTabBar);
    if (FChain)
        FChain->Add(this);
    connect(this, &QTabWidget::currentChanged, this, [this](int) { change(); });
}

int TRbPageControl::GetPageCount() const
{
    return int(visiblePages().size());
}

// With pages 0, 1 and 2 and page 1 hidden, the visible list is {0, 2}: tab 1 gives page 2, while
// tab 5 is out of range and comes back as 5.
int TRbPageControl::ConvertTabToPageIndex(int n) const
{
    const std::vector<int> pages = visiblePages();
    return n >= 0 && size_t(n) < pages.size() ? pages[size_t(n)] : n;
}

// Qt can still report a current index whose tab is hidden; that counts as no selection here.
int TRbPageControl::GetCurSelection() const
{
    const int page = currentIndex();
    return page >= 0 && isTabVisible(page) ? page : -1;
}

int TRbPageControl::GetCurFocus() const
{
    // The tab row keeps no focus of its own apart from the selected tab.
    return GetCurSelection();
}

std::vector<int> TRbPageControl::visiblePages() const
{
    std::vector<int> pages;
    for (int i = 0; i < count(); ++i)
        if (isTabVisible(i))
            pages.push_back(i);
    return pages;
}

void TRbPageControl::RequestRelayout()
{
    // The flag folds repeated requests into one event until event() handles it. UpdateGlyphs()
    // then stores the new visible pages in FGlyphPages, so the comparison matches and the repaint
    // that follows does not ask again.
    if (FRelayoutPosted || visiblePages() == FGlyphPages)
        return;
    FRelayoutPosted = true;
    // Posted events must be on the heap; the Qt event queue takes ownership and deletes this one.
    QCoreApplication::postEvent(this, new QEvent(relayoutEventType()));
}

TRbPageControl::~TRbPageControl()
{
    // Removed under the chain's lock: a tick in progress ends before this control goes.
    if (FChain)
        FChain->Remove(this);
}

void TRbPageControl::change()
{
    FParentImageValid = false;
    {
        // The lock ends with this block because PlaySelectWave() reads the state through Pulse(),
        // which locks FLock again and would deadlock.
        std::lock_guard lock(FLock);
        FPulse.Reset();
        FPulse.SuppressPulseSound = true;
    }
    if (FTabStyle == tsTabs)
        InvalidateBorder();
    PlaySelectWave();
    update();
}

QRegion TRbPageControl::BorderRegion() const
{
    QWidget *page = currentWidget();
    if (page == nullptr)
        return {};
    const QRect inner = page->geometry();
    return QRegion(inner.adjusted(-2, -2, 2, 2)).subtracted(QRegion(inner));
}

void TRbPageControl::InvalidateBorder()
{
    update(BorderRegion());
}

QRegion TRbPageControl::FlatButtonErase() const
{
    QRegion strips;
    if (FTabStyle != tsFlatButtons)
        return strips;
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i) || i == currentIndex())
            continue;
        // The strip straddles the tab's edge, 2 pixels outside and 2 inside. A 60 x 20 tab at (10,
        // 0) gives an outer box of 64 x 24 at (8, -2) with a hole of 56 x 16 at (12, 2).
        const QRect r = TabRect(i).adjusted(-2, -2, 2, 2);
        strips += QRegion(r).subtracted(QRegion(r.adjusted(4, 4, -4, -4)));
    }
    return strips;
}

void TRbPageControl::relayoutTabs()
{
    // The tab row measures its tabs again as after a change of font (their size follows the glyphs).
    QEvent e(QEvent::FontChange);
    QCoreApplication::sendEvent(FTabBar, &e);
}

void TRbPageControl::SetTabStyles(unsigned styles)
{
    if (styles == FStyles)
        return;
    FStyles = styles;
    // The flag is only raised here: taking tabRightJustify out of the styles later leaves
    // MultiLine as it is.
    if (FStyles & tabRightJustify)
        MultiLine = true;
    UpdateGlyphs();
    relayoutTabs();
    Invalidate();
}

void TRbPageControl::SetShowGlyphs(bool on)
{
    if (on == FShowGlyphs)
        return;
    FShowGlyphs = on;
    UpdateGlyphs();
    relayoutTabs();
    Invalidate();
}

TTabPosition TRbPageControl::TabPos() const
{
    switch (tabPosition()) {
    case QTabWidget::South: return tpBottom;
    case QTabWidget::West: return tpLeft;
    case QTabWidget::East: return tpRight;
    case QTabWidget::North: break;
    }
    return tpTop;
}

void TRbPageControl::SetTransparent(bool on)
{
    if (on == FTransparent)
        return;
    FTransparent = on;
    Invalidate();
    // Goes through the parent, so siblings and their descendants hear of the change too, and this
    // control as well. The equality test above keeps an unchanged value from setting off that
    // broadcast.
    ViewChange();
}

bool TRbPageControl::HasTransparentcy() const
{
    if (FTransparent)
        return true;
    for (int i = 0; i < count(); ++i)
        if (TRbTabSheet *s = Sheet(i); s && s->Transparent())
            return true;
    return false;
}

// The tick works on FPulse from the chain's thread, so even a single field is written under the
// lock. The same goes for the other pulse setters below.
void TRbPageControl::SetFlashedDelay(int32_t v)
{
    std::lock_guard lock(FLock);
    FPulse.FlashedDelay = TRbPulse::ClampDelay(v);
}

void TRbPageControl::SetFlashingDelay(int32_t v)
{
    std::lock_guard lock(FLock);
    FPulse.FlashingDelay = TRbPulse::ClampDelay(v);
}

void TRbPageControl::SetUnFlashedDelay(int32_t v)
{
    std::lock_guard lock(FLock);
    FPulse.UnFlashedDelay = TRbPulse::ClampDelay(v);
}

void TRbPageControl::SetFlashing(bool on)
{
    std::lock_guard lock(FLock);
    FPulse.Flashing = on;
}

// Returns a copy, so the caller works on one consistent snapshot with no lock held. Must not be
// called while holding FLock.
TRbPulse TRbPageControl::Pulse() const
{
    std::lock_guard lock(FLock);
    return FPulse;
}

// The old index is kept so that both the tab losing the heat and the one gaining it are repainted.
// HotTab has to be stored before HaveHighlightWave() and PlayHighlightWave(), because both look up
// the page through it. The locked blocks stay short since those calls lock again.
void TRbPageControl::SetHotTab(int index)
{
    const int old = Pulse().HotTab;
    {
        std::lock_guard lock(FLock);
        if (index == FPulse.HotTab)
            return;
        FPulse.HotTab = index;
        FPulse.Drawn = false;
        FPulse.Reset();
    }
    if (old >= 0)
        FTabBar->update(TabRect(old));
    if (index >= 0) {
        FTabBar->update(TabRect(index));
        if (HaveHighlightWave()) {
            {
                std::lock_guard lock(FLock);
                FPulse.SuppressPulseSound = true;
            }
            PlayHighlightWave();
        }
    }
}

void TRbPageControl::MouseEntered()
{
    std::lock_guard lock(FLock);
    FMouseInside = true;
}

void TRbPageControl::MouseLeft()
{
    int old;
    {
        std::lock_guard lock(FLock);
        // Once this is false, TabRowMouseMove() ignores a late move, which could otherwise make a
        // tab hot again after the pointer has gone.
        FMouseInside = false;
        old = FPulse.HotTab;
        FPulse.HotTab = -1;
        FPulse.Drawn = false;
        FPulse.Reset();
    }
    if (old >= 0)
        FTabBar->update(TabRect(old).adjusted(2, 0, -2, 0));
}

void TRbPageControl::TabDrawn()
{
    std::lock_guard lock(FLock);
    FPulse.Drawn = true;
}

void TRbPageControl::TabRowMouseMove(const QPoint &pos)
{
    bool inside;
    {
        std::lock_guard lock(FLock);
        inside = FMouseInside;
    }
    if (!FHotTrack || !inside)
        return;
    // tabAt() gives -1 between or beyond the tabs, which clears the hot tab.
    SetHotTab(FTabBar->tabAt(pos));
}

void TRbPageControl::UpdateHighlighted()
{
    // On the chain's thread, under the chain's lock.
    TRbPulse::Step step;
    {
        // The pulse advances and its result is copied out under the lock; posting happens after
        // release, and the queued call carries the step by value.
        std::lock_guard lock(FLock);
        step = FPulse.UpdateHighlighted();
    }
    if (!step.Repaint && !step.PulseSound)
        return;
    // Creating the pointer on this thread relies on the control being alive for the whole tick,
    // which the destructor ensures by removing it from the chain first.
    const QPointer<TRbPageControl> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, step] {
            if (!self)
                return;
            ++self->Repaints;
            // Read again on delivery, because the pointer may have moved to another tab or left
            // since the tick.
            const int hot = self->Pulse().HotTab;
            if (hot >= 0) {
                // The hot tab inside its edges; its top edge too unless it has the focus.
                const int top = hot == self->currentIndex() ? 0 : 2;
                self->FTabBar->update(self->TabRect(hot).adjusted(2, top, -2, -2));
            }
            if (step.PulseSound)
                self->PlayPulseWave();
        },
        Qt::QueuedConnection);
}

// The sound belongs to the hot tab, not to the page just selected, so a page change with no hot
// tab is silent. The order is the page's select sound, the control's, then the pulse sound.
void TRbPageControl::PlaySelectWave()
{
    const int hot = Pulse().HotTab;
    if (!EnableSounds || hot < 0)
        return;
    TRbTabSheet *sheet = Sheet(hot);
    if (TRbCustomSound *s = usable(sheet ? sheet->SelectSound.data() : nullptr))
        s->Play();
    else if (TRbCustomSound *c = usable(SelectSound))
        c->Play();
    else
        PlayPulseWave();
}

void TRbPageControl::PlayPulseWave()
{
    const int hot = Pulse().HotTab;
    if (!EnableSounds || hot < 0)
        return;
    // Counted before a sound is looked for, so a request that finds none counts too, as does the
    // fallback from PlaySelectWave().
    ++PulseSoundsPlayed;
    TRbTabSheet *sheet = Sheet(hot);
    if (TRbCustomSound *s = usable(sheet ? sheet->PulseSound.data() : nullptr))
        s->Play();
    else if (PulseSound)
        PulseSound->Play();
}

void TRbPageControl::PlayHighlightWave()
{
    const int hot = Pulse().HotTab;
    if (!EnableSounds || hot < 0)
        return;
    TRbTabSheet *sheet = Sheet(hot);
    if (TRbCustomSound *s = usable(sheet ? sheet->HighlightSound.data() : nullptr))
        s->Play();
    else if (HighlightSound)
        HighlightSound->Play();
}

// Does not look at EnableSounds: with sounds off it can still return true, and PlayHighlightWave()
// then does nothing.
bool TRbPageControl::HaveHighlightWave() const
{
    const int hot = Pulse().HotTab;
    TRbTabSheet *sheet = hot >= 0 ? Sheet(hot) : nullptr;
    return usable(sheet ? sheet->HighlightSound.data() : nullptr) || usable(HighlightSound);
}

bool TRbPageControl::HaveSelectWave() const
{
    const int hot = Pulse().HotTab;
    TRbTabSheet *sheet = hot >= 0 ? Sheet(hot) : nullptr;
    return usable(sheet ? sheet->SelectSound.data() : nullptr) || usable(SelectSound);
}

// Any index may be passed: widget() returns null when it is out of range, and the cast keeps null
// as null.
TRbTabSheet *TRbPageControl::Sheet(int index) const
{
    return dynamic_cast<TRbTabSheet *>(widget(index));
}

// Keeps one invariant: the four lists and FGlyphPages have equal length, and entry k of each list
// belongs to page FGlyphPages[k]. ListGlyph() depends on it.
void TRbPageControl::UpdateGlyphs()
{
    for (auto &list : FGlyphLists)
        list.clear();
    // One entry per visible tab, in tab order.
    FGlyphPages = visiblePages();
    for (int i : FGlyphPages) {
        TRbTabSheet *sheet = Sheet(i);
        if (sheet == nullptr) {
            // A page that is not a sheet still takes a blank entry in each list; skipping it would
            // shift the glyphs of the tabs after it.
            for (auto &list : FGlyphLists)
                list.push_back(RbMaskedGlyph(QImage(), 0));
            continue;
        }
        // Yields the page's own image for a kind, or nothing, so that the caller can derive one.
        // The test is on Glyph() because GlyphCopy() supplies an image even for an empty glyph.
        auto own = [sheet](TRbGlyphKind kind) -> std::optional<QImage> {
            if (sheet->Glyph(kind).isNull())
                return std::nullopt;
            const QImage &copy = sheet->GlyphCopy(kind);
            return RbMaskedGlyph(copy, copy.pixel(0, RbGlyphSize - 1));
        };
        // The glyph's bottom-left pixel is its transparent colour (an empty glyph's black copy is
        // then wholly transparent).
        const QImage &g = sheet->GlyphCopy(rgGlyph);
        const QImage normal = RbMaskedGlyph(g, g.pixel(0, RbGlyphSize - 1));
        const std::optional<QImage> unselected = own(rgUnselected);
        FGlyphLists[glNormal].push_back(normal);
        // Missing kinds are derived. A page with just a normal and an unselected glyph puts the
        // unselected one unchanged in the grey list, highlights the normal one for the
        // selected-highlighted list and highlights the unselected one for the highlighted list.
        FGlyphLists[glGrey].push_back(unselected ? *unselected : RbGreyGlyph(normal));
        const std::optional<QImage> selHigh = own(rgSelectedHighlighted);
        FGlyphLists[glSelectedHighlighted].push_back(selHigh ? *selHigh : RbHighlightGlyph(normal));
        const std::optional<QImage> high = own(rgHighlighted);
        FGlyphLists[glHighlighted].push_back(high ? *high : RbHighlightGlyph(unselected ? *unselected : normal));
    }
    FTabBar->update();
}

// Searches by page because entries and page indexes differ once a tab is hidden: with FGlyphPages
// {0, 2}, page 2 is entry 1 and page 1 gets an empty image.
QImage TRbPageControl::ListGlyph(TRbGlyphList list, int page) const
{
    const auto &images = FGlyphLists[size_t(list)];
    for (size_t k = 0; k < FGlyphPages.size() && k < images.size(); ++k)
        if (FGlyphPages[k] == page)
            return images[k];
    return QImage();
}

QRect TRbPageControl::TabRect(int index) const
{
    return FTabBar->tabRect(index);
}

QRect TRbPageControl::TabRectInControl(int index) const
{
    return TabRect(index).translated(FTabBar->pos());
}

QColor TRbPageControl::pageColour(int index) const
{
    const TRbTabSheet *sheet = Sheet(index);
    return ColorToQColor(sheet ? sheet->Color() : FColor);
}

// The buffer is requested at the control's full size, not the tab's or page's, so callers cut
// their part out in control coordinates. Null means the page is not a sheet and a plain colour
// must do.
const QImage *TRbPageControl::pageBuffer(int index)
{
    TRbTabSheet *sheet = Sheet(index);
    if (sheet == nullptr)
        return nullptr;
    return sheet->RefreshBuffer(size(), ParentImage());
}

// Builds the tab from back to front: background, cloud, glyph, caption. Image coordinates start at
// the adjusted rectangle's top-left, which placedAt returns so that the caller can put the image
// in place.
QImage TRbPageControl::RenderTab(int index, QRect *placedAt)
{
    const bool selected = index == currentIndex();
    const TTabPosition pos = TabPos();
    const TRbTabPlacement place = RbAdjustTabRect(TabRect(index), pos, FTabStyle, selected);
    const QRect r = place.Rect;
    if (placedAt)
        *placedAt = r;
    // A painter cannot work on a null image, so an empty rectangle still gets one pixel.
    QImage tab(r.size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);

    // Background by the colourisation: a page's colour or its background picture, the selected or
    // unselected colour, or the control's own background.
    QColor fill = ColorToQColor(FColor);
    const QImage *buffer = nullptr;
    switch (FTabColorization) {
    case tcNone: break;
    case tcPage:
        fill = pageColour(index);
        buffer = pageBuffer(index);
        break;
    case tcActive: fill = ColorToQColor(selected ? FColorSelected : FColorUnselected); break;
    case tcActivePage:
        fill = selected ? pageColour(index) : ColorToQColor(FColorUnselected);
        buffer = selected ? pageBuffer(index) : nullptr;
        break;
    }
    tab.fill(fill);
    // Buffers are in control coordinates: a tab at (60, 2) in a row placed at (5, 0) is cut from
    // (65, 2), so the picture runs on from tab to tab.
    const QPoint inControl = r.topLeft() + FTabBar->pos();
    if (buffer == nullptr && FTabColorization == tcNone && FTransparent) {
        // Called to refresh the cache; the pointer is then taken to the member, since the returned
        // copy would not outlive the statement.
        ParentImage();
        buffer = &FParentImage;
    }
    if (buffer != nullptr && !buffer->isNull()) {
        QPainter p(&tab);
        p.drawImage(QPoint(0, 0), *buffer, QRect(inControl, r.size()));
    }

    // One snapshot serves the whole drawing, so a tick in between cannot change the hot state or
    // phase halfway through.
    const TRbPulse pulse = Pulse();
    const bool hot = FHotTrack && pulse.HotTab == index;
    if (FCloudColorization != ccNone && hot) {
        const TRbTabSheet *sheet = Sheet(index);
        const QColor cloud = ColorToQColor(FCloudColorization == ccPage && sheet ? sheet->HotTrackCloudColor()
                                                                                  : FHotTrackCloudColor);
        const bool blend = sheet && (sheet->HasBackground() || sheet->Transparent());
        RbDrawCloud(tab, tab.rect().adjusted(2, 2, -2, -2), pulse.Flashing ? pulse.Phase : 1, fill, cloud, blend);
    }

    // Glyph and caption, laid out along the tab; side tabs turn the layout by a quarter.
    const bool vertical = pos == tpLeft || pos == tpRight;
    const int along = vertical ? r.height() : r.width();
    const QString caption = tabText(index);
    const QFontMetrics fm(font());
    const TRbTabLayout layout = RbLayoutTab(along, place.VOffset, fm.horizontalAdvance(caption), FShowGlyphs, FStyles);
    // On the left the layout runs upwards from the bottom, on the right downwards from the top.
    // For a 20 x 80 tab, a 16 x 16 glyph laid out at (4, 2) lands at (2, 60) on the left and at
    // (2, 4) on the right.
    auto mapBox = [&](QPoint p, int w, int h) -> QPoint {
        // The top-left of a box of w x h laid out at p along the tab.
        if (pos == tpLeft)
            return QPoint(p.y(), r.height() - p.x() - w);
        if (pos == tpRight)
            return QPoint(r.width() - p.y() - h, p.x());
        return p;
    };
    const QColor light = ColorToQColor(clBtnHighlight), dark = ColorToQColor(clBtnShadow);
    QPainter p(&tab);
    if (FShowGlyphs) {
        const TRbGlyphList list = RbChooseGlyphList(FHotTrack, selected, FGrayInactive, hot, FHighlightGlyphts);
        const QImage glyph = ListGlyph(list, index);
        if (!glyph.isNull()) {
            const QPoint at = mapBox(layout.Glyph, RbGlyphSize, RbGlyphSize);
            // The offset copies go down first so that the glyph itself covers them and just their
            // edges show. The caption below is built up the same way.
            if (hot)
                for (const TRbStamp &s : RbGlyphStamps(FHotTrackGlyphtStyle))
                    p.drawImage(at + QPoint(s.Dx, s.Dy), RbStampOf(glyph, s.Highlight ? light : dark));
            p.drawImage(at, glyph);
        }
    }
    p.setFont(font());
    p.setBackgroundMode(Qt::TransparentMode);
    const QPoint textAt = mapBox(QPoint(layout.CaptionX, layout.CaptionY), fm.horizontalAdvance(caption), fm.height());
    auto text = [&](int dx, int dy, const QColor &colour) {
        p.save();
        p.setPen(colour);
        // Rotated text starts at the box's bottom-left corner when it reads upwards and at its
        // top-right when it reads downwards. The offsets turn with it: on the left, a positive dx
        // moves up the screen and dy moves right.
        if (pos == tpLeft) {
            p.translate(textAt.x() + dy, textAt.y() + fm.horizontalAdvance(caption) - dx);
            p.rotate(-90);
        } else if (pos == tpRight) {
            p.translate(textAt.x() + fm.height() - dy, textAt.y() + dx);
            p.rotate(90);
        } else {
            p.translate(textAt.x() + dx, textAt.y() + dy);
        }
        p.drawText(QPoint(0, fm.ascent()), caption);
        p.restore();
    };
    if (hot) {
        for (const TRbStamp &s : RbCaptionStamps(FHotTrackTextStyle))
            text(s.Dx, s.Dy, s.Highlight ? light : dark);
        text(0, 0, ColorToQColor(FHotTrackColor));
    } else {
        text(0, 0, selected ? palette().color(QPalette::WindowText) : QColor(Qt::black));
    }
    return tab;
}

void TRbPageControl::DrawItem(QPainter &painter, int index)
{
    // Marked before the branch, so the pulse learns of the painting also when OnDrawItem does the
    // drawing.
    TabDrawn();
    if (OnDrawItem) {
        const TRbTabPlacement place = RbAdjustTabRect(TabRect(index), TabPos(), FTabStyle, index == currentIndex());
        OnDrawItem(this, index, place.Rect, index == currentIndex(), painter);
        return;
    }
    QRect at;
    const QImage tab = RenderTab(index, &at);
    painter.drawImage(at.topLeft(), tab);
}

QImage TRbPageControl::ParentImage()
{
    // The size test catches a resize, but a move leaves the size unchanged, so moveEvent() has to
    // invalidate the cache itself.
    if (FParentImageValid && FParentImage.size() == size())
        return FParentImage;
    FParentImage = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    FParentImage.fill(ColorToQColor(FColor));
    if (QWidget *parent = parentWidget()) {
        // The parent's own background and painting behind the control, without its children.
        QPainter p(&FParentImage);
        // Passing no DrawChildren flag also keeps the parent from rendering this control again
        // from within its own painting.
        parent->render(&p, QPoint(0, 0), QRegion(geometry()), QWidget::DrawWindowBackground);
    }
    FParentImageValid = true;
    return FParentImage;
}

void TRbPageControl::Invalidate()
{
    FParentImageValid = false;
    update();
    FTabBar->update();
}

void TRbPageControl::ViewChange()
{
    // RbViewChange() skips its root, so without a parent just the control's descendants are told,
    // not the control.
    RbViewChange(parentWidget() ? parentWidget() : this);
}

// QRect's bottom() and right() are the last pixels inside, hence the steps of one. For a 200 x 100
// control with a 21 pixel row on top, row.bottom() is 20 and the area spans x 2 to 197 and y 21 to
// 97.
QRect TRbPageControl::pageArea() const
{
    QRect area = rect().adjusted(2, 2, -2, -2);
    const QRect row = FTabBar->geometry();
    switch (TabPos()) {
    case tpTop: area.setTop(row.bottom() + 1); break;
    case tpBottom: area.setBottom(row.top() - 1); break;
    case tpLeft: area.setLeft(row.right() + 1); break;
    case tpRight: area.setRight(row.left() - 1); break;
    }
    return area;
}

bool TRbPageControl::event(QEvent *e)
{
    if (e->type() == relayoutEventType()) {
        // Cleared before the rebuild, so a request made from here on can post a new event.
        FRelayoutPosted = false;
        UpdateGlyphs();
        relayoutTabs();
        Invalidate();
        return true;
    }
    if (e->type() == RbViewChangeEventType()) {
        Invalidate();
        return true;
    }
    return QTabWidget::event(e);
}

// The base class's painting is not called, so everything behind the tabs and pages, the frame
// included, comes from here.
void TRbPageControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (FTransparent)
        p.drawImage(0, 0, ParentImage());
    else
        p.fillRect(rect(), ColorToQColor(FColor));
    const int page = currentIndex();
    if (page < 0 || FTabColorization == tcNone || FTabStyle != tsTabs)
        return;
    // The page's area in the page's colouring, so that page and tabs look like one surface.
    const QRect area = pageArea();
    if (FTabColorization == tcActive) {
        p.fillRect(area, ColorToQColor(FColorSelected));
        return;
    }
    if (const QImage *buffer = pageBuffer(page))
        p.drawImage(area.topLeft(), *buffer, area);
    else
        p.fillRect(area, pageColour(page));
}

void TRbPageControl::resizeEvent(QResizeEvent *e)
{
    QTabWidget::resizeEvent(e);
    Invalidate();
}

void TRbPageControl::moveEvent(QMoveEvent *e)
{
    // What lies behind the control changes with its position, so the parent image and the buffers
    // of transparent sheets, which show it through, are given up even though no size changed.
    Invalidate();
    for (int i = 0; i < count(); ++i)
        if (TRbTabSheet *s = Sheet(i); s && s->Transparent())
            s->DropBuffer();
    QTabWidget::moveEvent(e);
}

void TRbPageControl::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    // Inserting a page shifts the indexes after it, so the lists are rebuilt whole instead of
    // gaining one entry; removal below needs the same.
    UpdateGlyphs();
}

void TRbPageControl::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    UpdateGlyphs();
}
