#pragma once
// A private PulseAudio server for the tests of this program (scripts/pulse-server.sh in a
// temporary folder of its own, so test programs can run side by side). Starting it also points
// this process at it: the sound server, ALSA's configuration (its default device goes to the
// server) and the choice of the real backend, all before PortAudio starts, which reads them once.
//
// The server has two null sinks: "speakers", the default output (speakers.monitor hears what
// was played) and "mic", whose monitor is the default input (what is played into it is what a
// recording captures).
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <vector>

class PulseServer {
public:
    // The server of this test program, started at its first use; nullptr (with Error() telling
    // why) when it cannot start here.
    static PulseServer *Get();
    static QString Error();
    // Ends the server of this test program.
    static void Shut();

    QString Folder() const { return FDir.path(); }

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
    PulseServer() = default;
    bool Start(QString &error);
    QTemporaryDir FDir;
};

// A test on the server of this test program, skipped where no server can start.
class OnPulseServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = PulseServer::Get();
        if (!server)
            GTEST_SKIP() << "no PulseAudio server could be started here: " << PulseServer::Error().toStdString();
    }
    PulseServer *server = nullptr;
};
