// A pause or a stop while a busy disk holds the recording's writer up answers at once: the sound
// card's last buffers go to the writer without waiting for it, the window's thread waits for no
// disk (the stop waits for the writer only with the window going on), and once the disk takes the
// writes again every frame the card took in before the click is in the section, in order.
#include "recorder/Transport.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/FakeDisk.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "platform/BackgroundSync.h"
#include "recorder/OggPlaySource.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"
#include "HeldWrites.h"
#include "TransportDriving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int64_t kBuffer = 1024; // bytes of one of the card's buffers
// A compressed recording hands its audio to the writer an eighth of a second at a time, in whole
// buffers.
constexpr int64_t kOggHandOver = (kRate * 4 / 8 + kBuffer - 1) / kBuffer * kBuffer;

// Every frame tells its number: the left sample is the frame's number (modulo 32768), the right
// one its negative.
void Ramp(const TWaveFormat &format, int64_t first, int64_t count, uint8_t *out)
{
    for (int64_t f = 0; f < count; ++f) {
        const auto left = static_cast<int16_t>((first + f) & 0x7FFF);
        for (int c = 0; c < format.Channels; ++c) {
            const auto sample = static_cast<uint16_t>(c == 0 ? left : -left);
            out[(f * format.Channels + c) * 2] = static_cast<uint8_t>(sample & 0xFF);
            out[(f * format.Channels + c) * 2 + 1] = static_cast<uint8_t>(sample >> 8);
        }
    }
}

// The window's wait as the program's, on the test's thread: when the window waits, the disk takes
// the writes again (the writer catches up while the window's events go on).
class WindowWait : public BackgroundSync::TWindowWait {
public:
    explicit WindowWait(HeldWrites::Scope &writes) : FWrites(writes), FPrevious(BackgroundSync::SetWindowWait(this)) {}
    ~WindowWait() override { BackgroundSync::SetWindowWait(FPrevious); }
    WindowWait(const WindowWait &) = delete;
    WindowWait &operator=(const WindowWait &) = delete;

    bool Available() override { return true; }
    void Until(const std::function<bool()> &finished) override
    {
        FWaited = true;
        FWrites.Release();
        std::unique_lock<std::mutex> lock(FMutex);
        while (!finished()) {
            FWake.wait(lock, [this] { return FWoken; });
            FWoken = false;
        }
    }
    void Wake() override
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FWoken = true;
        FWake.notify_all();
    }
    bool Waited() const { return FWaited; }

private:
    HeldWrites::Scope &FWrites;
    BackgroundSync::TWindowWait *FPrevious;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FWoken = false;
    bool FWaited = false;
};

// Lets the held writes go when the click has not returned after a while, so that a click that
// waits for the writer fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(HeldWrites::Scope &writes)
        : FThread([this, &writes] {
              std::unique_lock<std::mutex> lock(FMutex);
              if (!FEnded.wait_for(lock, std::chrono::seconds(10), [this] { return FReturned; })) {
                  FFired = true;
                  writes.Release();
              }
          })
    {
    }
    ~Watchdog()
    {
        Returned();
        FThread.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
    void Returned()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FReturned = true;
        FEnded.notify_all();
    }
    bool Fired()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FFired;
    }

private:
    std::mutex FMutex;
    std::condition_variable FEnded;
    bool FReturned = false, FFired = false;
    std::thread FThread;
};

struct Case {
    const char *name;
    bool ogg;
    bool stop; // the click: Stop, else Pause
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// A transport recording the ramp into a new document of the test's folder, PCM or compressed.
struct RecordingRig {
    void Prepare(bool ogg)
    {
        card.Reset();
        card.SetInput(Ramp);
        folder = dir.path() + "/";
        doc.Buttons.RecordingStopped();
        doc.Buttons.SetSectionStates(0, 0);
        doc.FTempFolder = folder;
        doc.CurrentKIVFile = dir.path() + "/Physics.kiv";
        doc.SetFormat({2, kRate, 16});
        t.Player.AutoRewindOnStop = false;
        if (ogg) {
            doc.FCassType = ctOgg;
            doc.FOggQuality = 3;
            const std::string bytes = SectionDirectory{MakeOggFormatWord(3, kRate), {}}.Bytes();
            TFileStream s(WorkingFiles::Footer(folder), fmCreate);
            s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        } else {
            const std::string bytes = SectionDirectory{MakePcmFormatWord(2, 16, kRate), {}}.Bytes();
            TFileStream s(t.CassetteFile(), fmCreate);
            s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        }
    }
    void Finish()
    {
        Audio::DeliverPending();
        card.Reset();
    }

    VirtualSoundCard &card = VirtualSoundCard::Instance();
    ScopedFakeDisk disk;
    TempDir dir;
    std::string folder;
    TransportTestHost host;
    LectureDocument doc;
    Transport t{host, doc};
};

class TransportOnABusyDisk : public ::testing::TestWithParam<Case>, protected RecordingRig {
protected:
    void SetUp() override { Prepare(GetParam().ogg); }
    void TearDown() override { Finish(); }
    // True when the writer has done every job handed over: every job of an uncompressed
    // recording writes, so it is done only while nothing was handed over; the encoder of a
    // compressed one counts what it took.
    bool WriterCaughtUp()
    {
        if (!GetParam().ogg)
            return t.Recorder.CurrentPos == 0;
        const int64_t handed = t.Recorder.CurrentPos / kOggHandOver * kOggHandOver;
        return static_cast<int64_t>(t.OggSession.EncodedSeconds() * kRate * 4 + 0.5) == handed;
    }
    // The frames of the filed section, left channel.
    std::vector<int16_t> SectionFrames()
    {
        TMemoryStream m;
        m.LoadFromFile(t.CassetteFile());
        TFileStream s(t.CassetteFile(), fmOpenRead);
        const auto d = SectionDirectory::ReadFrom(s, s.GetSize(), DIRECTORY_SCAN_LIMIT);
        std::vector<int16_t> left;
        if (!d || d->Entries.empty())
            return left;
        for (uint32_t at = d->Entries[0].Start; at + 4 <= d->Entries[0].End; at += 4)
            left.push_back(static_cast<int16_t>(m.Data()[at] | (m.Data()[at + 1] << 8)));
        return left;
    }
};

} // namespace

TEST_P(TransportOnABusyDisk, TheClickAnswersWhileTheDiskHoldsTheWriterUpAndEveryFrameIsFiledInOrder)
{
    const Case &c = GetParam();
    HeldWrites::Scope writes;
    const int64_t opened = card.NowMicros();
    t.recButtonClick();
    ASSERT_TRUE(t.Recording());
    // From here on an uncompressed recording's audio goes to the cassette, not into memory.
    t.Session.WaitForTheJournal();
    writes.Hold();
    // The recording goes on, at most one hand-over to the writer at a time, until the writer
    // stands in a write the disk holds (at once for an uncompressed recording, at the first page
    // of a compressed one).
    bool held = false;
    for (int step = 0; step < 200 && !held; ++step) {
        card.RunFor(40);
        held = writes.WaitForWriteElsewhereOr([this] { return WriterCaughtUp(); });
    }
    ASSERT_TRUE(held) << "no write reached the disk";
    // The steady recording goes on to just short of its bound of what may wait for the writer
    // (a compressed one is there already: one hand-over waits besides the one held).
    if (!c.ogg)
        while (t.Recorder.CurrentPos + 2 * kBuffer <= static_cast<int64_t>(t.Session.UnwrittenLimit))
            card.RunFor(10);
    // The window was busy for a fifth of a second: the card filled more buffers meanwhile.
    card.Advance(200);
    const int64_t before = t.Recorder.CurrentPos;
    const int64_t clicked = card.NowMicros();
    WindowWait window(writes);
    {
        Watchdog watchdog(writes);
        if (c.stop)
            t.stopButtonClick();
        else
            t.pauseButtonClick();
        watchdog.Returned();
        EXPECT_FALSE(watchdog.Fired()) << "the click waited for the writer the disk holds up";
    }
    EXPECT_GT(t.Recorder.CurrentPos - before, MAX_WAVE_IN_BUFFERS * kBuffer)
        << "what the card took in before the click was not handed over";
    if (c.stop) {
        EXPECT_TRUE(window.Waited()) << "the stop never waited for the writer with the window going on";
    } else {
        EXPECT_TRUE(t.Recorder.RecordPaused);
        writes.Release();
        t.stopButtonClick();
    }
    ASSERT_FALSE(t.Recording());
    EXPECT_EQ(host.messages, std::vector<std::string>{});
    // Every frame the card took in up to the click is filed, in order.
    const int64_t frames = (clicked - opened) * kRate / 1000000;
    EXPECT_EQ(t.Recorder.CurrentPos, frames * 4);
    if (c.ogg) {
        EXPECT_EQ(OggFileSamples(WorkingFiles::SectionFile(folder, 1)), frames);
        return;
    }
    const std::vector<int16_t> left = SectionFrames();
    ASSERT_EQ(static_cast<int64_t>(left.size()), frames);
    for (size_t f = 0; f < left.size(); ++f)
        ASSERT_EQ(left[f], static_cast<int16_t>(f & 0x7FFF)) << "frame " << f << " is out of place";
}

INSTANTIATE_TEST_SUITE_P(Clicks, TransportOnABusyDisk,
                         ::testing::Values(Case{"PcmPause", false, false}, Case{"PcmStop", false, true},
                                           Case{"OggPause", true, false}, Case{"OggStop", true, true}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

namespace {

class CompressedStopOnABusyDisk : public ::testing::Test, protected RecordingRig {
protected:
    void SetUp() override { Prepare(true); }
    void TearDown() override { Finish(); }
};

} // namespace

// The filing of a normal compressed recording writes the section's entry into the footer and
// removes the journal: a busy disk holds those up as it holds the audio, so they are the writer's,
// never the window's.
TEST_F(CompressedStopOnABusyDisk, TheStopFilesTheRecordingWithoutTheWindowWritingToTheDisk)
{
    HeldWrites::Scope writes;
    t.recButtonClick();
    ASSERT_TRUE(t.Recording());
    card.RunFor(1500);
    writes.HoldOwn();
    {
        Watchdog watchdog(writes);
        t.stopButtonClick();
        watchdog.Returned();
        EXPECT_FALSE(watchdog.Fired()) << "the stop wrote to the disk on the window's thread";
    }
    writes.Release();
    ASSERT_FALSE(t.Recording());
    EXPECT_EQ(host.messages, std::vector<std::string>{});
    EXPECT_EQ(doc.FSectionCount, 1);
    EXPECT_FALSE(FileExists(WorkingFiles::Journal(folder)));
    int64_t start = -1, end = -1;
    ASSERT_TRUE(ReadFooterFileEntry(WorkingFiles::Footer(folder), 1, start, end));
    EXPECT_EQ(end, FileSizeOf(WorkingFiles::SectionFile(folder, 1)));
    EXPECT_GT(OggFileSamples(WorkingFiles::SectionFile(folder, 1)), 0);
}
