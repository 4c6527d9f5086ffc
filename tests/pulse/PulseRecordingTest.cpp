// Recording through a real sound server: speech played into the private server's microphone
// sink is captured through PortAudio by the transport and must be found, whole and in its place,
// in the section the recording leaves in the document.
#include "PulseServer.h"
#include "SignalMeasure.h"
#include "TransportHarness.h"

#include "fakes/TempDir.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <sndfile.h>

namespace {

// Mono 16-bit samples of a WAV file and its rate; empty when it cannot be read.
std::vector<int16_t> ReadWav(const std::string &file, int &rate)
{
    SF_INFO info{};
    SNDFILE *f = sf_open(file.c_str(), SFM_READ, &info);
    std::vector<int16_t> mono;
    if (!f)
        return mono;
    std::vector<int16_t> frames(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(f, frames.data(), info.frames);
    sf_close(f);
    for (sf_count_t i = 0; i < got; ++i)
        mono.push_back(frames[static_cast<size_t>(i * info.channels)]);
    rate = info.samplerate;
    return mono;
}

} // namespace

using PulseRecording = OnPulseServer;

TEST_P(PulseRecording, SpeechPlayedIntoTheMicrophoneIsFoundInTheNewSection)
{
    TempDir dir;
    const std::string speechFile = dir.file("speech.wav");
    ASSERT_EQ(QProcess::execute("espeak-ng", {"-w", QString::fromStdString(speechFile),
                                              "Sound travels through air as a pressure wave."}),
              0)
        << "espeak-ng did not speak (scripts/install-deps.sh installs it)";
    int speechRate = 0;
    const std::vector<int16_t> speech = ReadWav(speechFile, speechRate);
    ASSERT_GT(speech.size(), static_cast<size_t>(speechRate)) << "less than a second of speech";

    SilentHost host;
    LectureDocument doc;
    Transport t{host, doc};
    constexpr int kRate = 44100;
    OpenDocumentWith(t, dir.path() + "/", {1, kRate, 16}, {});
    // A null sink nobody asks for short steps renders in long ones, and a recording that starts
    // then receives its first audio only seconds later. A listener that asks for short steps
    // keeps the microphone delivering as a sound card's does.
    PulseServer::Recorder listener("mic.monitor", kRate, 20);
    ASSERT_TRUE(listener.Started()) << "parec did not start";
    t.recButtonClick();
    ASSERT_TRUE(t.Recording()) << (host.messages.empty() ? std::string() : host.messages.back());
    RunWhile(t, [] { return true; }, 1000);
    auto talk = server->Play("mic", QString::fromStdString(speechFile));
    EXPECT_TRUE(RunWhile(t, [&] { return talk->state() != QProcess::NotRunning; }, 60000)) << "paplay did not end";
    EXPECT_EQ(talk->exitCode(), 0) << talk->readAllStandardError().toStdString();
    RunWhile(t, [] { return true; }, 1000);
    t.stopButtonClick();
    ASSERT_FALSE(t.Recording());
    ASSERT_EQ(t.Doc.FSectionCount, 1) << "the recording became a section";

    const std::vector<uint8_t> bytes = CurrentSectionBytes(t);
    std::vector<int16_t> section(bytes.size() / 2);
    for (size_t i = 0; i < section.size(); ++i)
        section[i] = ReadPcmSample(bytes.data(), i, false);
    const double seconds = double(section.size()) / kRate;
    const double speechSeconds = double(speech.size()) / speechRate;
    EXPECT_GE(seconds, speechSeconds + 1.5) << "a second of room before the speech and after it";

    // Energy in 10 ms windows: the recorded speech has the shape of the spoken one.
    const TEnvelopeMatch match =
        FindEnvelope(EnergyEnvelope(section, kRate / 100), EnergyEnvelope(speech, static_cast<size_t>(speechRate / 100)));
    const double at = match.Offset / 100.0;
    std::cout << "speech of " << speechSeconds << " s found at " << at << " s of a " << seconds
              << " s section, envelope correlation " << match.Correlation << "\n";
    EXPECT_GE(match.Correlation, 0.9) << "the speech is in the section";
    EXPECT_GE(at, 0.9) << "the speech began a second after the recording";
    EXPECT_LE(at + speechSeconds, seconds) << "the whole speech is in the section";
    EXPECT_LE(at, 3.0) << "the speech lies where it was played";
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
}

namespace {

std::vector<int16_t> Samples(const std::vector<uint8_t> &bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = ReadPcmSample(bytes.data(), i, false);
    return samples;
}

} // namespace

// Three 5 s sections recorded one after the other while a tone without pauses plays into the
// microphone: no section has a break the sound server's own client (parec on the same source,
// in short steps) did not hear as well.
TEST_P(PulseRecording, FiveSecondSectionsOfAToneWithoutPausesHaveNoBreaks)
{
    TempDir dir;
    constexpr int kRate = 44100;
    const std::string sweepFile = dir.file("sweep.wav");
    ASSERT_TRUE(WriteMonoWav(sweepFile, kRate, Sweep(kRate, 24.0)));

    SilentHost host;
    LectureDocument doc;
    Transport t{host, doc};
    OpenDocumentWith(t, dir.path() + "/", {1, kRate, 16}, {});
    PulseServer::Recorder listener("mic.monitor", kRate, 20);
    ASSERT_TRUE(listener.Started()) << "parec did not start";
    auto tone = server->Play("mic", QString::fromStdString(sweepFile));
    RunWhile(t, [] { return true; }, 500);

    constexpr double kTrim = 0.3; // the first and last moments of a section, where the tone may still be on its way
    double worstSectionGapMs = 0;
    for (int section = 1; section <= 3; ++section) {
        t.recButtonClick();
        ASSERT_TRUE(t.Recording()) << (host.messages.empty() ? std::string() : host.messages.back());
        RunWhile(t, [] { return true; }, 5000);
        t.stopButtonClick();
        ASSERT_FALSE(t.Recording());
        ASSERT_EQ(t.Doc.FSectionCount, section);
        std::vector<int16_t> samples = Samples(CurrentSectionBytes(t));
        const auto trim = static_cast<size_t>(kTrim * kRate);
        ASSERT_GT(samples.size(), 2 * trim + kRate) << "section " << section << " holds more than a second";
        samples = std::vector<int16_t>(samples.begin() + static_cast<ptrdiff_t>(trim), samples.end() - static_cast<ptrdiff_t>(trim));
        const TPlayedSignal heard = MeasurePlayed(samples, 1000, kRate / 100);
        ASSERT_TRUE(heard.Heard) << "section " << section << " holds the tone";
        const double gapMs = 1000.0 * double(heard.LongestGap) / kRate;
        // Quiet at its very start or end would be the tone still on its way, not a break.
        EXPECT_LE(heard.First, static_cast<size_t>(kRate / 100)) << "section " << section << " begins with the tone";
        EXPECT_GE(heard.Last + kRate / 100, samples.size()) << "section " << section << " ends with the tone";
        std::cout << PulseServer::Name(GetParam()) << ": section " << section << " of "
                  << double(samples.size()) / kRate + 2 * kTrim << " s, breaks of 10 ms or more: " << heard.Gaps
                  << ", longest " << gapMs << " ms\n";
        worstSectionGapMs = std::max(worstSectionGapMs, gapMs);
        RunWhile(t, [] { return true; }, 300);
    }
    const std::vector<int16_t> reference = listener.Samples();
    const TPlayedSignal ref = MeasurePlayed(reference, 1000, kRate / 100);
    const double refGapMs = 1000.0 * double(ref.LongestGap) / kRate;
    std::cout << PulseServer::Name(GetParam()) << ": the server's own client heard breaks of 10 ms or more: "
              << ref.Gaps << ", longest " << refGapMs << " ms\n";
    EXPECT_LE(worstSectionGapMs, std::max(20.0, refGapMs + 20.0)) << "a break the server's own client did not hear";
    tone->kill();
    tone->waitForFinished(5000);
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
}

INSTANTIATE_ON_SOUND_SERVERS(PulseRecording);
