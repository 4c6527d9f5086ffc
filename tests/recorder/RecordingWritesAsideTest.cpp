// The writes of a recording run beside the thread that hands the audio over: a write the disk
// holds up (here: until the test lets it go) holds up no hand-over of the first fraction of a second, and
// once the disk takes them every byte handed over is in the file the stop files. A writer further
// behind holds the hand-over up: audio handed over is on no disk yet, and a crash must not take
// seconds of it. A write the disk refuses ends the recording at a later hand-over, as a refused
// write did, and the stop says why.
#include "recorder/OggPlaySource.h"
#include "recorder/OggRecordingSession.h"
#include "recorder/RecordingEngineSession.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "HeldWrites.h"
#include "platform/OwnFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

constexpr int kRate = 22050;
// A quarter second of the stereo tone: no more than that waits for a compressed recording's
// writer (an uncompressed one's takes half a second).
constexpr size_t kQuarterSecond = kRate * 4 / 4;

// Three seconds of a stereo tone, in buffers of 1024 frames.
std::vector<uint8_t> Tone()
{
    std::vector<uint8_t> audio(static_cast<size_t>(3 * kRate * 4));
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<uint8_t>((i * 37 + i / 4096) & 0xFF);
    return audio;
}

void Put(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One recording kind: start it in folder, hand audio over, stop it; what the stop filed.
struct Kind {
    const char *name;
    std::function<bool(const std::string &folder)> begin;
    std::function<bool(const uint8_t *, size_t)> write;
    std::function<void()> waitForWrites;
    std::function<void()> pause; // what a pause hands over (a compressed recording's pages)
    std::function<bool()> finish; // true when filed
    std::function<int()> writeError;
    // True when the filed recording holds exactly the audio handed over.
    std::function<bool(const std::string &folder, const std::vector<uint8_t> &audio)> holds;
};

struct Sessions {
    RecordingSession pcm;
    OggRecordingSession ogg;
    std::vector<Kind> kinds;
    Sessions()
    {
        kinds.push_back(
            {"PCM document",
             [this](const std::string &folder) {
                 Put(WorkingFiles::Cassette(folder), SectionDirectory{MakePcmFormatWord(2, 16, kRate), {}}.Bytes());
                 pcm.UnwrittenLimit = 2 * kQuarterSecond; // as the window sets it
                 if (pcm.Begin(WorkingFiles::Cassette(folder), WorkingFiles::Insert(folder), false, 0, 0, 0, 0, 4) !=
                     RecordingSession::TStart::Ok)
                     return false;
                 // From here on the audio goes to the cassette, not into memory.
                 pcm.WaitForTheJournal();
                 return true;
             },
             [this](const uint8_t *d, size_t n) { return pcm.Write(d, n); }, [this] { pcm.WaitForWrites(); }, [] {},
             [this] { return pcm.Finish(std::string(128, ' ')) == RecordingSession::TStop::Filed; },
             [this] { return pcm.WriteError; },
             [](const std::string &folder, const std::vector<uint8_t> &audio) {
                 const std::string file = ReadAll(WorkingFiles::Cassette(folder));
                 return file.size() > audio.size() &&
                        std::equal(audio.begin(), audio.end(), file.begin(),
                                   [](uint8_t a, char f) { return a == static_cast<uint8_t>(f); });
             }});
        kinds.push_back(
            {"compressed document",
             [this](const std::string &folder) {
                 Put(WorkingFiles::Footer(folder), SectionDirectory{MakeOggFormatWord(3, kRate), {}}.Bytes());
                 OggRecordingSession::TSetup setup;
                 setup.Folder = folder;
                 setup.SampleRate = kRate;
                 setup.Quality = 0;
                 return ogg.Begin(setup) == OggRecordingSession::TStart::Ok;
             },
             [this](const uint8_t *d, size_t n) { return ogg.Write(d, n); }, [this] { ogg.WaitForWrites(); },
             [this] { ogg.Flush(); },
             [this] { return ogg.Finish("1%title") == OggRecordingSession::TStop::Filed; },
             [this] { return ogg.WriteError; },
             [](const std::string &folder, const std::vector<uint8_t> &audio) {
                 return OggFileSamples(WorkingFiles::SectionFile(folder, 1)) == static_cast<int64_t>(audio.size() / 4);
             }});
    }
};

} // namespace

TEST(RecordingWritesAside, AWriteTheDiskHoldsUpHoldsUpNoHandOver)
{
    const std::vector<uint8_t> audio = Tone();
    Sessions sessions;
    for (const Kind &kind : sessions.kinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const std::string folder = dir.path() + "/";
        HeldWrites::Scope writes;
        ASSERT_TRUE(kind.begin(folder));
        writes.Hold();
        // A fifth of a second goes over while the disk holds the writes up, the rest after.
        const size_t held = kQuarterSecond * 4 / 5 / 4096 * 4096;
        for (size_t at = 0; at < held; at += 4096)
            ASSERT_TRUE(kind.write(audio.data() + at, 4096));
        kind.pause();
        EXPECT_EQ(writes.OnTest(), 0) << "the thread that hands the audio over wrote it";
        ASSERT_TRUE(writes.WaitForWriteElsewhere());
        writes.Release();
        for (size_t at = held; at < audio.size(); at += 4096)
            ASSERT_TRUE(kind.write(audio.data() + at, std::min<size_t>(4096, audio.size() - at)));
        ASSERT_TRUE(kind.finish());
        EXPECT_EQ(kind.writeError(), 0);
        EXPECT_TRUE(kind.holds(folder, audio)) << "audio handed over is missing";
    }
}

TEST(RecordingWritesAside, AWriterFarBehindHoldsUpTheHandOverAndLosesNothing)
{
    const std::vector<uint8_t> audio = Tone();
    Sessions sessions;
    for (const Kind &kind : sessions.kinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const std::string folder = dir.path() + "/";
        HeldWrites::Scope writes;
        ASSERT_TRUE(kind.begin(folder));
        writes.Hold();
        // The sound card's loop hands three seconds over while the disk holds every write up.
        std::mutex mutex;
        std::condition_variable ended;
        bool handedAll = false, refused = false;
        std::thread loop([&] {
            for (size_t at = 0; at < audio.size(); at += 4096)
                refused = !kind.write(audio.data() + at, std::min<size_t>(4096, audio.size() - at)) || refused;
            std::lock_guard<std::mutex> lock(mutex);
            handedAll = true;
            ended.notify_all();
        });
        ASSERT_TRUE(writes.WaitForWriteElsewhere());
        {
            // However long the disk holds up, the loop cannot get seconds ahead of it.
            std::unique_lock<std::mutex> lock(mutex);
            ended.wait_for(lock, std::chrono::seconds(1), [&] { return handedAll; });
            EXPECT_FALSE(handedAll) << "three seconds went over with none of them written";
        }
        writes.Release();
        loop.join();
        EXPECT_FALSE(refused);
        ASSERT_TRUE(kind.finish());
        EXPECT_EQ(kind.writeError(), 0);
        EXPECT_TRUE(kind.holds(folder, audio)) << "audio handed over is missing";
    }
}

TEST(RecordingWritesAside, AWriteTheDiskRefusesEndsTheRecordingAndIsTold)
{
    const std::vector<uint8_t> audio = Tone();
    Sessions sessions;
    for (const Kind &kind : sessions.kinds) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const std::string folder = dir.path() + "/";
        HeldWrites::Scope writes;
        ASSERT_TRUE(kind.begin(folder));
        ASSERT_TRUE(kind.write(audio.data(), 4096));
        kind.waitForWrites();
        writes.Refuse(EIO);
        bool ended = false;
        for (size_t at = 4096; at < audio.size() && !ended; at += 4096) {
            ended = !kind.write(audio.data() + at, std::min<size_t>(4096, audio.size() - at));
            kind.waitForWrites();
        }
        EXPECT_TRUE(ended) << "the refused write went unnoticed";
        writes.Refuse(0);
        kind.finish();
        EXPECT_EQ(kind.writeError(), EIO);
    }
}
