#include "PulseServer.h"

#include "platform/AudioFormat.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

struct Slot {
    std::unique_ptr<PulseServer> Server;
    QString Error;
    bool Tried = false;
};
Slot servers[2];
Slot &slotOf(SoundServerKind kind) { return servers[kind == SoundServerKind::PipeWire ? 1 : 0]; }
// The server in use, whose folder the recorders write into.
const PulseServer *current = nullptr;

// The server ends with the test program, not at the first test that is done with it.
class ServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { PulseServer::Shut(); }
};
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

} // namespace

PulseServer *PulseServer::Get(SoundServerKind kind)
{
    Slot &slot = slotOf(kind);
    if (!slot.Tried) {
        slot.Tried = true;
        std::unique_ptr<PulseServer> s(new PulseServer(kind));
        if (s->Start(slot.Error))
            slot.Server = std::move(s);
    }
    return slot.Server.get();
}

QString PulseServer::Error(SoundServerKind kind) { return slotOf(kind).Error; }

void PulseServer::Shut()
{
    current = nullptr;
    for (Slot &slot : servers) {
        if (!slot.Server)
            continue;
        QProcess::execute(slot.Server->Script(), {"stop", slot.Server->Folder()});
        slot.Server.reset();
    }
}

QString PulseServer::Script() const
{
    return FKind == SoundServerKind::PipeWire ? QStringLiteral(QUORVEL_PIPEWIRE_SCRIPT) : QStringLiteral(QUORVEL_PULSE_SCRIPT);
}

void PulseServer::Use() const
{
    for (const auto &[name, value] : FEnvironment)
        qputenv(name.constData(), value);
    qputenv("QUORVEL_AUDIO", "portaudio");
    current = this;
}

bool PulseServer::Start(QString &error)
{
    if (!FDir.isValid()) {
        error = "no temporary folder";
        return false;
    }
    QProcess p;
    // The server ends by itself should this program die first: PulseAudio a minute after its
    // last client, PipeWire once this program has gone.
    p.start(Script(), {"start", FDir.path(),
                       FKind == SoundServerKind::PipeWire ? QString::number(QCoreApplication::applicationPid())
                                                          : QStringLiteral("60")});
    if (!p.waitForFinished(90000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        if (error.isEmpty())
            error = p.errorString();
        return false;
    }
    // The script prints NAME=VALUE lines: the environment of a client of this server.
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            FEnvironment.emplace_back(line.left(eq), line.mid(eq + 1));
    }
    return true;
}

PulseServer::Recorder::Recorder(const QString &source, int rate, int latencyMs)
    : FFile(current ? current->Folder() + "/recorded-" + QString::number(reinterpret_cast<quintptr>(this)) + ".raw"
                    : QString())
{
    if (FFile.isEmpty())
        return;
    FProcess.setStandardOutputFile(FFile);
    QStringList arguments{"-d", source, "--raw", "--format=s16le", "--channels=1", "--rate=" + QString::number(rate)};
    if (latencyMs > 0)
        arguments << "--latency-msec=" + QString::number(latencyMs);
    FProcess.start("parec", arguments);
    FStarted = FProcess.waitForStarted(10000);
    // An idle null sink wakes only after a while (up to its two-second block): recording counts
    // as started once the first samples have arrived, so nothing played afterwards is missed.
    for (int waited = 0; FStarted && QFileInfo(FFile).size() == 0 && waited < 100; ++waited)
        QThread::msleep(100);
    FStarted = FStarted && QFileInfo(FFile).size() > 0;
}

PulseServer::Recorder::~Recorder()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    if (!FFile.isEmpty())
        QFile::remove(FFile);
}

std::vector<int16_t> PulseServer::Recorder::Samples()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }
    QFile f(FFile);
    std::vector<int16_t> samples;
    if (!f.open(QIODevice::ReadOnly))
        return samples;
    const QByteArray bytes = f.readAll();
    samples.resize(static_cast<size_t>(bytes.size() / 2));
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = ReadPcmSample(data, i, false);
    return samples;
}

std::unique_ptr<QProcess> PulseServer::Play(const QString &sink, const QString &wavFile) const
{
    auto p = std::make_unique<QProcess>();
    p->start("paplay", {"-d", sink, wavFile});
    p->waitForStarted(10000);
    return p;
}
