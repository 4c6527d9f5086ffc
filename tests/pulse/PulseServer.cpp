#include "PulseServer.h"

#include "platform/AudioFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<PulseServer> server;
QString startError;
bool tried = false;

QString Script() { return QStringLiteral(QUORVEL_PULSE_SCRIPT); }

// The server ends with the test program, not at the first test that is done with it.
class ServerEnvironment : public ::testing::Environment {
public:
    void TearDown() override { PulseServer::Shut(); }
};
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

} // namespace

PulseServer *PulseServer::Get()
{
    if (!tried) {
        tried = true;
        std::unique_ptr<PulseServer> s(new PulseServer);
        if (s->Start(startError))
            server = std::move(s);
    }
    return server.get();
}

QString PulseServer::Error() { return startError; }

void PulseServer::Shut()
{
    if (!server)
        return;
    QProcess::execute(Script(), {"stop", server->Folder()});
    server.reset();
}

bool PulseServer::Start(QString &error)
{
    if (!FDir.isValid()) {
        error = "no temporary folder";
        return false;
    }
    QProcess p;
    // The server ends by itself a minute after its last client should this program die first.
    p.start(Script(), {"start", FDir.path(), "60"});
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
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    qputenv("QUORVEL_AUDIO", "portaudio");
    return true;
}

PulseServer::Recorder::Recorder(const QString &source, int rate, int latencyMs)
    : FFile(server ? server->Folder() + "/recorded-" + QString::number(reinterpret_cast<quintptr>(this)) + ".raw"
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
