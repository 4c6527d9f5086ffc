// A rectangle kept as a persistent object, with an optional unit conversion.
#include "xProcsSystem.h"

int32_t TPersistentRect::shown(int32_t storedValue) const
{
    return OnConvert ? OnConvert(const_cast<TPersistentRect *>(this), storedValue, true) : storedValue;
}

int32_t TPersistentRect::stored(int32_t shownValue) const
{
    return OnConvert ? OnConvert(const_cast<TPersistentRect *>(this), shownValue, false) : shownValue;
}

int32_t TPersistentRect::GetLeft() const
{
    return shown(Rect.Left);
}
int32_t TPersistentRect::GetTop() const
{
    return shown(Rect.Top);
}
int32_t TPersistentRect::GetWidth() const
{
    return shown(rectWidth(Rect));
}
int32_t TPersistentRect::GetHeight() const
{
    return shown(rectHeight(Rect));
}

// A setter changes one of left, top, width and height and keeps the other three as they are
// stored. (Rebuilding them from their converted getter values would store shown units as stored
// ones and drift the rectangle with every change under a conversion handler.)
void TPersistentRect::SetLeft(int32_t v)
{
    if (GetLeft() != v)
        Rect = rectBounds(stored(v), Rect.Top, rectWidth(Rect), rectHeight(Rect));
}
void TPersistentRect::SetTop(int32_t v)
{
    if (GetTop() != v)
        Rect = rectBounds(Rect.Left, stored(v), rectWidth(Rect), rectHeight(Rect));
}
void TPersistentRect::SetWidth(int32_t v)
{
    if (GetWidth() != v)
        Rect = rectBounds(Rect.Left, Rect.Top, stored(v), rectHeight(Rect));
}
void TPersistentRect::SetHeight(int32_t v)
{
    if (GetHeight() != v)
        Rect = rectBounds(Rect.Left, Rect.Top, rectWidth(Rect), stored(v));
}

void TPersistentRect::Assign(const TPersistentRect &source)
{
    const int32_t l = source.GetLeft(), t = source.GetTop(), w = source.GetWidth(), h = source.GetHeight();
    SetLeft(l);
    SetTop(t);
    SetWidth(w);
    SetHeight(h);
}
