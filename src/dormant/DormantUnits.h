#pragma once
// What runs of the dormant components although nothing calls them, started in order at program
// start and stopped in reverse order before it ends (never left to static destruction): the
// utility unit's start-up, the page controls' 10 ms timer chain, and the one process-launch
// component the main window carries.
#include <memory>

class TAppExec;

class DormantUnits {
public:
    DormantUnits();
    ~DormantUnits();
    DormantUnits(const DormantUnits &) = delete;
    DormantUnits &operator=(const DormantUnits &) = delete;

    // Stored with ChangeDir false, Wait false and a normal window; never run by the program.
    TAppExec &AppExec() { return *FAppExec; }

private:
    std::unique_ptr<TAppExec> FAppExec;
};
