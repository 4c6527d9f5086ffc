/*
 * Shows the keyboard shortcuts of each mode on tabbed pages and lets the user set the modifiers
 * and the on/off state of two sets of off-focus hot keys. Static row tables feed SheetRows, the
 * two page builders turn the rows into label grids, and the constructor joins pages, signals and
 * the dialog's own two hot keys. Showing the dialog loads the bound settings into the controls and
 * enables those two keys; hiding it disables them. A user's change goes at once to the bound
 * variable, the hot key set and the stored setting, so closing has nothing left to apply.
 */
#include "app/AKSUnit.h"

#include "app/HotKeySets.h"
#include "platform/GlobalHotKey.h"
#include "platform/HotKeyCodes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These tables are label text only: changing a row alters what a sheet shows and binds no key.
const TShortcutRow kStopRows[] = {
    {"Alt+Enter", "PLAY"},
    {"Alt+Insert", "RECORD"},
    {"Alt+M", "SECTIONS"},
    {"Ctr+Alt+Insert", "INSERT RECORDING"},
    {"Alt+S", "SETTINGS"},
    {"Alt+Del", "DELETE SECTION"},
    {"Alt+PageUp", "NEXT SECTION"},
    {"Alt+PageDown", "PREVIOUS SECTION"},
    {"Alt+RightArrow", "FORWARD"},
    {"Alt+LeftArrow", "REWIND"},
    {"Ctrl+RightArrow", "ETP FORWARD"},
    {"Ctrl+LeftArrow", "ETP REWIND"},
    {"Ctrl+Alt+RightArrow", "TRANS. FORWARD"},
    {"Ctrl+Alt+LeftArrow", "TRANS. REWIND"},
    {"Alt+T", "TRANS. MODE"},
};
const TShortcutRow kPlayRows[] = {
    {"Alt+Enter", "PLAY/PAUSE"},
    {"Alt+Backspace", "STOP"},
    {"Alt+E", "SHOW ETP"},
    {"Ctr+Alt+Insert", "INSERT RECORDING"},
    {"Alt+RightArrow", "FORWARD"},
    {"Alt+LeftArrow", "REWIND"},
    {"Alt+PageUp", "FAST PLAY"},
    {"Alt+PageDown", "SLOW PLAY"},
    {"Ctrl+RightArrow", "ETP FORWARD"},
    {"Ctrl+LeftArrow", "ETP REWIND"},
    {"Ctrl+Alt+RightArrow", "TRANS. FORWARD"},
    {"Ctrl+Alt+LeftArrow", "TRANS. REWIND"},
    {"Alt+T", "TRANS. MODE"},
};
const TShortcutRow kRecordRows[] = {
    {"Alt+Insert", "RECORD/PAUSE"},
    {"Alt+Backspace", "STOP"},
};
const TShortcutRow kOffFocusRows[] = {
    {"Enter:", "PLAY/PAUSE"},        {"Insert:", "RECORD/PAUSE"},   {"BackSpace:", "STOP"},
    {"P:", "PAUSE"},                 {"Up Arrow:", "SHOW/HIDE"},    {"Down Arrow:", "INSTANT REWIND"},
    {"Left Arrow:", "TRANS. REWIND"}, {"Right Arrow:", "TRANS. FORWARD"},
};
const TShortcutRow kOffFocusExRows[] = {
    {"Num 4:", "REWIND"},      {"Num 6:", "FORWARD"},     {"Num 8:", "VOLUME UP"},
    {"Num 2:", "VOLUME DOWN"}, {"Num 9:", "PLAY FASTER"}, {"Num 3:", "PLAY SLOWER"},
};
// How many rows belong to each mode itself: 15, 13 and 2. MakeModeSheet colours by this limit, so
// the order here must match sheet numbers 0 to 2.
constexpr int kModeRows[] = {std::size(kStopRows), std::size(kPlayRows), std::size(kRecordRows)};

const char *const kConflictNote[] = {"Some special keys combinations may not be available on your computer",
                                     "due to conflicts with other applications or operating system shortcuts."};

QLabel *ColouredLabel(const char *text, const char *colour, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(colour)));
    return label;
}

// The item's index is the code kept in the settings: 0 is Ctrl+Alt, 1 Ctrl+Shift, 2
// Ctrl+Alt+Shift. Reordering the items would change the meaning of values already saved.
QComboBox *ShiftStateCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->addItems({QStringLiteral("Ctrl+Alt"), QStringLiteral("Ctrl+Shift"), QStringLiteral("Ctrl+Alt+Shift")});
    return combo;
}

// The key comes back disabled, so building the dialog claims nothing from the desktop; FormShow
// and FormClose do the switching.
TGlobalHotKey *DialogKey(QObject *parent, const char *name, int virtualKey)
{
    auto *key = new TGlobalHotKey(parent);
    key->setObjectName(QString::fromLatin1(name));
    key->SetEnabled(false);
    key->SetKey(virtualKey);
    key->SetKeyID(0);
    return key;
}

} // namespace

// Sheets 0 to 2 leave the switch and get the shared rows appended, while 3 and 4 return early with
// their own rows only. Sheet 2 thus gives 2 + 8 = 10 rows, and an unknown number gives an empty
// list.
std::vector<TShortcutRow> TAKSForm::SheetRows(int sheet)
{
    std::vector<TShortcutRow> rows;
    switch (sheet) {
    case 0: rows.assign(std::begin(kStopRows), std::end(kStopRows)); break;
    case 1: rows.assign(std::begin(kPlayRows), std::end(kPlayRows)); break;
    case 2: rows.assign(std::begin(kRecordRows), std::end(kRecordRows)); break;
    case 3: return {std::begin(kOffFocusRows), std::end(kOffFocusRows)};
    case 4: return {std::begin(kOffFocusExRows), std::end(kOffFocusExRows)};
    default: return rows;
    }
    // Built on each call because one row depends on the sheet: F1 is listed for help only on sheet
    // 0.
    const TShortcutRow common[] = {
        {"F12", "THIS WINDOW"},
        {"Alt+X", "EXIT PROGRAM"},
        {"Alt+UpArrow", "INCREASE VOLUME"},
        {"Alt+DownArrow", "DECREASE VOLUME"},
        {"Alt+V", "VOLUME CONTROLS"},
        {"Esc", "OFF"},
        {sheet == 0 ? "F1, F11" : "F11", "HELP"},
        {"Alt+H", "HELP"},
    };
    rows.insert(rows.end(), std::begin(common), std::end(common));
    return rows;
}

TAKSForm::TAKSForm(TAKSBindings bindings, QWidget *parent)
    : QDialog(parent, Qt::Tool), FBindings(std::move(bindings))
{
    setWindowTitle(QStringLiteral("Available Keyboard Shortcuts"));
    auto *layout = new QVBoxLayout(this);
    ShortcutPage = new QTabWidget(this);
    layout->addWidget(ShortcutPage);
    tStop = MakeModeSheet(0);
    tPlay = MakeModeSheet(1);
    tRecord = MakeModeSheet(2);
    // The builder also sets the combo and check box members through its reference parameters, so
    // both off-focus pages must exist before the signals below are connected.
    tInactive = MakeOffFocusSheet(3, ShiftStateCB, InactiveShortcutsCB, "Enable Off-Focus Mode Shortcuts");
    tInactiveEx = MakeOffFocusSheet(4, ShiftStateExCB, InactiveShCutsExCB, "Enable Off-Focus Mode Extended Shortcuts");
    ShortcutPage->addTab(tStop, QStringLiteral("Stop Mode"));
    ShortcutPage->addTab(tPlay, QStringLiteral("Playing Mode"));
    ShortcutPage->addTab(tRecord, QStringLiteral("Recording Mode"));
    ShortcutPage->addTab(tInactive, QStringLiteral("Off-Focus Mode"));
    ShortcutPage->addTab(tInactiveEx, QStringLiteral("Off-Focus Extended"));

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    connect(Button1, &QPushButton::clicked, this, &TAKSForm::Button1Click);
    // QComboBox emits activated only when the user picks an item, so filling the combo from code
    // does not write settings back.
    connect(ShiftStateCB, &QComboBox::activated, this, &TAKSForm::ShiftStateCBChange);
    connect(ShiftStateExCB, &QComboBox::activated, this, &TAKSForm::ShiftStateExCBChange);
    // Clicked also covers a toggle from the keyboard, not only a mouse release.
    connect(InactiveShortcutsCB, &QCheckBox::clicked, this, &TAKSForm::InactiveShortcutsCBClick);
    connect(InactiveShCutsExCB, &QCheckBox::clicked, this, &TAKSForm::InactiveShCutsExCBClick);

    // Registered only while the dialog is shown.
    GlobalHotKey1 = DialogKey(this, "GlobalHotKey1", HotKeyCodes::VK_RETURN);
    GlobalHotKey2 = DialogKey(this, "GlobalHotKey2", HotKeyCodes::VK_ESCAPE);
    GlobalHotKey1->OnHotKey = [this](TGlobalHotKey &) { GlobalHotKey1HotKey(); };
    GlobalHotKey2->OnHotKey = [this](TGlobalHotKey &) { GlobalHotKey1HotKey(); };
}

// The page is created without a parent; addTab in the constructor hands it to the tab widget.
// Sheet must be 0 to 2, the range of kModeRows.
QWidget *TAKSForm::MakeModeSheet(int sheet)
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    const auto rows = SheetRows(sheet);
    for (int i = 0; i < int(rows.size()); ++i) {
        // SheetRows puts the mode's own rows first, so the index alone tells the groups apart. On
        // sheet 2, rows 0 and 1 are navy and blue, rows 2 to 9 purple and fuchsia.
        const bool common = i >= kModeRows[sheet];
        grid->addWidget(ColouredLabel(rows[i].key, common ? "purple" : "navy", page), i, 0);
        grid->addWidget(ColouredLabel(rows[i].action, common ? "fuchsia" : "blue", page), i, 1);
    }
    return page;
}

// Lays the page out with a running row number that moves on only after the last widget of a row.
// Sheet 3 has the combo in row 0, shortcuts in 1 to 8, notes in 9 and 10 and the check box in 11.
QWidget *TAKSForm::MakeOffFocusSheet(int sheet, QComboBox *&combo, QCheckBox *&check, const char *checkCaption)
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    int row = 0;
    grid->addWidget(ColouredLabel("Shift State:", "navy", page), row, 0);
    combo = ShiftStateCombo(page);
    grid->addWidget(combo, row, 1);
    grid->addWidget(ColouredLabel("+", "navy", page), row++, 2);
    for (const TShortcutRow &r : SheetRows(sheet)) {
        grid->addWidget(ColouredLabel(r.key, "navy", page), row, 0);
        grid->addWidget(ColouredLabel(r.action, "blue", page), row++, 1);
    }
    // The row is not advanced here, so the first note text lands beside this label: the Num Lock
    // line on sheet 4, the conflict note on sheet 3.
    grid->addWidget(ColouredLabel("Note:", "red", page), row, 0);
    if (sheet == 4)
        grid->addWidget(
            ColouredLabel("Numeric Keyboard Shortcuts will be available only if Num Lock Key is active.", "black", page),
            row++, 1, 1, 2);
    for (const char *line : kConflictNote)
        grid->addWidget(ColouredLabel(line, "black", page), row++, 1, 1, 2);
    check = new QCheckBox(QString::fromLatin1(checkCaption), page);
    grid->addWidget(check, row, 0, 1, 3);
    return page;
}

// Recording is tested last and therefore wins when both flags are set; with neither, the stop
// sheet is chosen.
void TAKSForm::SelectSheetFor(bool playing, bool recording)
{
    QWidget *sheet = tStop;
    if (playing)
        sheet = tPlay;
    if (recording)
        sheet = tRecord;
    ShortcutPage->setCurrentWidget(sheet);
}

// Qt also sends show and hide events when the window system restores or minimizes the window, so
// FormShow and FormClose can run several times and must stay repeatable.
void TAKSForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TAKSForm::hideEvent(QHideEvent *event)
{
    FormClose();
    QDialog::hideEvent(event);
}

// Reloads the controls from the bound variables each time, so changes made elsewhere while the
// dialog was hidden appear.
void TAKSForm::FormShow()
{
    GlobalHotKey1->SetEnabled(true);
    GlobalHotKey2->SetEnabled(true);
    // The combos stay silent until this method returns, whatever signal a later connection may
    // use.
    const QSignalBlocker blockMain(ShiftStateCB), blockEx(ShiftStateExCB);
    InactiveShortcutsCB->setChecked(FBindings.FOFFShortcutsEnabled);
    // A negative code is corrected in the bound variable itself: -1 becomes 0, which selects
    // Ctrl+Alt. The stored setting is not rewritten here.
    if (FBindings.FOFFShortcuts < 0)
        FBindings.FOFFShortcuts = 0;
    // A code above the three items selects none.
    ShiftStateCB->setCurrentIndex(FBindings.FOFFShortcuts < ShiftStateCB->count() ? FBindings.FOFFShortcuts : -1);
    InactiveShCutsExCB->setChecked(FBindings.FOFFShortcutsExEnabled);
    if (FBindings.FOFFShortcutsEx < 0)
        FBindings.FOFFShortcutsEx = 0;
    // Same rule as for the main set: with three items, code 2 selects the last one and code 3
    // gives index -1, while the variable keeps its 3.
    ShiftStateExCB->setCurrentIndex(FBindings.FOFFShortcutsEx < ShiftStateExCB->count() ? FBindings.FOFFShortcutsEx
                                                                                         : -1);
}

void TAKSForm::FormClose()
{
    GlobalHotKey1->SetEnabled(false);
    GlobalHotKey2->SetEnabled(false);
}

void TAKSForm::Button1Click() { close(); }

// Serves both dialog keys and runs inside the key's own callback: closing hides the dialog, so
// hideEvent disables both keys before this call returns.
void TAKSForm::GlobalHotKey1HotKey() { close(); }

// The variable is updated first because both the stored text and Reapply take their value from it.
// Reapply also gets the on/off flag, so the set learns both parts of its state together.
void TAKSForm::ShiftStateCBChange()
{
    FBindings.FOFFShortcuts = ShiftStateCB->currentIndex();
    FBindings.WriteSetting("OFFShortcuts", std::to_string(FBindings.FOFFShortcuts));
    FBindings.MainSet.Reapply(FBindings.FOFFShortcuts, FBindings.FOFFShortcutsEnabled);
}

void TAKSForm::ShiftStateExCBChange()
{
    FBindings.FOFFShortcutsEx = ShiftStateExCB->currentIndex();
    FBindings.WriteSetting("OFFShortcutsEx", std::to_string(FBindings.FOFFShortcutsEx));
    FBindings.ExtendedSet.Reapply(FBindings.FOFFShortcutsEx, FBindings.FOFFShortcutsExEnabled);
}

// Only the on/off state changes here, so the set is switched without passing the modifiers again.
// The setting is stored as the text ON or OFF, unlike the numeric modifier code.
void TAKSForm::InactiveShortcutsCBClick()
{
    FBindings.FOFFShortcutsEnabled = InactiveShortcutsCB->isChecked();
    FBindings.MainSet.SetEnabled(FBindings.FOFFShortcutsEnabled);
    FBindings.WriteSetting("OFFShortcutsEnabled", FBindings.FOFFShortcutsEnabled ? "ON" : "OFF");
}

void TAKSForm::InactiveShCutsExCBClick()
{
    FBindings.FOFFShortcutsExEnabled = InactiveShCutsExCB->isChecked();
    FBindings.ExtendedSet.SetEnabled(FBindings.FOFFShortcutsExEnabled);
    FBindings.WriteSetting("OFFShortcutsExEnabled", FBindings.FOFFShortcutsExEnabled ? "ON" : "OFF");
}

// Acts on release and skips auto-repeat, so holding F1 opens help once. Alt must still be down
// when H is released; other modifiers may be held too, as only the Alt bit is tested.
void TAKSForm::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;
    const int key = event->key();
    if (key == Qt::Key_F1 || key == Qt::Key_F11 || (key == Qt::Key_H && (event->modifiers() & Qt::AltModifier))) {
        if (FBindings.OpenHelp)
            FBindings.OpenHelp();
    } else if (key == Qt::Key_Escape) {
        close();
    }
}
