/*
 * Keeps the numbered cursors in one map, built at first use; looking up an unknown number adds no
 * entry, and registering a number again replaces its cursor.
 */
#include "controls/LrConst.h"

#include <map>

namespace {

std::map<int, QCursor> &cursorTable()
{
    static std::map<int, QCursor> table = {
        {crHandCursor, QCursor(Qt::PointingHandCursor)},
        {crDragCursor, QCursor(Qt::ClosedHandCursor)},
    };
    return table;
}

} // namespace

QCursor ScreenCursor(int id)
{
    auto it = cursorTable().find(id);
    return it == cursorTable().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

void SetScreenCursor(int id, const QCursor &cursor) { cursorTable()[id] = cursor; }
