/*
 * Keeps process-wide state behind a start count: the first xProcsStartUp seeds the random
 * generator, creates SysMetric and sets the language values, and the shutdown that brings the
 * count back to 0 frees SysMetric. startLock guards the count and both transitions. Random draws
 * from the same generator that ProcessRandom hands out.
 */
#include "xProcsStartUp.h"

#include "SystemMetric.h"

#include <QLocale>

#include <chrono>
#include <mutex>

bool IsWin95 = false;
bool IsWinNT = true;
int xLanguage = 0;
int xLangOfs = 71000;
// Owned here and null outside the span between first start and last shutdown.
TSystemMetric *SysMetric = nullptr;

namespace {
std::mutex startLock;
int startCount = 0;
std::mt19937 generator;

// The primary language identifiers the offsets are defined for, from the user's locale.
int primaryLanguage(QLocale::Language language)
{
    switch (language) {
    case QLocale::German: return 0x07;
    case QLocale::English: return 0x09;
    case QLocale::Spanish: return 0x0A;
    case QLocale::French: return 0x0C;
    case QLocale::Italian: return 0x10;
    case QLocale::Portuguese: return 0x16;
    case QLocale::Russian: return 0x19;
    default: return 0;
    }
}
} // namespace

// English and unlisted languages share 71000, also the value of xLangOfs before start-up.
int xLangOfsFor(int language)
{
    switch (language) {
    case 0x07: return 70000;
    case 0x0A: return 72000;
    case 0x0C: return 75000;
    case 0x10: return 74000;
    case 0x16: return 76000;
    case 0x19: return 73000;
    default: return 71000;
    }
}

void xProcsStartUp()
{
    std::lock_guard lock(startLock);
    // Later starts are just counted, so two starts need two shutdowns.
    if (startCount++ > 0)
        return;
    generator.seed(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    SysMetric = new TSystemMetric;
    IsWin95 = false;
    IsWinNT = true; // the Unicode platform, as the Unicode control layer reports it
    xLanguage = primaryLanguage(QLocale::system().language());
    xLangOfs = xLangOfsFor(xLanguage);
}

void xProcsShutDown()
{
    std::lock_guard lock(startLock);
    // A shutdown without a start is ignored, keeping the count from going negative.
    if (startCount == 0 || --startCount > 0)
        return;
    delete SysMetric;
    SysMetric = nullptr;
}

int xProcsStartCount()
{
    std::lock_guard lock(startLock);
    return startCount;
}

std::mt19937 &ProcessRandom()
{
    return generator;
}

int32_t Random(int32_t range)
{
    if (range < 1)
        return 0;
    // The distribution includes both ends, so Random(6) gives 0 to 5.
    return std::uniform_int_distribution<int32_t>(0, range - 1)(generator);
}
