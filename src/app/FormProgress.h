#pragma once
// A long operation of the main window shown in its progress window (FProgressForm): a new
// window at the start, the gauge advanced as the work goes, the window freed at the end.
#include "recorder/DocumentIO.h"

class TKIVForm;

class FormProgress : public IProgress {
public:
    explicit FormProgress(TKIVForm *form) : FForm(form) {}
    void Begin(const std::string &caption, int64_t maximum) override;
    void Advance(int64_t units) override;
    void End() override;

private:
    TKIVForm *FForm;
};
