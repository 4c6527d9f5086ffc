#pragma once
// Private sound servers for the tests of this program, each in a temporary folder of its own so
// test programs can run side by side: PulseAudio (scripts/pulse-server.sh) and PipeWire with
// pipewire-pulse and wireplumber (scripts/pipewire-server.sh). Use() points this process at one:
// the sound server, ALSA's configuration (its default device goes to the server) and the choice
// of the real backend. Both servers take clients through the PulseAudio protocol, which ALSA's
// plug-in reads at every open, so one test program can use both in turn.
//
// Each server has two null sinks: "speakers", the default output (speakers.monitor hears what
// was played) and "mic", whose monitor is the default input (what is played into it is what a
// recording captures).
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

enum class SoundServerKind { PulseAudio, PipeWire };

class PulseServer {
public:
    // The server of that kind of this test program, started at its first use; nullptr (with
    // Error() telling why) when it cannot start here.
    static PulseServer *Get(SoundServerKind kind = SoundServerKind::PulseAudio);
    static QString Error(SoundServerKind kind = SoundServerKind::PulseAudio);
    // Ends the servers of this test program.
    static void Shut();
    static std::string Name(SoundServerKind kind) { return kind == SoundServerKind::PipeWire ? "PipeWire" : "PulseAudio"; }

    QString Folder() const { return FDir.path(); }
    SoundServerKind Kind() const { return FKind; }
    // Points this process (and the programs it starts) at this server.
    void Use() const;

    // Records a source as mono 16-bit samples at the given rate until Samples() is asked for.
    // With latencyMs the source is asked to deliver in pieces that short (a null sink then runs
    // in such short steps, as a sound card does); else the server chooses (long steps).
    class Recorder {
    public:
        Recorder(const QString &source, int rate, int latencyMs = 0);
        ~Recorder();
        bool Started() const { return FStarted; }
        // Stops recording and returns everything recorded.
        std::vector<int16_t> Samples();

    private:
        QProcess FProcess;
        QString FFile;
        bool FStarted = false;
    };

    // Plays a WAV file into a sink without waiting for its end.
    std::unique_ptr<QProcess> Play(const QString &sink, const QString &wavFile) const;

private:
    explicit PulseServer(SoundServerKind kind) : FKind(kind) {}
    bool Start(QString &error);
    QString Script() const;
    SoundServerKind FKind;
    QTemporaryDir FDir;
    std::vector<std::pair<QByteArray, QByteArray>> FEnvironment; // what a client of it needs
};

// A test on each sound server, skipped (with the reason) where that server cannot start.
class OnPulseServer : public ::testing::TestWithParam<SoundServerKind> {
protected:
    void SetUp() override
    {
        server = PulseServer::Get(GetParam());
        if (!server)
            GTEST_SKIP() << "no " << PulseServer::Name(GetParam())
                         << " server could be started here: " << PulseServer::Error(GetParam()).toStdString();
        server->Use();
    }
    PulseServer *server = nullptr;
};

// Runs the tests of a suite on both servers, named after them.
#define INSTANTIATE_ON_SOUND_SERVERS(suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Servers, suite,                                                                   \
                             ::testing::Values(SoundServerKind::PulseAudio, SoundServerKind::PipeWire),        \
                             [](const ::testing::TestParamInfo<SoundServerKind> &info) {                       \
                                 return PulseServer::Name(info.param);                                         \
                             })
