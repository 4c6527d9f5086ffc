#pragma once
// A desktop for hot keys: records the grabs, lets a test mark combinations as held by another
// program, and presses a grabbed combination.
#include "platform/GlobalHotKeys.h"

#include <map>
#include <set>
#include <utility>

class FakeHotKeys : public GlobalHotKeys {
public:
    struct Grab {
        uint32_t keySym;
        unsigned modifiers;
        std::function<void()> onPressed;
    };

    int Register(uint32_t keySym, unsigned modifiers, std::function<void()> onPressed) override
    {
        if (keySym == 0 || takenElsewhere.count({keySym, modifiers}) || Holds(keySym, modifiers))
            return 0;
        grabs.emplace(nextId, Grab{keySym, modifiers, std::move(onPressed)});
        return nextId++;
    }
    void Unregister(int id) override { grabs.erase(id); }

    bool Holds(uint32_t keySym, unsigned modifiers) const
    {
        for (const auto &[id, grab] : grabs)
            if (grab.keySym == keySym && grab.modifiers == modifiers)
                return true;
        return false;
    }
    // Presses the combination; false when nothing of ours holds it.
    bool Press(uint32_t keySym, unsigned modifiers)
    {
        for (auto &[id, grab] : grabs)
            if (grab.keySym == keySym && grab.modifiers == modifiers) {
                auto handler = grab.onPressed;
                handler();
                return true;
            }
        return false;
    }

    std::map<int, Grab> grabs;
    std::set<std::pair<uint32_t, unsigned>> takenElsewhere;
    int nextId = 1;
};

// Installs a fake for the life of a test and puts the desktop's backend back afterwards.
struct FakeHotKeysInstalled {
    std::shared_ptr<FakeHotKeys> fake = std::make_shared<FakeHotKeys>();
    FakeHotKeysInstalled() { GlobalHotKeys::SetCurrent(fake); }
    ~FakeHotKeysInstalled() { GlobalHotKeys::SetCurrent(nullptr); }
};
