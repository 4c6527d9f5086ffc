#pragma once
// What runs of the dormant components although nothing calls them, started in order once the
// application object exists and stopped in reverse order before it goes (never left to static
// destruction): the utility unit's start-up and the page controls' 10 ms timer chain. The one
// process-launch component belongs to the main window.

class DormantUnits {
public:
    DormantUnits();
    ~DormantUnits();
    DormantUnits(const DormantUnits &) = delete;
    DormantUnits &operator=(const DormantUnits &) = delete;
};
