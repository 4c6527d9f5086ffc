#pragma once
// The main window's fourteen global hot keys in their two sets, and the steps that give a set its
// modifiers and turn it on or off. The window assigns each key's OnHotKey handler.
#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

class TGlobalHotKey;

// The modifier code of a set as stored in the settings: "0", "1" or "2", the choices the shortcut
// dialog writes. Anything else (a hand-edited or damaged settings file) is the default set, 0.
int32_t StoredHotKeySetCode(const std::string &stored);

// A set of hot keys that share one modifier code and one on/off setting.
class THotKeySet {
public:
    explicit THotKeySet(std::vector<TGlobalHotKey *> keys) : FKeys(std::move(keys)) {}
    const std::vector<TGlobalHotKey *> &Keys() const { return FKeys; }
    // Code 0 Ctrl+Alt, 1 Ctrl+Shift, 2 Ctrl+Alt+Shift; any other code is taken as 0, so that the
    // keys never go without a modifier. Store only: registered keys keep their old combination
    // until registered again.
    void ApplyCode(int32_t code);
    // Registers (or unregisters) every key; a key without a modifier is never registered.
    void SetEnabled(bool enabled);
    // Unregisters every key, applies the code, and registers them again when the set is on.
    void Reapply(int32_t code, bool enabled);

private:
    std::vector<TGlobalHotKey *> FKeys;
};

class TKIVHotKeys : public QObject {
    Q_OBJECT
public:
    explicit TKIVHotKeys(QObject *parent = nullptr);

    // The main set (Enter, Insert, P, Backspace and the arrows).
    TGlobalHotKey *HKEnter, *HKRec, *HKPause, *HKStop, *HKShow, *HKPreRew, *HKTransRew, *HKTransFwd;
    // The extended set (keypad digits).
    TGlobalHotKey *HKRewind, *HKForward, *HKVolUp, *HKVolDown, *HKFast, *HKSlow;

    THotKeySet &MainSet() { return FMainSet; }
    THotKeySet &ExtendedSet() { return FExtendedSet; }
    // Every key off (the Exit command).
    void UnRegisterAll();

private:
    THotKeySet FMainSet;
    THotKeySet FExtendedSet;
};

// True when the key holds exactly Ctrl+Alt with the desktop: then the desktop takes that
// combination and the window's own key rows for it stay quiet.
bool HoldsExactlyCtrlAlt(const TGlobalHotKey &key);
