#pragma once
// The utility unit's globals and its start-up and shut-down: run once however often the unit is
// started (a counter guards it). Start-up seeds the process's one pseudo-random generator from the
// clock, creates SysMetric and sets the platform and language flags; the last shut-down frees
// SysMetric.
#include <cstdint>
#include <random>

class TSystemMetric;

extern bool IsWin95;
extern bool IsWinNT;
extern int xLanguage;
extern int xLangOfs;
extern TSystemMetric *SysMetric;

void xProcsStartUp();
void xProcsShutDown();
// How many start-ups are not yet matched by a shut-down.
int xProcsStartCount();

// The process's one pseudo-random generator, seeded once by the start-up.
std::mt19937 &ProcessRandom();
// A number in 0..range-1 from it (0 for a range below 1).
int32_t Random(int32_t range);
// The language offset of a primary language identifier.
int xLangOfsFor(int language);
