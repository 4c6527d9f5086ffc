#pragma once
// One system-wide hot key: a virtual-key code with Ctrl, Alt and Shift, registered with the
// desktop while it is enabled. `OnHotKey` runs on the GUI thread for every press of the
// combination, also while another program has the focus.
#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>

class GlobalHotKeys;

class TGlobalHotKey : public QObject {
    Q_OBJECT
public:
    // Short-cut word flags: the key in the low byte, the modifiers as high flags.
    static constexpr uint16_t scShift = 0x2000;
    static constexpr uint16_t scCtrl = 0x4000;
    static constexpr uint16_t scAlt = 0x8000;

    explicit TGlobalHotKey(QObject *parent = nullptr);
    ~TGlobalHotKey() override;

    bool Enabled() const { return FEnabled; }
    int32_t KeyID() const { return FKeyID; }
    int32_t Key() const { return FKey; }
    bool Ctrl() const { return FCtrl; }
    bool Alt() const { return FAlt; }
    bool Shift() const { return FShift; }
    bool Registered() const { return FRegistered; }
    // The short-cut word of the key and its modifiers as they are now.
    uint16_t HotKey() const;

    // Registers when true, unregisters when false.
    void SetEnabled(bool value);
    void SetKeyID(int32_t value) { FKeyID = value; }
    // Store only: a change takes effect at the next registration.
    void SetKey(int32_t value) { FKey = value; }
    void SetCtrl(bool value) { FCtrl = value; }
    void SetAlt(bool value) { FAlt = value; }
    void SetShift(bool value) { FShift = value; }
    // Takes key and modifiers from a short-cut word; a different word is registered again at once
    // while the key is enabled.
    void SetHotKey(uint16_t word);

    // Registers the key when it is enabled; called once the key's properties are set.
    void Loaded();
    // Registration with the desktop; a refused combination leaves Registered() false and is not
    // reported otherwise.
    void RegisterKey();
    void UnRegisterKey();

    std::function<void(TGlobalHotKey &)> OnHotKey;

private:
    bool FEnabled = true;
    int32_t FKeyID = 0;
    int32_t FKey = 0;
    bool FShift = false, FAlt = false, FCtrl = false;
    bool FRegistered = false;
    uint16_t FKeptWord = 0;
    int FGrabId = 0;
    std::shared_ptr<GlobalHotKeys> FBackend;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
