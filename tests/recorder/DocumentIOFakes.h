#pragma once
// Test doubles for the document file routines: a progress sink that records what it was told,
// and a write budget after which every write fails as on a full disk.
#include <cstdint>
#include <string>

#include "recorder/DocumentIO.h"

struct RecordingProgress : IProgress {
    void Begin(const std::string &c, int64_t max) override { caption = c; maximum = max; ++begun; }
    void Advance(int64_t units) override { position += units; }
    void SetPosition(int64_t to) override { position = to; }
    void End() override { ++ended; }
    std::string caption;
    int64_t maximum = 0, position = 0;
    int begun = 0, ended = 0;
};

class ScopedWriteGate {
public:
    explicit ScopedWriteGate(int64_t budget) : FBudget(budget)
    {
        DocumentIO::SetWriteGate([this](int64_t count) {
            if (count > FBudget)
                return false;
            FBudget -= count;
            return true;
        });
    }
    ~ScopedWriteGate() { DocumentIO::SetWriteGate(nullptr); }
    ScopedWriteGate(const ScopedWriteGate &) = delete;
    ScopedWriteGate &operator=(const ScopedWriteGate &) = delete;

private:
    int64_t FBudget;
};
