// The rich edit's undo: the undo limit, the names of the undo and redo steps, and one level
// kept when the limit is one.
#include "controls/LrRichEdit.h"

#include <QTextCursor>
#include <QTextDocument>

bool TLrCustomRichEdit::GetCanRedo() const { return document()->isRedoAvailable(); }

void TLrCustomRichEdit::ClearUndo()
{
    document()->clearUndoRedoStacks();
    FUndoNames.clear();
}

TUndoName TLrCustomRichEdit::GetUndoName() const
{
    if (!document()->isUndoAvailable())
        return unUnknown;
    const auto it = FUndoNames.find(document()->availableUndoSteps());
    return it == FUndoNames.end() ? unUnknown : it->second;
}

TUndoName TLrCustomRichEdit::GetRedoName() const
{
    if (!document()->isRedoAvailable())
        return unUnknown;
    // The step redo brings back is the first one made after those undo would take back.
    const auto it = FUndoNames.upper_bound(document()->availableUndoSteps());
    return it == FUndoNames.end() ? unUnknown : it->second;
}

void TLrCustomRichEdit::KeepOneUndoLevel()
{
    // Qt keeps any number of undo steps. With a limit of one, only the newest step stays: it is
    // moved to the redo stack while the older ones are dropped, and comes back.
    if (FUndoLimit != 1 || FTrimmingUndo || document()->availableUndoSteps() <= 1)
        return;
    FTrimmingUndo = true;
    document()->undo();
    document()->clearUndoRedoStacks(QTextDocument::UndoStack);
    QTextCursor at = textCursor();
    document()->redo(&at);
    setTextCursor(at);
    const TUndoName newest = FUndoNames.empty() ? unUnknown : FUndoNames.rbegin()->second;
    FUndoNames = {{document()->availableUndoSteps(), newest}};
    FTrimmingUndo = false;
}

void TLrCustomRichEdit::SetUndoLimit(int value)
{
    if (value == FUndoLimit)
        return;
    FUndoLimit = value;
    // Qt keeps any depth of undo; a limit of 0 turns undo off.
    document()->setUndoRedoEnabled(value > 0);
}
