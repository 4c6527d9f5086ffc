/*
 * Answers file-system queries from fields a test sets, with a scoped holder that installs the fake
 * as the backend and later puts back the one it displaced.
 */
#pragma once
// A file-system backend with chosen free space and read-only folders.
#include "platform/Files.h"

#include <set>

class FakeDisk : public FilesBackend {
public:
    int64_t FreeSpace(const std::string &) override { return freeBytes; }
    bool IsReadOnlyLocation(const std::string &path) override
    {
        // Plain text prefix match: an entry "/ro" covers "/ro/a" and also "/rom".
        for (const auto &p : readOnly)
            if (path.rfind(p, 0) == 0)
                return true;
        return false;
    }
    void SetHighPriority(bool high) override { highPriority = high; }

    int64_t freeBytes = int64_t(1) << 40;
    std::set<std::string> readOnly;
    bool highPriority = false;
};

class ScopedFakeDisk {
public:
    // Nested scopes must end in reverse order, since each restores what it replaced.
    ScopedFakeDisk() : disk(std::make_shared<FakeDisk>()) { previous = Files::SetBackend(disk); }
    ~ScopedFakeDisk() { Files::SetBackend(previous); }
    FakeDisk *operator->() { return disk.get(); }
    std::shared_ptr<FakeDisk> disk;

private:
    std::shared_ptr<FilesBackend> previous;
};
