#pragma once
// "Available Keyboard Shortcuts": every shortcut of the main window, mode by mode, and where the
// user chooses the modifiers and the on/off state of the two sets of global hot keys. While it is
// shown, Enter and Esc close it from anywhere on the desktop.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QWidget;
class TGlobalHotKey;
class THotKeySet;

// What the dialog reads and changes of the main window.
struct TAKSBindings {
    int32_t &FOFFShortcuts;
    int32_t &FOFFShortcutsEx;
    bool &FOFFShortcutsEnabled;
    bool &FOFFShortcutsExEnabled;
    THotKeySet &MainSet;
    THotKeySet &ExtendedSet;
    std::function<bool(const std::string &name, const std::string &value)> WriteSetting;
    std::function<void()> OpenHelp;
};

// One line of a sheet: a key and what it does.
struct TShortcutRow {
    const char *key;
    const char *action;
};

class TAKSForm : public QDialog {
    Q_OBJECT
public:
    explicit TAKSForm(TAKSBindings bindings, QWidget *parent = nullptr);

    // The rows a sheet lists (0 "Stop Mode" ... 4 "Off-Focus Extended"); the mode rows first, then
    // the rows every mode shares.
    static std::vector<TShortcutRow> SheetRows(int sheet);
    // The sheet the dialog opens on: playing and recording have their own.
    void SelectSheetFor(bool playing, bool recording);

    void FormShow();
    void FormClose();
    void Button1Click();
    void ShiftStateCBChange();
    void ShiftStateExCBChange();
    void InactiveShortcutsCBClick();
    void InactiveShCutsExCBClick();
    void GlobalHotKey1HotKey();

    QTabWidget *ShortcutPage = nullptr;
    QWidget *tStop = nullptr, *tPlay = nullptr, *tRecord = nullptr, *tInactive = nullptr, *tInactiveEx = nullptr;
    QComboBox *ShiftStateCB = nullptr, *ShiftStateExCB = nullptr;
    QCheckBox *InactiveShortcutsCB = nullptr, *InactiveShCutsExCB = nullptr;
    QPushButton *Button1 = nullptr;
    TGlobalHotKey *GlobalHotKey1 = nullptr, *GlobalHotKey2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QWidget *MakeModeSheet(int sheet);
    QWidget *MakeOffFocusSheet(int sheet, QComboBox *&combo, QCheckBox *&check, const char *checkCaption);

    TAKSBindings FBindings;
};
