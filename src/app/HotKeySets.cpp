/*
 * Builds the two sets of global hot keys and turns a modifier code into their Ctrl, Alt and Shift
 * flags. Keys start switched off; SetEnabled skips those without a modifier, so ApplyCode has to
 * come before it.
 */
#include "app/HotKeySets.h"

#include "base/SysUtils.h"
#include "platform/GlobalHotKey.h"
#include "platform/HotKeyCodes.h"

using namespace HotKeyCodes;

int32_t StoredHotKeySetCode(const std::string &stored)
{
    // Text that is not a number becomes 0, and so does a number without modifiers of its own, such
    // as 7.
    const int code = StrToIntDef(stored, 0);
    return ModifiersForCode(code) ? code : 0;
}

void THotKeySet::ApplyCode(int32_t code)
{
    auto modifiers = ModifiersForCode(code);
    // The result is dereferenced below, so ModifiersForCode must know code 0.
    if (!modifiers)
        modifiers = ModifiersForCode(0);
    for (TGlobalHotKey *key : FKeys) {
        key->SetCtrl(modifiers->ctrl);
        key->SetAlt(modifiers->alt);
        key->SetShift(modifiers->shift);
    }
}

void THotKeySet::SetEnabled(bool enabled)
{
    for (TGlobalHotKey *key : FKeys) {
        // A set's key without a modifier would take that key from every program on the desktop.
        const bool modified = key->Ctrl() || key->Alt() || key->Shift();
        key->SetEnabled(enabled && modified);
    }
}

void THotKeySet::Reapply(int32_t code, bool enabled)
{
    // The old combination is given up before the flags change, and SetEnabled then tests the new
    // ones.
    SetEnabled(false);
    ApplyCode(code);
    if (enabled)
        SetEnabled(true);
}

namespace {
TGlobalHotKey *MakeKey(QObject *parent, const char *name, int virtualKey, int id)
{
    auto *key = new TGlobalHotKey(parent);
    key->setObjectName(QString::fromLatin1(name));
    key->SetEnabled(false);
    key->SetKey(virtualKey);
    key->SetKeyID(id);
    return key;
}
} // namespace

// Members are initialised in the order of their declaration, so the key pointers must stay
// declared ahead of the sets that copy them. The keys are children of this object, which deletes
// them; the sets own nothing.
TKIVHotKeys::TKIVHotKeys(QObject *parent)
    : QObject(parent), HKEnter(MakeKey(this, "HKEnter", VK_RETURN, 0)), HKRec(MakeKey(this, "HKRec", VK_INSERT, 1)),
      HKPause(MakeKey(this, "HKPause", 'P', 2)), HKStop(MakeKey(this, "HKStop", VK_BACK, 3)),
      HKShow(MakeKey(this, "HKShow", VK_UP, 4)), HKPreRew(MakeKey(this, "HKPreRew", VK_DOWN, 5)),
      HKTransRew(MakeKey(this, "HKTransRew", VK_LEFT, 5)), HKTransFwd(MakeKey(this, "HKTransFwd", VK_RIGHT, 5)),
      HKRewind(MakeKey(this, "HKRewind", VK_NUMPAD0 + 4, 6)), HKForward(MakeKey(this, "HKForward", VK_NUMPAD0 + 6, 7)),
      HKVolUp(MakeKey(this, "HKVolUp", VK_NUMPAD0 + 8, 8)), HKVolDown(MakeKey(this, "HKVolDown", VK_NUMPAD0 + 2, 9)),
      HKFast(MakeKey(this, "HKFast", VK_NUMPAD0 + 9, 10)), HKSlow(MakeKey(this, "HKSlow", VK_NUMPAD0 + 3, 11)),
      FMainSet({HKEnter, HKRec, HKPause, HKStop, HKShow, HKPreRew, HKTransRew, HKTransFwd}),
      FExtendedSet({HKRewind, HKForward, HKVolUp, HKVolDown, HKFast, HKSlow})
{
}

void TKIVHotKeys::UnRegisterAll()
{
    FMainSet.SetEnabled(false);
    FExtendedSet.SetEnabled(false);
}

bool HoldsExactlyCtrlAlt(const TGlobalHotKey &key)
{
    return key.Registered() && key.Ctrl() && key.Alt() && !key.Shift();
}
