// The recording's free-space check asks the disk about once a second of audio, yet stops exactly
// where a check of every buffer would.
#include "recorder/FreeSpaceWatch.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t MB = 1 << 20;
constexpr int64_t Second = 176400; // 44.1 kHz 16-bit stereo
constexpr int64_t Buffer = 1024;

struct Disk {
    int64_t free = 0;
    int64_t asked = 0;
    // A full disk has no space left, not an unknown amount.
    FreeSpaceWatch watch{[this] {
        ++asked;
        return free < -1 ? int64_t(0) : free;
    }};
};

} // namespace

TEST(FreeSpaceWatch, AsksTheDiskAboutOnceASecondOfAudio)
{
    Disk disk;
    disk.free = 1000 * MB;
    int64_t stored = 0;
    for (int i = 0; i < 10 * Second / Buffer; ++i, stored += Buffer) {
        ASSERT_TRUE(disk.watch.Enough(stored, 0, MB, Second));
        disk.free -= Buffer; // what the recording writes
    }
    EXPECT_GE(disk.asked, 10);
    EXPECT_LE(disk.asked, 11);
}

TEST(FreeSpaceWatch, StopsAtTheSameBufferAsACheckOfEveryBuffer)
{
    struct Case {
        const char *what;
        int64_t start;     // free bytes at the start
        int64_t held;      // held back for the splice
        int64_t otherFrom; // from this buffer on another program takes 64 KB per buffer too (-1: none)
    };
    const Case cases[] = {
        {"the recording fills the disk", MB + 50 * Buffer + 10, 0, -1},
        {"space held for a splice", 3 * MB + 200 * Buffer, 2 * MB, -1},
        {"another program fills the disk too", 40 * MB, 0, 100},
        {"less than the minimum at the start", MB - 1, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The reference: the disk asked for every buffer.
        auto firstRefused = [&](bool watched) {
            Disk disk;
            disk.free = c.start;
            for (int64_t i = 0, stored = 0; i < 100000; ++i, stored += Buffer) {
                const bool enough = watched ? disk.watch.Enough(stored, c.held, MB, Second)
                                            : disk.free - c.held >= MB;
                if (!enough)
                    return i;
                disk.free -= Buffer;
                if (c.otherFrom >= 0 && i >= c.otherFrom)
                    disk.free -= 64 * 1024;
            }
            return int64_t(-1);
        };
        const int64_t expected = firstRefused(false);
        ASSERT_GE(expected, 0);
        if (c.otherFrom < 0) {
            EXPECT_EQ(firstRefused(true), expected);
        } else {
            // Another program's writes are seen within a second of audio.
            const int64_t got = firstRefused(true);
            EXPECT_GE(got, expected);
            EXPECT_LE(got, expected + Second / Buffer);
        }
    }
}

TEST(FreeSpaceWatch, UnknownSpaceNeverStopsAndResetAsksAgain)
{
    Disk disk;
    disk.free = -1;
    for (int64_t stored = 0; stored < 3 * Second; stored += Buffer)
        EXPECT_TRUE(disk.watch.Enough(stored, 0, MB, Second));
    EXPECT_LE(disk.asked, 4);
    disk.free = 10; // space appears, and is short
    disk.watch.Reset();
    EXPECT_FALSE(disk.watch.Enough(0, 0, MB, Second));
    // Space freed elsewhere is seen at once when the estimate says no.
    disk.free = 100 * MB;
    EXPECT_TRUE(disk.watch.Enough(Buffer, 0, MB, Second));
}
