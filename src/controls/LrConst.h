#pragma once
// The screen cursor table: numbered cursors that controls show by number. The hand cursor
// (14000) and the drag cursor (14001) are registered before first use.
#include <QCursor>

inline constexpr int crHandCursor = 14000;
inline constexpr int crDragCursor = 14001;

// The cursor registered under a number; the arrow for numbers nobody registered.
QCursor ScreenCursor(int id);
void SetScreenCursor(int id, const QCursor &cursor);
