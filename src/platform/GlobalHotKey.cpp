/*
 * Turns a key and its modifier flags into a grab on the shared hot-key backend and passes presses
 * on to OnHotKey. Setters for single fields only store; SetHotKey, SetEnabled and Loaded lead to
 * registration, which packs the fields into one word, for example 0x6041 for Ctrl+Shift+A.
 */
#include "platform/GlobalHotKey.h"

#include "platform/GlobalHotKeys.h"
#include "platform/HotKeyCodes.h"

TGlobalHotKey::TGlobalHotKey(QObject *parent) : QObject(parent) {}

// The flag is cleared first, so a press still queued in the backend finds it false or gone and
// never touches this object.
TGlobalHotKey::~TGlobalHotKey()
{
    *FAlive = false;
    UnRegisterKey();
}

uint16_t TGlobalHotKey::HotKey() const
{
    uint16_t word = uint16_t(FKey & 0xFF);
    if (FShift)
        word |= scShift;
    if (FCtrl)
        word |= scCtrl;
    if (FAlt)
        word |= scAlt;
    return word;
}

void TGlobalHotKey::SetEnabled(bool value)
{
    FEnabled = value;
    if (value)
        RegisterKey();
    else
        UnRegisterKey();
}

void TGlobalHotKey::SetHotKey(uint16_t word)
{
    if (word == FKeptWord)
        return;
    FKeptWord = word;
    FKey = word & 0xFF;
    FShift = word & scShift;
    FCtrl = word & scCtrl;
    FAlt = word & scAlt;
    if (FEnabled) {
        UnRegisterKey();
        RegisterKey();
    }
}

void TGlobalHotKey::Loaded()
{
    if (FEnabled)
        RegisterKey();
}

void TGlobalHotKey::RegisterKey()
{
    if (FRegistered)
        return;
    FKeptWord = HotKey();
    unsigned modifiers = 0;
    if (FKeptWord & scShift)
        modifiers |= hkShift;
    if (FKeptWord & scCtrl)
        modifiers |= hkControl;
    if (FKeptWord & scAlt)
        modifiers |= hkAlt;
    // The backend is kept while the grab lasts, so the id is released where it was issued even if
    // another backend is installed meanwhile.
    FBackend = GlobalHotKeys::Current();
    std::weak_ptr<bool> alive = FAlive;
    FGrabId = FBackend->Register(HotKeyCodes::KeySymForVirtualKey(FKeptWord & 0xFF), modifiers, [this, alive] {
        const auto living = alive.lock();
        if (living && *living && OnHotKey)
            OnHotKey(*this);
    });
    FRegistered = FGrabId != 0;
    if (!FRegistered)
        FBackend.reset();
}

void TGlobalHotKey::UnRegisterKey()
{
    if (!FRegistered)
        return;
    FBackend->Unregister(FGrabId);
    FBackend.reset();
    FGrabId = 0;
    FRegistered = false;
}
