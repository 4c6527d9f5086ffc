#pragma once
// The notes' formatting toolbar on the window: the font-name and font-size boxes (created here)
// and the six skinned buttons, whose clicks the window passes in and whose pictures it shows on
// request. The toolbar shows the formatting at the caret of the active notes field and writes
// the change of each control into that field (the rules are TFormatToolbarRules).
//
// The size box applies a size when an entry is chosen from its list or Enter is pressed on a
// typed entry, never on each key, so "12" can be typed; the focus stays in the box meanwhile.
#include <QObject>
#include <array>
#include <cstdint>
#include <functional>

#include "base/Graphics.h"
#include "notes/FormatToolbarRules.h"

class QComboBox;
class QWidget;
class TMvFontComboBox;
class TNotesPanel;

class TFormatToolbar : public QObject {
public:
    // Creates the two boxes as children of window; panel holds the fields and the active one.
    TFormatToolbar(TNotesPanel &panel, QWidget *window);

    TMvFontComboBox *cmFontName = nullptr;
    QComboBox *cmFontSize = nullptr;
    TFormatToolbarRules Rules;

    // Shows a button's active picture (pressed) or its normal one.
    std::function<void(TFormatButton button, bool pressed)> OnShowPicture;
    // A change was written into the notes.
    std::function<void()> OnModified;
    // The charset and colour of text typed into the digest and the notes.
    std::function<uint8_t()> DefaultCharset;
    std::function<TColor()> DefaultColor;

    // Stores a button's state and shows its picture.
    void SetFormatButtonState(int index, TButtonStatus state);
    // Shows the active field's formatting in the boxes and buttons.
    void SyncFormatToolbar();
    // Writes one control's change into the active field, gives the field the focus and marks
    // the notes changed; with no active field the toolbar shows its empty state again.
    void ApplyFormatToolbar(const TFormatChange &change);

    void boldButtonClick() { ButtonClick(fbBold); }
    void italicButtonClick() { ButtonClick(fbItalic); }
    void underlineButtonClick() { ButtonClick(fbUnderline); }
    void leftButtonClick() { ButtonClick(fbLeft); }
    void centerButtonClick() { ButtonClick(fbCenter); }
    void rightButtonClick() { ButtonClick(fbRight); }
    void cmFontNameChange();
    void cmFontSizeChange();

    // A formatting key (Ctrl+B, Ctrl+U) typed into keyTarget: acts only when that is the digest
    // or the notes, on its selection as it stands.
    void StyleShortCut(QWidget *keyTarget, TFormatButton button);

private:
    void ButtonClick(TFormatButton button);
    void ShowPictures();
    void FillSizes();
    void ShowNoFieldFontName();
    QWidget *ActiveField() const;

    TNotesPanel &Panel;
    bool FShowing = false;                  // the boxes are being set, not chosen
    // The pictures on screen: the skin shows every button at rest.
    std::array<int, FormatButtonCount> FShownPressed{0, 0, 0, 0, 0, 0};
};
