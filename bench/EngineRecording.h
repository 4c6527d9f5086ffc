#pragma once
// The recording engine writing into a working cassette of its own, without a window: the host
// and the start the recording benchmarks share.
#include "recorder/RecordingEngine.h"
#include "recorder/RecordingEngineSession.h"
#include "recorder/SectionDirectory.h"

#include <QTemporaryDir>
#include <fstream>
#include <memory>

class SessionHost : public IRecordingHost {
public:
    explicit SessionHost(RecordingSession &s) : session(s) {}
    bool WriteRecordedAudio(const uint8_t *d, size_t n) override { return session.Write(d, n); }
    int64_t DocumentSize() override { return session.TargetSize(); }
    std::string WorkingFolder() override { return folder; }
    void ShowRecordingState(const std::string &) override {}
    void ShowRecordingCounter(int64_t) override {}
    void ShowRecordingLevel(const uint8_t *, size_t, int) override {}
    void RecordingMustStop(TRecordAbort) override { stopped = true; }
    void ShowDeviceMessage(const std::string &) override {}
    RecordingSession &session;
    std::string folder;
    bool stopped = false;
};

// An empty working cassette in its own folder and an engine recording into it at 44.1 kHz,
// 16 bits, with the given channels.
struct EngineRecording {
    QTemporaryDir dir;
    RecordingSession session;
    SessionHost host{session};
    RecordingEngine engine{host};

    // False when the recording cannot start.
    bool Start(int channels)
    {
        const std::string cassette = dir.filePath("~$mvkiv.cas").toStdString();
        {
            std::ofstream empty(cassette, std::ios::binary);
            SectionDirectory d;
            d.FormatWord = MakePcmFormatWord(static_cast<uint32_t>(channels), 16, 44100);
            const std::string bytes = d.Bytes();
            empty.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        host.folder = dir.path().toStdString();
        engine.Format = {channels, 44100, 16};
        if (session.Begin(cassette, dir.filePath("~$mvkiv.ins").toStdString(), false, 0, 0, 0, 0, 2) !=
                RecordingSession::TStart::Ok ||
            !engine.OpenWaveIn())
            return false;
        engine.Recording = true;
        engine.StartWaveIn();
        return true;
    }
    void Finish()
    {
        engine.CloseWaveIn();
        engine.Recording = false;
        session.Finish(std::string(128, ' '));
    }
};
