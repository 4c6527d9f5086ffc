#pragma once
// Marks the document busy for one long file operation and clears the mark on every way out,
// exceptions included, so transport commands never stay blocked after a failed job.
#include "recorder/LectureDocument.h"

class BusyGuard {
public:
    explicit BusyGuard(LectureDocument &doc) : FDoc(doc) { FDoc.FBusy = true; }
    ~BusyGuard() { FDoc.FBusy = false; }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    LectureDocument &FDoc;
};
