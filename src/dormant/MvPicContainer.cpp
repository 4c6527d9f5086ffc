/*
 * Edits two tall images in step: rows that move, grow or vanish in the picture strip do the same
 * in the mask strip, and the per-picture arrays shift to match. No offset is stored; PicY adds up
 * the heights before a picture, so array order must equal row order and the heights must sum to
 * the strip height. Edits therefore take y from PicY first, move pixels next and change the arrays
 * last. A changed flag or colour runs through GetMaskFromBitmap and SetMaskToBitmap into the mask
 * strip. Loading checks arrays and images against each other.
 */
#include "MvPicContainer.h"

#include "BmpCodec.h"
#include "LeBytes.h"
#include "StripImage.h"

#include <algorithm>

using namespace StripImage;

namespace {
// In the mask strip this value means opaque, so rows filled with it show the whole picture.
constexpr QRgb Black = 0xFF000000u;
}

TMvPicContainer::TMvPicContainer(QObject *owner) : QObject(owner)
{
    Clear();
}

void TMvPicContainer::Clear()
{
    PicCount = 0;
    PictureStrip = QImage();
    MaskStrip = QImage();
    PicLeft.fill(0);
    PicTop.fill(0);
    PicWidth.fill(0);
    PicHeight.fill(0);
    PicTransparent.fill(false);
    PicTransparentColor.fill(0);
}

// Sums the heights of the pictures above. With heights 10, 20 and 30, picture 2 starts at row 30.
// An index at or past PicCount gives the full strip height, a negative one gives 0.
int TMvPicContainer::PicY(int index) const
{
    int y = 0;
    for (int i = 0; i < index && i < PicCount; ++i)
        y += PicHeight[size_t(i)];
    return y;
}

// Tests the size the strip would have after the edit, not the size of the picture. The caller
// passes the height because each edit changes it differently; it is 64-bit so that the sum cannot
// overflow before the check. Callers run this before touching a strip, which is what keeps a
// refused edit without effect.
bool TMvPicContainer::fits(const QImage &picture, int64_t newHeight)
{
    const int64_t newWidth = std::max(StripWidth(), Width(picture));
    if (BmpCodec::Fits(newWidth, newHeight)) {
        LastError.clear();
        return true;
    }
    LastError = "The picture strip cannot take a picture of " + std::to_string(Width(picture)) + " x " +
                std::to_string(Height(picture)) + " pixels: the strip would be " + std::to_string(newWidth) +
                " x " + std::to_string(newHeight) + " pixels, more than " + std::to_string(BmpCodec::MaxPixels) +
                " pixels in all.";
    return false;
}

// Grows both strips together and never narrows them, so after a wide picture is overwritten by a
// narrow one the strip may be wider than its widest picture.
void TMvPicContainer::widenTo(int width)
{
    if (StripWidth() >= width)
        return;
    const int h = StripHeight();
    PictureStrip = Resized(PictureStrip, width, h);
    MaskStrip = Resized(MaskStrip, width, h);
}

// Blackens the picture's rows first, so a missing mask, or one of another size than the picture,
// leaves the picture opaque instead of failing. The rows must already exist in MaskStrip.
void TMvPicContainer::storeMask(int y, const QImage &picture, const QImage &mask)
{
    Fill(MaskStrip, y, Width(picture), Height(picture), Black);
    if (!mask.isNull() && mask.size() == picture.size())
        Draw(MaskStrip, ToMask(mask), y);
}

// Appends at the bottom of the strip. A given mask is stored although the flag starts as false;
// the transparent colour is merely recorded here and makes no mask until MaskFromBitmap runs with
// the flag set.
bool TMvPicContainer::AddBitmap(const QImage &picture, const QImage &mask)
{
    if (PicCount == MvMaxPictures)
        return false;
    if (!fits(picture, int64_t(StripHeight()) + Height(picture)))
        return false;
    const TColor colour = BitmapTransparentColor(picture);
    const int w = std::max(StripWidth(), Width(picture));
    const int y = StripHeight();
    PictureStrip = Resized(PictureStrip, w, y + Height(picture));
    MaskStrip = Resized(MaskStrip, w, y + Height(picture));
    Draw(PictureStrip, picture, y);
    storeMask(y, picture, mask);
    const auto i = size_t(PicCount);
    PicWidth[i] = Width(picture);
    PicHeight[i] = Height(picture);
    PicLeft[i] = 0;
    PicTop[i] = 0;
    PicTransparent[i] = false;
    PicTransparentColor[i] = colour;
    ++PicCount;
    return true;
}

// An index at or past the end appends, a negative one inserts at the top. The strips are opened up
// at the new picture's row before the arrays shift, because PicY must still see the old heights.
bool TMvPicContainer::InsertBitmap(int index, const QImage &picture, const QImage &mask)
{
    if (PicCount == MvMaxPictures)
        return false;
    if (index >= PicCount)
        return AddBitmap(picture, mask);
    index = std::max(index, 0);
    if (!fits(picture, int64_t(StripHeight()) + Height(picture)))
        return false;
    const TColor colour = BitmapTransparentColor(picture);
    widenTo(Width(picture));
    const int y = PicY(index);
    const int h = Height(picture);
    const int oldHeight = StripHeight();
    // With heights 10, 20 and 30, inserting 5 rows at index 1 grows the strip from 60 to 65 rows,
    // moves rows 10 to 59 down to 15 to 64 and blackens rows 10 to 14. If the pictures so far are
    // all 0 x 0 the strip has no width yet, and the new picture supplies it.
    for (QImage *strip : {&PictureStrip, &MaskStrip}) {
        *strip = Resized(*strip, StripWidth() ? StripWidth() : Width(picture), oldHeight + h);
        MoveRows(*strip, y, y + h, oldHeight - y);
        Fill(*strip, y, Width(*strip), h, Black);
    }
    Draw(PictureStrip, picture, y);
    storeMask(y, picture, mask);
    // Runs from the end down so that each entry is copied before it is overwritten. Entry PicCount
    // exists because a full strip was refused above.
    for (int i = PicCount; i > index; --i)
        rotateEntries(i - 1, i);
    const auto e = size_t(index);
    PicWidth[e] = Width(picture);
    PicHeight[e] = h;
    PicLeft[e] = 0;
    PicTop[e] = 0;
    PicTransparent[e] = false;
    PicTransparentColor[e] = colour;
    ++PicCount;
    return true;
}

// Replaces a picture in place, also by one of another height. PicLeft and PicTop are left alone,
// so the new picture keeps the window position of the old one, while the transparency flag is
// reset.
bool TMvPicContainer::OverwriteBitmap(int index, const QImage &picture, const QImage &mask)
{
    // On an empty strip there is no picture to replace; growing the strip here would leave rows
    // that no picture owns and shift every later picture.
    if (PicCount == 0)
        return false;
    // Out-of-range indexes fall on the first or last picture. The clamp needs PicCount of at least
    // 1, since its upper bound would otherwise lie below its lower one.
    index = std::clamp(index, 0, PicCount - 1);
    if (!fits(picture, int64_t(StripHeight()) - PicHeight[size_t(index)] + Height(picture)))
        return false;
    const TColor colour = BitmapTransparentColor(picture);
    widenTo(Width(picture));
    const int y = PicY(index);
    const int oldH = PicHeight[size_t(index)];
    const int newH = Height(picture);
    const int height = StripHeight();
    const int tail = height - (y + oldH);
    const int width = StripWidth();
    // The order depends on the direction: a growing strip needs its new rows before the tail can
    // move down, and a shrinking one must move the tail up before its last rows are cut off. In a
    // strip of 60 rows with a picture of 20 at row 10, a new height of 5 moves the 30 tail rows
    // from row 30 to row 15, then cuts to 45.
    for (QImage *strip : {&PictureStrip, &MaskStrip}) {
        if (newH > oldH) {
            *strip = Resized(*strip, width, height + newH - oldH);
            MoveRows(*strip, y + oldH, y + newH, tail);
        } else {
            MoveRows(*strip, y + oldH, y + newH, tail);
            *strip = Resized(*strip, width, height + newH - oldH);
        }
        Fill(*strip, y, width, newH, Black);
    }
    Draw(PictureStrip, picture, y);
    storeMask(y, picture, mask);
    const auto e = size_t(index);
    PicWidth[e] = Width(picture);
    PicHeight[e] = newH;
    PicTransparent[e] = false;
    PicTransparentColor[e] = colour;
    return true;
}

// Closes the gap in both strips and the arrays, then zeroes the entry that falls free at the end.
bool TMvPicContainer::DelBitmap(int index)
{
    if (index < 0 || index >= PicCount)
        return false;
    int width = StripWidth();
    // The strip can become narrower only if the deleted picture spans its full width, so the other
    // widths are searched just then. Widths 50, 80 and 60 give 60 once the 80 goes; a second
    // picture 80 wide would keep it at 80.
    if (width == PicWidth[size_t(index)] && PicCount > 1) {
        width = 0;
        for (int i = 0; i < PicCount; ++i)
            if (i != index)
                width = std::max(width, PicWidth[size_t(i)]);
    }
    const int y = PicY(index);
    const int h = PicHeight[size_t(index)];
    const int height = StripHeight();
    for (QImage *strip : {&PictureStrip, &MaskStrip}) {
        MoveRows(*strip, y + h, y, height - y - h);
        *strip = Resized(*strip, width, height - h);
    }
    for (int i = index; i < PicCount - 1; ++i)
        rotateEntries(i + 1, i);
    --PicCount;
    const auto last = size_t(PicCount);
    PicLeft[last] = PicTop[last] = PicWidth[last] = PicHeight[last] = 0;
    PicTransparent[last] = false;
    PicTransparentColor[last] = 0;
    return true;
}

// Leaves bitmap untouched when the index is out of range, so callers that need to know must check
// the index themselves.
void TMvPicContainer::GetBitmap(int index, QImage &bitmap) const
{
    if (index < 0 || index >= PicCount)
        return;
    bitmap = Copy(PictureStrip, PicY(index), PicWidth[size_t(index)], PicHeight[size_t(index)]);
}

void TMvPicContainer::GetMask(int index, QImage &bitmap) const
{
    if (index < 0 || index >= PicCount)
        return;
    bitmap = Copy(MaskStrip, PicY(index), PicWidth[size_t(index)], PicHeight[size_t(index)]);
}

// The picture's flag decides what is stored. While it is false the rows turn black, the given
// bitmap is ignored and the result is true; while it is true the bitmap must have exactly the
// picture's size, or the old mask stays and the result is false.
bool TMvPicContainer::SetMaskToBitmap(int index, const QImage &bitmap)
{
    if (index < 0 || index >= PicCount)
        return false;
    const auto e = size_t(index);
    const int y = PicY(index);
    if (!PicTransparent[e]) {
        Fill(MaskStrip, y, PicWidth[e], PicHeight[e], Black);
        return true;
    }
    if (Width(bitmap) != PicWidth[e] || Height(bitmap) != PicHeight[e])
        return false;
    // The caller's bitmap stays as it was; the mask is made from a copy.
    Fill(MaskStrip, y, PicWidth[e], PicHeight[e], Black);
    Draw(MaskStrip, ToMask(bitmap), y);
    return true;
}

// Builds the mask from the picture's own pixels and its transparent colour, whatever the flag
// says; SetMaskToBitmap applies the flag later.
void TMvPicContainer::GetMaskFromBitmap(int index, QImage &bitmap) const
{
    GetBitmap(index, bitmap);
    if (index >= 0 && index < PicCount)
        bitmap = MaskForColor(bitmap, RgbFromColor(PicTransparentColor[size_t(index)]));
}

bool TMvPicContainer::MaskFromBitmap(int index)
{
    QImage scratch;
    GetMaskFromBitmap(index, scratch);
    return SetMaskToBitmap(index, scratch);
}

void TMvPicContainer::swapEntries(int a, int b)
{
    const auto i = size_t(a), j = size_t(b);
    std::swap(PicLeft[i], PicLeft[j]);
    std::swap(PicTop[i], PicTop[j]);
    std::swap(PicWidth[i], PicWidth[j]);
    std::swap(PicHeight[i], PicHeight[j]);
    std::swap(PicTransparent[i], PicTransparent[j]);
    std::swap(PicTransparentColor[i], PicTransparentColor[j]);
}

// Copies entry from into entry to.
void TMvPicContainer::rotateEntries(int from, int to)
{
    const auto i = size_t(from), j = size_t(to);
    PicLeft[j] = PicLeft[i];
    PicTop[j] = PicTop[i];
    PicWidth[j] = PicWidth[i];
    PicHeight[j] = PicHeight[i];
    PicTransparent[j] = PicTransparent[i];
    PicTransparentColor[j] = PicTransparentColor[i];
}

// Moves the picture to the last index, the bottom of the strip. Its rows are saved before the ones
// below slide over them. With A, B, C and D, index 1 swaps with 2 and then with 3, which gives A,
// C, D, B and keeps the order of the others.
void TMvPicContainer::BringToFront(int index)
{
    if (index < 0 || index >= PicCount)
        return;
    const int y = PicY(index);
    const int h = PicHeight[size_t(index)];
    const int height = StripHeight();
    for (QImage *strip : {&PictureStrip, &MaskStrip}) {
        const QImage saved = Copy(*strip, y, Width(*strip), h);
        MoveRows(*strip, y + h, y, height - y - h);
        Draw(*strip, saved, height - h);
    }
    for (int i = index; i < PicCount - 1; ++i)
        swapEntries(i, i + 1);
}

// The mirror of BringToFront: the rows above slide down by h and the saved picture lands at row 0,
// as index 0.
void TMvPicContainer::SendToBack(int index)
{
    if (index < 0 || index >= PicCount)
        return;
    const int y = PicY(index);
    const int h = PicHeight[size_t(index)];
    for (QImage *strip : {&PictureStrip, &MaskStrip}) {
        const QImage saved = Copy(*strip, y, Width(*strip), h);
        MoveRows(*strip, 0, h, y);
        Draw(*strip, saved, 0);
    }
    for (int i = index; i > 0; --i)
        swapEntries(i, i - 1);
}

// Swaps two neighbouring pictures of possibly different heights. Both are copied out before either
// is drawn, because their new places overlap the old ones: heights 10 and 30 at row 0 end with the
// lower picture at 0 and the upper one at 30. The arrays are the caller's job, as in MoveUp.
void TMvPicContainer::ChangePics(int topY, int upperWidth, int upperHeight, int lowerY, int lowerWidth,
                                 int lowerHeight)
{
    for (QImage *strip : {&PictureStrip, &MaskStrip}) {
        const QImage upper = Copy(*strip, topY, upperWidth, upperHeight);
        const QImage lower = Copy(*strip, lowerY, lowerWidth, lowerHeight);
        Draw(*strip, lower, topY);
        Draw(*strip, upper, topY + lowerHeight);
    }
}

void TMvPicContainer::MoveUp(int index)
{
    if (index <= 0 || index >= PicCount)
        return;
    const auto u = size_t(index - 1), l = size_t(index);
    const int top = PicY(index - 1);
    ChangePics(top, PicWidth[u], PicHeight[u], top + PicHeight[u], PicWidth[l], PicHeight[l]);
    swapEntries(index - 1, index);
}

// Moving a picture down is the same swap as moving the next one up, so the last picture has
// nowhere to go.
void TMvPicContainer::MoveDown(int index)
{
    if (index < 0 || index >= PicCount - 1)
        return;
    MoveUp(index + 1);
}

// A new flag rebuilds the mask at once: from the transparent colour when it turns true, to solid
// black when it turns false. An unchanged flag returns early, without a rebuild or a callback.
void TMvPicContainer::SetTransparent(int index, bool flag)
{
    if (index < 0 || index >= MvMaxPictures || PicTransparent[size_t(index)] == flag)
        return;
    PicTransparent[size_t(index)] = flag;
    MaskFromBitmap(index);
    if (OnTransparencyChanged)
        OnTransparencyChanged(this, index);
}

// On a picture whose flag is false the colour is stored but the mask stays black; it takes effect
// when SetTransparent turns the flag on.
void TMvPicContainer::SetTransparentColor(int index, TColor colour)
{
    if (index < 0 || index >= MvMaxPictures || PicTransparentColor[size_t(index)] == colour)
        return;
    PicTransparentColor[size_t(index)] = colour;
    MaskFromBitmap(index);
    if (OnTransparencyChanged)
        OnTransparencyChanged(this, index);
}

bool TMvPicContainer::GetTransparent(int index) const
{
    return index >= 0 && index < PicCount && PicTransparent[size_t(index)];
}

TColor TMvPicContainer::GetTransparentColor(int index) const
{
    return index >= 0 && index < PicCount ? PicTransparentColor[size_t(index)] : 0;
}

void TMvPicContainer::SaveToStream(LeWriter &out) const
{
    out.U32(MvPicStreamMagic);
    out.I32(PicCount);
    for (int i = 0; i < PicCount; ++i) {
        const auto e = size_t(i);
        out.I32(PicLeft[e]);
        out.I32(PicTop[e]);
        out.I32(PicWidth[e]);
        out.I32(PicHeight[e]);
        out.U8(PicTransparent[e] ? 1 : 0);
        out.I32(int32_t(PicTransparentColor[e]));
    }
    BmpCodec::Write24(out, PictureStrip);
    BmpCodec::WriteMask(out, MaskStrip);
}

void TMvPicContainer::LoadFromStream(LeReader &in)
{
    // OnLoaded fires however reading ends, before an error reaches the caller.
    struct Loaded {
        TMvPicContainer *self;
        // A destructor may not let an exception out, so an OnLoaded handler that throws ends the
        // program.
        ~Loaded()
        {
            if (self->OnLoaded)
                self->OnLoaded(self);
        }
    } loaded{this};

    // A stream too short to hold the magic is not a strip: nothing is read, as for a wrong magic.
    if (in.Remaining() < 4 || in.U32() != MvPicStreamMagic)
        return;
    // Clearing waits until the magic has matched: a stream that is no strip leaves the present
    // pictures in place, while an error from here on leaves an empty strip.
    Clear();
    try {
        const int32_t count = in.I32();
        // Five int32 values and one byte, 5 x 4 + 1, as SaveToStream writes them. Adding a field
        // there means changing this number too.
        constexpr int RecordSize = 21;
        if (count < 0 || count > MvMaxPictures)
            throw EMvFormatError("The picture strip holds " + std::to_string(count) + " pictures.");
        in.Need(int64_t(count) * RecordSize);
        PicCount = count;
        for (int i = 0; i < count; ++i) {
            const auto e = size_t(i);
            PicLeft[e] = in.I32();
            PicTop[e] = in.I32();
            PicWidth[e] = in.I32();
            PicHeight[e] = in.I32();
            PicTransparent[e] = in.U8() != 0;
            PicTransparentColor[e] = TColor(in.I32());
        }
        PictureStrip = BmpCodec::Read(in);
        MaskStrip = ToMask(BmpCodec::Read(in));
        // The table must describe the strip exactly: every picture within its width, the heights
        // adding up to its height, and the mask strip of the same size.
        if (Width(PictureStrip) != Width(MaskStrip) || Height(PictureStrip) != Height(MaskStrip))
            throw EMvFormatError("The picture strip and its mask differ in size.");
        // Summed in 64 bits, since 512 heights read from the stream could overflow an int and
        // match the strip height by accident.
        int64_t heights = 0;
        for (int i = 0; i < count; ++i) {
            const auto e = size_t(i);
            // A picture has both sides or neither: an image cannot be 0 wide and still have rows.
            if (PicWidth[e] < 0 || PicHeight[e] < 0 || (PicWidth[e] == 0) != (PicHeight[e] == 0) ||
                PicWidth[e] > StripWidth())
                throw EMvFormatError("A picture lies outside the picture strip.");
            heights += PicHeight[e];
        }
        if (heights != StripHeight())
            throw EMvFormatError("The pictures do not fill the picture strip.");
    } catch (...) {
        Clear();
        throw;
    }
}
