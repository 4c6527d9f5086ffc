// Find and replace in the rich edit: searching the text, replacing one match or all of them,
// and the non-modal find and replace dialogs.
#include "controls/LrRichEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

// Searches a plain copy of the text for the first match that passes the whole word test, and
// returns its position or -1. The single step, both replace methods and the dialogs all reach the
// text through here. An empty search string finds nothing. The selection moves only when
// stSetSelection is given, so a caller can also use this as a mere test.
int TLrCustomRichEdit::FindText(const QString &searchStr, int startPos, int length, TRichSearchTypes options)
{
    if (searchStr.isEmpty())
        return -1;
    const QString text = Text();
    const Qt::CaseSensitivity cs = options & stMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A word ends at anything that is not a letter or digit, or at either end of the text: "cat"
    // passes in "cat_1" but not in "cats".
    auto wholeWordAt = [&](int i) {
        if (!(options & stWholeWord))
            return true;
        const bool before = i == 0 || !text.at(i - 1).isLetterOrNumber();
        const int e = i + int(searchStr.size());
        const bool after = e >= text.size() || !text.at(e).isLetterOrNumber();
        return before && after;
    };
    startPos = std::clamp(startPos, 0, int(text.size()));
    int found = -1;
    // Length plays no part going backward; the search may run to the start of the text. With "abc"
    // in "abcabc" and startPos 3, i starts at 0 and the first match is found.
    if (options & stBackward) {
        // Backward: the last match that ends at or before StartPos.
        int i = startPos - int(searchStr.size());
        // A negative i must not reach lastIndexOf, which would count it from the end of the text.
        while (i >= 0) {
            i = int(text.lastIndexOf(searchStr, i, cs));
            if (i < 0)
                break;
            if (wholeWordAt(i)) {
                found = i;
                break;
            }
            // Step one character, not a whole match, so that an overlapping candidate still gets
            // its whole word test.
            --i;
        }
    } else {
        // The sign of length is dropped, and the sum is made in 64 bits so that a huge length
        // cannot overflow before it is cut to the text's end.
        const int end = std::min<qint64>(int(text.size()), qint64(startPos) + std::abs(qint64(length)));
        int i = startPos;
        while (i <= end - searchStr.size()) {
            i = int(text.indexOf(searchStr, i, cs));
            if (i < 0 || i + searchStr.size() > end)
                break;
            if (wholeWordAt(i)) {
                found = i;
                break;
            }
            ++i;
        }
    }
    if (found >= 0 && (options & stSetSelection))
        SetSelection(found, found + int(searchStr.size()), true);
    return found;
}

// Moves the selection to the next match on one side of the current one, without wrapping round.
// The down argument decides the direction and overrides any stBackward in options.
bool TLrCustomRichEdit::SearchStep(const QString &searchStr, bool down, TRichSearchTypes options, bool report)
{
    options |= stSetSelection;
    const auto sel = GetSelection();
    int startPos, length;
    if (down) {
        // Starting past the selection keeps a repeated search from finding the same match again.
        startPos = std::max(sel.first, sel.second);
        // One more than what is left, which FindText cuts off: with 10 characters and the
        // selection ending at 4, length is 7, and 4 + 7 is limited to 10.
        length = int(Text().size()) - startPos + 1;
        options &= ~stBackward;
    } else {
        options |= stBackward;
        // A match going up has to end at or before this point, so it cannot overlap the selection.
        startPos = std::min(sel.first, sel.second);
        length = startPos + 1;
    }
    const bool found = FindText(searchStr, startPos, length, options) >= 0;
    if (!found && report && OnTextNotFound)
        OnTextNotFound(this, searchStr);
    return found;
}

// Works from the end of the selection down to the end of the text and returns the number of
// replacements. Each round searches on from the selection SetSelText leaves; that must lie past
// the inserted text, or a replacement containing the search string would be found again.
int TLrCustomRichEdit::ReplaceAll(const QString &searchStr, const QString &replaceStr, TRichSearchTypes options)
{
    int count = 0;
    {
        // Both handlers are held back during the loop and called for the whole run afterwards. The
        // inner block must close first, since the code below tests and calls OnChange itself.
        const TSuspendedHandler change(OnChange);
        const TSuspendedHandler selection(OnSelectionChange);
        while (SearchStep(searchStr, true, options, false)) {
            SetSelText(replaceStr);
            ++count;
        }
    }
    if (count > 0) {
        if (OnChange)
            OnChange(this);
        SelectionChange();
    } else if (OnTextNotFound) {
        OnTextNotFound(this, searchStr);
    }
    return count;
}

bool TLrCustomRichEdit::Replace(const QString &searchStr, const QString &replaceStr, TRichSearchTypes options)
{
    // The match the user sees selected (after Find Next) is the one replaced; with no match
    // selected, the next one after the selection is.
    const auto sel = GetSelection();
    const int selStart = std::min(sel.first, sel.second), selLength = std::abs(sel.second - sel.first);
    // Without these two flags the test runs forward from selStart and leaves the selection alone.
    // Its range is exactly the selection, so only a match at selStart can fit, while the whole
    // word test still sees the characters on either side.
    const TRichSearchTypes matchOnly = options & ~(stBackward | stSetSelection);
    const bool selectionIsMatch = selLength > 0 && selLength == int(searchStr.size())
        && FindText(searchStr, selStart, selLength, matchOnly) == selStart;
    // The fallback search goes down whatever the options say, and reports a miss itself.
    if (!selectionIsMatch && !SearchStep(searchStr, true, options, true))
        return false;
    SetSelText(replaceStr);
    return true;
}

// ----- find and replace dialogs ----------------------------------------------------------------

TRichFindDialog::TRichFindDialog(TLrCustomRichEdit *owner, bool replace) : QDialog(owner), FReplace(replace)
{
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setModal(false);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Fi&nd what:"), this), 0, 0);
    FindEdit = new QLineEdit(this);
    grid->addWidget(FindEdit, 0, 1);
    int row = 1;
    // ReplaceEdit is assigned only here; ReplaceText and SetReplaceText test it for null, so it
    // has to start out null in a find dialog.
    if (replace) {
        grid->addWidget(new QLabel(QStringLiteral("Re&place with:"), this), 1, 0);
        ReplaceEdit = new QLineEdit(this);
        grid->addWidget(ReplaceEdit, 1, 1);
        row = 2;
    }
    WholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    MatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    grid->addWidget(WholeWord, row, 0, 1, 2);
    grid->addWidget(MatchCase, row + 1, 0, 1, 2);
    // Radio buttons with the same parent exclude each other, so Up needs no member: Down unchecked
    // means up.
    auto *up = new QRadioButton(QStringLiteral("&Up"), this);
    DirectionDown = new QRadioButton(QStringLiteral("&Down"), this);
    DirectionDown->setChecked(true);
    grid->addWidget(up, row + 2, 0);
    grid->addWidget(DirectionDown, row + 2, 1);
    auto *findNext = new QPushButton(QStringLiteral("&Find Next"), this);
    findNext->setDefault(true);
    grid->addWidget(findNext, 0, 2);
    connect(findNext, &QPushButton::clicked, this, [this, owner] { owner->DialogSearchStep(this, true, true); });
    if (replace) {
        auto *one = new QPushButton(QStringLiteral("&Replace"), this);
        auto *all = new QPushButton(QStringLiteral("Replace &All"), this);
        grid->addWidget(one, 1, 2);
        grid->addWidget(all, 2, 2);
        connect(one, &QPushButton::clicked, this, [this, owner] { owner->Replace(FindText(), ReplaceText(), Options()); });
        connect(all, &QPushButton::clicked, this, [this, owner] { owner->ReplaceAll(FindText(), ReplaceText(), Options()); });
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    grid->addWidget(cancel, replace ? 3 : 1, 2);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected to finished rather than to the Cancel button, so that closing the window by other
    // means is reported too.
    connect(this, &QDialog::finished, this, [this, owner] { owner->CloseFindDialog(this); });
}

QString TRichFindDialog::FindText() const { return FindEdit->text(); }
void TRichFindDialog::SetFindText(const QString &text) { FindEdit->setText(text); }
QString TRichFindDialog::ReplaceText() const { return ReplaceEdit ? ReplaceEdit->text() : QString(); }
void TRichFindDialog::SetReplaceText(const QString &text)
{
    if (ReplaceEdit)
        ReplaceEdit->setText(text);
}
bool TRichFindDialog::Down() const { return DirectionDown->isChecked(); }

// Direction is not included here; DialogSearchStep passes Down() separately.
TRichSearchTypes TRichFindDialog::Options() const
{
    TRichSearchTypes options = 0;
    if (MatchCase->isChecked())
        options |= stMatchCase;
    if (WholeWord->isChecked())
        options |= stWholeWord;
    return options;
}

// The dialog is created once and then reused, keeping its text and settings. A new one takes over
// the text of the replace dialog, if there is one; a non-empty searchStr then overrides that.
TRichFindDialog *TLrCustomRichEdit::FindDialog(const QString &searchStr)
{
    if (!FFindDialog) {
        FFindDialog = new TRichFindDialog(this, false);
        if (FReplaceDialog)
            FFindDialog->SetFindText(FReplaceDialog->FindText());
    }
    if (!searchStr.isEmpty())
        FFindDialog->SetFindText(searchStr);
    FFindDialog->show();
    return FFindDialog;
}

TRichFindDialog *TLrCustomRichEdit::ReplaceDialog(const QString &searchStr, const QString &replaceStr)
{
    if (!FReplaceDialog) {
        FReplaceDialog = new TRichFindDialog(this, true);
        if (FFindDialog)
            FReplaceDialog->SetFindText(FFindDialog->FindText());
    }
    if (!searchStr.isEmpty())
        FReplaceDialog->SetFindText(searchStr);
    if (!replaceStr.isEmpty())
        FReplaceDialog->SetReplaceText(replaceStr);
    FReplaceDialog->show();
    return FReplaceDialog;
}

bool TLrCustomRichEdit::GetCanFindNext() const
{
    // The text is tested again because the user may have emptied the field since the last search.
    return FLastFindDialog && !FLastFindDialog->FindText().isEmpty();
}

bool TLrCustomRichEdit::FindNext()
{
    if (!GetCanFindNext())
        return false;
    // Uses the text, direction and options the dialog holds now, even if it is hidden, and leaves
    // its position alone.
    return DialogSearchStep(FLastFindDialog, false, true);
}

bool TLrCustomRichEdit::DialogSearchStep(TRichFindDialog *dialog, bool moveDialog, bool report)
{
    const QString text = dialog->FindText();
    // Reporting is off here because a miss is reported below, through TextNotFound; otherwise the
    // handler would be called twice.
    const bool found = SearchStep(text, dialog->Down(), dialog->Options(), false);
    // Remembered even when nothing was found, so FindNext can try again; an empty search leaves
    // the earlier dialog in place.
    if (!text.isEmpty())
        FLastFindDialog = dialog;
    if (found && moveDialog && dialog->isVisible()) {
        // Move the dialog off the match: below it when there is room, else above it.
        const QRect match = cursorRect().translated(viewport()->mapToGlobal(QPoint(0, 0)));
        const QRect screen = window()->screen() ? window()->screen()->availableGeometry() : QRect();
        QRect frame = dialog->frameGeometry();
        if (frame.intersects(match.adjusted(0, 0, 0, 20))) {
            // With the match at 500, a frame 200 high and the screen's bottom at 1079, 740 fits
            // and the dialog's top goes to 540. At 900 the sum is 1140, so its bottom goes to 899
            // instead.
            if (match.top() + 40 + frame.height() <= screen.bottom())
                frame.moveTop(match.top() + 40);
            else
                frame.moveBottom(match.top() - 1);
            dialog->move(frame.topLeft());
        }
    }
    if (!found && report)
        TextNotFound(dialog);
    return found;
}

void TLrCustomRichEdit::TextNotFound(TRichFindDialog *dialog)
{
    if (OnTextNotFound)
        OnTextNotFound(this, dialog->FindText());
}

// Only passes the event on. FLastFindDialog is kept, so FindNext still works after the dialog is
// closed.
void TLrCustomRichEdit::CloseFindDialog(TRichFindDialog *dialog)
{
    if (OnCloseFindDialog)
        OnCloseFindDialog(this, dialog);
}
