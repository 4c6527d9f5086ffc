#pragma once
// The keys pressed in a dialog that acts on key releases. Enter that picks a menu item goes down
// in the menu; when the item opens a dialog at once, the key's release reaches that dialog. Such
// a release must not act there (it would close the dialog as soon as it opened): a dialog takes
// only the release of a key whose first press it had since it was shown. A held key's repeats
// count neither way, so a key held from the menu into the dialog does not act there either.
#include <set>

class QKeyEvent;

class OwnKeyPresses {
public:
    // The dialog is shown: no key was pressed in it yet.
    void Clear() { FKeys.clear(); }
    void Pressed(const QKeyEvent &event);
    // Whether the key released went down in the dialog; it counts as up from then on.
    bool Released(const QKeyEvent &event);

private:
    std::set<int> FKeys;
};
