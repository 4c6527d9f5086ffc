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

TEST_F(PulseRecording, SpeechPlayedIntoTheMicrophoneIsFoundInTheNewSection)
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
