/*
 * Keeps one shared hot-key backend under a mutex, created on first request; after null is
 * installed, the next request creates a new one.
 */
#include "platform/GlobalHotKeys.h"

#include <mutex>

namespace {
std::mutex hotKeysLock;
std::shared_ptr<GlobalHotKeys> currentHotKeys;
} // namespace

std::shared_ptr<GlobalHotKeys> GlobalHotKeys::Current()
{
    std::lock_guard lock(hotKeysLock);
    if (!currentHotKeys)
        currentHotKeys = CreateX11GlobalHotKeys();
    return currentHotKeys;
}

void GlobalHotKeys::SetCurrent(std::shared_ptr<GlobalHotKeys> backend)
{
    std::lock_guard lock(hotKeysLock);
    currentHotKeys = std::move(backend);
}
