#include "platform/AudioDevices.h"
#include "platform/AudioPending.h"
#include "platform/AudioPortAudio.h"
#include "platform/AudioRing.h"
#include "platform/AudioVirtualCard.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <iostream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <thread>

namespace {

class VirtualCardTest : public ::testing::Test {
protected:
    void SetUp() override { VirtualSoundCard::Instance().Reset(); }
    void TearDown() override
    {
        Audio::DeliverPending();
        VirtualSoundCard::Instance().Reset();
    }
    VirtualSoundCard &card = VirtualSoundCard::Instance();
};

// A signal whose every byte tells its frame and channel, so any reordering or loss shows.
void countingInput(const TWaveFormat &f, int64_t first, int64_t count, uint8_t *out)
{
    for (int64_t i = 0; i < count; ++i)
        for (int c = 0; c < f.BlockAlign(); ++c)
            *out++ = static_cast<uint8_t>((first + i) * 7 + c);
}

} // namespace

TEST_F(VirtualCardTest, InputFillsBuffersInOrderAndPostsEveryCompletion)
{
    card.SetInput(countingInput);
    VirtualWaveIn in;
    std::vector<TWaveBufferPtr> returned;
    in.SetDataHandler([&](const TWaveBufferPtr &b) { returned.push_back(b); });
    const TWaveFormat format{2, 22050, 16};
    ASSERT_EQ(in.Open(format), WaveResult::Ok);
    std::vector<TWaveBufferPtr> queued;
    for (int i = 0; i < 8; ++i) {
        queued.push_back(std::make_shared<TWaveBuffer>(1024));
        ASSERT_EQ(in.AddBuffer(queued.back()), WaveResult::Ok);
    }
    ASSERT_EQ(in.Start(), WaveResult::Ok);
    card.Advance(30); // 661 frames = 2644 bytes: two full buffers and part of a third
    EXPECT_TRUE(returned.empty()) << "completions must wait for the event loop";
    Audio::DeliverPending();
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[0], queued[0]);
    EXPECT_EQ(returned[1], queued[1]);
    EXPECT_EQ(returned[0]->BytesRecorded, 1024u);

    ASSERT_EQ(in.Stop(), WaveResult::Ok);
    Audio::DeliverPending();
    ASSERT_EQ(returned.size(), 3u);
    EXPECT_EQ(returned[2]->BytesRecorded, 2644u - 2048u) << "a stop returns what the buffer holds";
    std::vector<uint8_t> all;
    for (auto &b : returned)
        all.insert(all.end(), b->Data.begin(), b->Data.begin() + b->BytesRecorded);
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], static_cast<uint8_t>((i / 4) * 7 + i % 4)) << i;
    EXPECT_EQ(in.OverrunFrames(), 0);
}

TEST_F(VirtualCardTest, CapturedAudioWaitsForBuffersAndOnlyOverflowIsLost)
{
    VirtualWaveIn in;
    int64_t delivered = 0;
    in.SetDataHandler([&](const TWaveBufferPtr &b) {
        delivered += b->BytesRecorded;
        in.AddBuffer(std::make_shared<TWaveBuffer>(1024));
    });
    ASSERT_EQ(in.Open({1, 8000, 8}), WaveResult::Ok);
    in.AddBuffer(std::make_shared<TWaveBuffer>(1024));
    in.Start();
    card.Advance(5000); // the owner is busy for five seconds: the card holds the audio
    Audio::DeliverPending();
    EXPECT_EQ(delivered, 39 * 1024);
    EXPECT_EQ(in.OverrunFrames(), 0);
    card.Advance(12000); // longer than the card can hold
    Audio::DeliverPending();
    EXPECT_GT(in.OverrunFrames(), 0);
}

TEST_F(VirtualCardTest, OpenFailuresGiveTheirCodes)
{
    VirtualWaveIn in;
    VirtualWaveOut out;
    card.RefusedInputRates = {44100};
    EXPECT_EQ(in.Open({1, 44100, 16}), WaveResult::BadFormat);
    EXPECT_EQ(in.Open({1, 22050, 16}), WaveResult::Ok);
    EXPECT_EQ(in.Open({1, 22050, 16}), WaveResult::Allocated);
    in.Close();
    card.OutputOpenError = WaveResult::Sync;
    EXPECT_EQ(out.Open({1, 44100, 16}), WaveResult::Sync);
    card.OutputOpenError = 0;
    card.NoDevice = true;
    EXPECT_EQ(out.Open({1, 44100, 16}), WaveResult::NoDriver);
    EXPECT_EQ(in.Open({1, 44100, 16}), WaveResult::NoDriver);
    EXPECT_EQ(in.SupportedFormats(), 0u);
}

TEST_F(VirtualCardTest, OutputPlaysBlocksInOrderWithAFrameAlignedPosition)
{
    VirtualWaveOut out;
    std::vector<TWaveBufferPtr> done;
    out.SetDoneHandler([&](const TWaveBufferPtr &b) { done.push_back(b); });
    ASSERT_EQ(out.Open({2, 11025, 16}), WaveResult::Ok);
    auto a = std::make_shared<TWaveBuffer>(4000);
    auto b = std::make_shared<TWaveBuffer>(4000);
    for (size_t i = 0; i < 4000; ++i) {
        a->Data[i] = static_cast<uint8_t>(i);
        b->Data[i] = static_cast<uint8_t>(i * 3);
    }
    ASSERT_EQ(out.Write(a), WaveResult::Ok);
    ASSERT_EQ(out.Write(b), WaveResult::Ok);
    card.Advance(50); // 551 frames = 2204 bytes
    EXPECT_EQ(out.PositionBytes(), 2204);
    ASSERT_EQ(out.Pause(), WaveResult::Ok);
    card.Advance(1000);
    EXPECT_EQ(out.PositionBytes(), 2204) << "paused output stands still";
    out.Restart();
    card.Advance(100);
    Audio::DeliverPending();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], a);
    EXPECT_EQ(out.PositionBytes() % 4, 0);
    ASSERT_EQ(out.Reset(), WaveResult::Ok);
    EXPECT_EQ(done.size(), 1u) << "the reset block comes back later, not inside the call";
    Audio::DeliverPending();
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1], b);
    EXPECT_EQ(out.PositionBytes(), 0);
    ASSERT_GE(card.Output.size(), 4000u);
    EXPECT_TRUE(std::equal(a->Data.begin(), a->Data.end(), card.Output.begin()));
}

TEST_F(VirtualCardTest, OptionsOfTheEnvironmentVariable)
{
    EXPECT_TRUE(card.Configure("input=silence,output=/tmp/x.wav,rate=48000"));
    EXPECT_EQ(card.OutputWavPath, "/tmp/x.wav");
    EXPECT_EQ(card.OnlyInputRates, std::set<int>{48000});
    // What the card cannot take is said, naming the option, and the rest still applies.
    const struct {
        const char *options;
        const char *named;
    } bad[] = {{"input=/no/such/file.wav", "/no/such/file.wav"}, {"colour=blue", "colour=blue"},
               {"rate=48k", "rate=48k"}, {"input=sine,ouput=/tmp/y.wav", "ouput"}};
    for (const auto &c : bad) {
        std::vector<std::string> problems;
        EXPECT_FALSE(card.Configure(c.options, &problems)) << c.options;
        ASSERT_EQ(problems.size(), 1u) << c.options;
        EXPECT_NE(problems[0].find(c.named), std::string::npos) << problems[0];
    }
    EXPECT_EQ(card.OnlyInputRates, std::set<int>{48000}) << "a bad rate keeps the one set before";
}

TEST(AudioBackend, AMisspeltChoiceIsSaidAndFallsBackToTheRealDevices)
{
    const QByteArray old = qgetenv("QUORVEL_AUDIO");
    qputenv("QUORVEL_AUDIO", "virtaul");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Audio::BackendName(), "portaudio");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("QUORVEL_AUDIO=virtaul is not understood"), std::string::npos) << said;
    qputenv("QUORVEL_AUDIO", "virtualcard");
    EXPECT_EQ(Audio::BackendName(), "portaudio") << "only \"virtual\" or \"virtual:\" choose the card";
    qputenv("QUORVEL_AUDIO", old);
    EXPECT_EQ(Audio::BackendName(), "virtual");
}

TEST(AudioRing, CarriesSamplesBetweenThreadsIntact)
{
    AudioRing ring(1000);
    constexpr int total = 200000;
    std::thread producer([&]() {
        int16_t next = 0;
        int sent = 0;
        while (sent < total) {
            int16_t chunk[64];
            const int n = std::min(64, total - sent);
            for (int i = 0; i < n; ++i)
                chunk[i] = static_cast<int16_t>(next + i);
            const size_t w = ring.Write(chunk, static_cast<size_t>(n));
            next = static_cast<int16_t>(next + static_cast<int>(w));
            sent += static_cast<int>(w);
            if (w == 0)
                std::this_thread::yield();
        }
    });
    int received = 0;
    bool inOrder = true;
    while (received < total) {
        int16_t chunk[100];
        const size_t n = ring.Read(chunk, 100);
        for (size_t i = 0; i < n; ++i)
            inOrder = inOrder && chunk[i] == static_cast<int16_t>(received + static_cast<int>(i));
        received += static_cast<int>(n);
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);

    // Stereo samples move in whole frames: a write that does not fit ends on a frame boundary.
    AudioRing stereo(5, 2);
    const int16_t frames[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(stereo.Capacity() % 2, 0u);
    const size_t fitted = stereo.Write(frames, 8);
    EXPECT_EQ(fitted % 2, 0u);
    EXPECT_EQ(stereo.Write(frames, 1), 0u) << "half a frame is never written";
    int16_t back[8] = {};
    EXPECT_EQ(stereo.Read(back, 3), 2u) << "half a frame is never read";
}

TEST(PortAudioBackend, OpeningWithoutADeviceFailsCleanly)
{
    // On a build machine without sound the default device is missing: the open must report the
    // device error instead of crashing. With a device it simply opens.
    PortAudioWaveOut out;
    const int result = out.Open({1, 44100, 16});
    if (result == WaveResult::Ok) {
        EXPECT_EQ(out.PositionBytes(), 0);
        out.Close();
    } else {
        EXPECT_TRUE(result == WaveResult::NoDriver || result == WaveResult::BadDeviceId ||
                    result == WaveResult::BadFormat || result == WaveResult::Allocated || result == WaveResult::Error)
            << result;
    }
    PortAudioWaveIn in;
    const int inResult = in.Open({1, 44100, 16});
    if (inResult == WaveResult::Ok)
        in.Close();
}

// The real backend on ALSA's file device: a null sound card that writes everything played to a
// file and takes what it captures from another. PortAudio reads the ALSA configuration once per
// process, so each check runs in a child process of this test program whose configuration names
// that device. Returns the folder of the device's files in the child, an empty text in the
// parent once the child has run the test.
QString RunOnAlsaFileDevice(const char *test)
{
    const QString childDir = qEnvironmentVariable("QUORVEL_ALSA_FILE_DEVICE");
    if (childDir.isEmpty()) {
        QTemporaryDir dir;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVEL_ALSA_FILE_DEVICE", dir.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=PortAudioBackend.") + test});
        EXPECT_TRUE(child.waitForFinished(120000));
        const QByteArray log = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
        return QString();
    }
    const QString conf = qEnvironmentVariable("XDG_CONFIG_HOME") + "/alsa";
    QDir().mkpath(conf);
    QFile rc(conf + "/asoundrc");
    if (rc.open(QIODevice::WriteOnly))
        rc.write(QString("pcm.!default {\n type file\n slave.pcm \"null\"\n file \"%1/played.raw\"\n"
                         " infile \"%1/captured.raw\"\n format \"raw\"\n}\n")
                     .arg(childDir)
                     .toUtf8());
    // The null card takes and gives samples as fast as they are asked for: the played file may
    // grow to 256 MB at most, so a faulty backend fails the test instead of filling the disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, rlim_t(256) << 20);
    setrlimit(RLIMIT_FSIZE, &limit);
    return childDir;
}

// Blocks larger than the backend's ring, queued together, reach the device whole and in order.
TEST(PortAudioBackend, PlaysQueuedBlocksWholeAndInOrder)
{
    const QString childDir = RunOnAlsaFileDevice("PlaysQueuedBlocksWholeAndInOrder");
    if (childDir.isEmpty())
        return;
    if (!PortAudioBackend::Available())
        GTEST_SKIP() << "ALSA has no file device here";

    // Three blocks of 256 KB (each far more than the half second the ring holds) of samples that
    // are never zero, so the silence the device plays around them can be told apart. The owner
    // stalls after the first block until the device has emptied the ring, as a busy window
    // thread does.
    const TWaveFormat format{2, 22050, 16};
    constexpr size_t kBlock = 262144;
    PortAudioWaveOut out;
    int done = 0;
    out.SetDoneHandler([&](const TWaveBufferPtr &) { ++done; });
    ASSERT_EQ(out.Open(format), WaveResult::Ok);
    std::vector<int16_t> sent;
    for (int b = 0; b < 3; ++b) {
        auto block = std::make_shared<TWaveBuffer>(kBlock);
        for (size_t i = 0; i < kBlock; i += 2) {
            const auto v = static_cast<int16_t>(1 + sent.size() % 30000);
            sent.push_back(v);
            block->Data[i] = static_cast<uint8_t>(v & 0xFF);
            block->Data[i + 1] = static_cast<uint8_t>(v >> 8);
        }
        ASSERT_EQ(out.Write(block), WaveResult::Ok);
        // Without letting the event loop run, wait until the device has played what the ring
        // took of the first block.
        for (int waited = 0; b == 0 && out.PositionBytes() < 40000 && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QElapsedTimer clock;
    clock.start();
    while (done < 3 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(out.PositionBytes(), static_cast<int64_t>(3 * kBlock)) << "every frame counted as played";
    out.Close();

    QFile played(childDir + "/played.raw");
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    const QByteArray bytes = played.readAll();
    std::vector<int16_t> heard;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        if (v != 0)
            heard.push_back(v);
    }
    ASSERT_EQ(heard.size(), sent.size());
    EXPECT_TRUE(heard == sent) << "every sample once, in the order written";
}

// After a Reset the stream runs on and still plays what it was handed; ResetPositionBytes tells
// where that ends, and audio written after the Reset from there follows it with no sample heard
// twice or left out, at every moment a Reset may come.
TEST(PortAudioBackend, AfterAResetTheAudioGoesOnFromWhereTheOldEnds)
{
    const QString childDir = RunOnAlsaFileDevice("AfterAResetTheAudioGoesOnFromWhereTheOldEnds");
    if (childDir.isEmpty())
        return;
    if (!PortAudioBackend::Available())
        GTEST_SKIP() << "ALSA has no file device here";
    // Samples that are never zero and tell their frame, so that the silence around them can be
    // left out and any repeat or gap shows.
    const TWaveFormat format{1, 22050, 16};
    auto block = [](int64_t first, int64_t frames) {
        auto b = std::make_shared<TWaveBuffer>(static_cast<size_t>(2 * frames));
        for (int64_t i = 0; i < frames; ++i) {
            const auto v = static_cast<int16_t>(1 + (first + i) % 30000);
            b->Data[size_t(2 * i)] = static_cast<uint8_t>(v & 0xFF);
            b->Data[size_t(2 * i + 1)] = static_cast<uint8_t>(v >> 8);
        }
        return b;
    };
    PortAudioWaveOut out;
    ASSERT_EQ(out.Open(format), WaveResult::Ok);
    // Resets once the device has played a little, a lot, and at once after another Reset (before
    // the audio of that one was reached).
    int64_t start = 0;
    std::vector<int64_t> ends;
    for (const int64_t playedFrames : {2000, 30000, 0, 60000}) {
        ASSERT_EQ(out.Write(block(start, 100000)), WaveResult::Ok);
        for (int waited = 0; out.PositionBytes() < 2 * playedFrames && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(out.Reset(), WaveResult::Ok);
        start += out.ResetPositionBytes() / 2;
        ends.push_back(start);
    }
    // Paused, nothing more of the old audio plays: it ends where the device had played to.
    ASSERT_EQ(out.Write(block(start, 100000)), WaveResult::Ok);
    for (int waited = 0; out.PositionBytes() < 2 * 20000 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(out.Pause(), WaveResult::Ok);
    int64_t pausedAt = -1;
    for (int waited = 0; out.PositionBytes() != pausedAt && waited < 50; ++waited) {
        pausedAt = out.PositionBytes();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(out.Reset(), WaveResult::Ok);
    EXPECT_EQ(out.ResetPositionBytes(), pausedAt);
    start += out.ResetPositionBytes() / 2;
    ASSERT_EQ(out.Write(block(start, 20000)), WaveResult::Ok);
    QElapsedTimer clock;
    clock.start();
    while (out.PositionBytes() < 2 * 20000 && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    out.Close();
    out.DeliverPosted();

    QFile played(childDir + "/played.raw");
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    const QByteArray bytes = played.readAll();
    std::vector<int16_t> heard, sent;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto v = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
        if (v != 0)
            heard.push_back(v);
    }
    for (int64_t i = 0; i < start + 20000; ++i)
        sent.push_back(static_cast<int16_t>(1 + i % 30000));
    ASSERT_EQ(heard.size(), sent.size()) << "the audio before the resets ends at " << ::testing::PrintToString(ends);
    EXPECT_TRUE(heard == sent) << "every frame once, in order";
}

// What the device captures reaches the queued buffers whole and in order.
TEST(PortAudioBackend, CapturesIntoTheBuffersWholeAndInOrder)
{
    const QString childDir = RunOnAlsaFileDevice("CapturesIntoTheBuffersWholeAndInOrder");
    if (childDir.isEmpty())
        return;
    // Two seconds of stereo samples that are never zero; silence is left out.
    const TWaveFormat format{2, 22050, 16};
    std::vector<int16_t> sent(2 * 22050 * 2);
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<int16_t>(1 + i % 30000);
    QFile input(childDir + "/captured.raw");
    ASSERT_TRUE(input.open(QIODevice::WriteOnly));
    input.write(reinterpret_cast<const char *>(sent.data()), static_cast<qint64>(sent.size() * 2));
    input.close();
    if (!PortAudioBackend::Available())
        GTEST_SKIP() << "ALSA has no file device here";

    PortAudioWaveIn in;
    std::vector<int16_t> heard;
    in.SetDataHandler([&](const TWaveBufferPtr &b) {
        for (uint32_t i = 0; i + 1 < b->BytesRecorded; i += 2) {
            const auto v = static_cast<int16_t>(b->Data[i] | (b->Data[i + 1] << 8));
            if (v != 0)
                heard.push_back(v);
        }
        in.AddBuffer(b);
    });
    ASSERT_EQ(in.Open(format), WaveResult::Ok);
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(in.AddBuffer(std::make_shared<TWaveBuffer>(16384)), WaveResult::Ok);
    ASSERT_EQ(in.Start(), WaveResult::Ok);
    QElapsedTimer clock;
    clock.start();
    while (heard.size() < sent.size() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    in.Stop();
    in.DeliverPosted();
    in.Close();
    // The null card delivers far faster than real time, so the ring runs over later on; what
    // came first (well within the ring) must be there exactly.
    ASSERT_GE(heard.size(), sent.size());
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), heard.begin())) << "every sample once, in the order captured";
}

// The program starts PortAudio beside its window: the start runs on a thread of its own while
// the caller goes on, and the first device then finds it started instead of starting it itself.
TEST(PortAudioBackend, StartsInTheBackgroundBeforeTheFirstDevice)
{
    const QString childDir = RunOnAlsaFileDevice("StartsInTheBackgroundBeforeTheFirstDevice");
    if (childDir.isEmpty())
        return;
    ASSERT_FALSE(PortAudioBackend::Started()) << "nothing in this process started PortAudio yet";
    QElapsedTimer clock;
    clock.start();
    PortAudioBackend::StartInBackground();
    const qint64 callMs = clock.elapsed();
    while (!PortAudioBackend::Started() && clock.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const qint64 startedMs = clock.elapsed();
    ASSERT_TRUE(PortAudioBackend::Started()) << "the background start ends without any device asked for";
    PortAudioBackend::StartInBackground(); // a second call changes nothing
    clock.restart();
    PortAudioWaveOut out;
    const int result = out.Open({2, 22050, 16});
    const qint64 openMs = clock.elapsed();
    EXPECT_EQ(result, WaveResult::Ok);
    out.Close();
    std::cout << "StartInBackground returned after " << callMs << " ms, PortAudio had started after " << startedMs
              << " ms; the first open then took " << openMs << " ms\n";
}

// Starting PortAudio probes ALSA's devices and the JACK server (through PortAudio and through
// ALSA's JACK plug-in); where they find nothing, none of it reaches standard error. PortAudio
// starts once per process, so the start runs in a child process of this test program.
TEST(PortAudioBackend, StartsWithoutWritingToStandardError)
{
    if (qEnvironmentVariableIsSet("QUORVEL_QUIET_START_CHILD")) {
        PortAudioBackend::Available();
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVEL_QUIET_START_CHILD", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=PortAudioBackend.StartsWithoutWritingToStandardError")});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    EXPECT_EQ(child.readAllStandardError().toStdString(), "");
}
