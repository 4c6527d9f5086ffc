#pragma once
// The hand-shaped cursors of the Pro controls, numbered as the screen's cursor table numbers them.
// The pictures are the desktop's own hand cursors.
#include <QCursor>

inline constexpr int crProHandPoint = 15000;
inline constexpr int crProSmallHandPoint = 15001;
inline constexpr int crProGrabHand = 15002;
inline constexpr int crProGrabHandArrow = 15003;
inline constexpr int crProDragHand = 15004;

// The cursor of a Pro cursor number; the arrow for any other number.
QCursor ProCursor(int id);
// Hands the five cursors to a cursor table (once at start-up: the screen's table).
template <class Register>
void RegisterProCursors(Register registerCursor)
{
    for (int id = crProHandPoint; id <= crProDragHand; ++id)
        registerCursor(id, ProCursor(id));
}
