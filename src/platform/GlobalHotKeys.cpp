#include "platform/GlobalHotKeys.h"

#include <mutex>

namespace {
std::mutex currentLock;
std::shared_ptr<GlobalHotKeys> current;
} // namespace

std::shared_ptr<GlobalHotKeys> GlobalHotKeys::Current()
{
    std::lock_guard lock(currentLock);
    if (!current)
        current = CreateX11GlobalHotKeys();
    return current;
}

void GlobalHotKeys::SetCurrent(std::shared_ptr<GlobalHotKeys> backend)
{
    std::lock_guard lock(currentLock);
    current = std::move(backend);
}
