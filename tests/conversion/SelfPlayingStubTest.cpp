// The self-playing stub: a file made of "Message.src" and a WAV file, or "Message.src", "UUUU",
// six header words and an MP3 file, plays (here: dumps) the audio it carries.
#include "fakes/TempDir.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using Bytes = QByteArray;

const QString StubPath = QStringLiteral(QUORVEL_BIN_DIR "/Message.src");
constexpr int Rate = 22050;
constexpr int Seconds = 5;

void PutLE(Bytes &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char(v >> (8 * i)));
}

// 16-bit mono samples of a 440 Hz tone.
Bytes Tone()
{
    Bytes pcm;
    for (int i = 0; i < Rate * Seconds; ++i)
        PutLE(pcm, uint32_t(int16_t(std::lround(12000 * std::sin(2 * M_PI * 440 * i / Rate)))), 2);
    return pcm;
}

// A WAV file with an extra chunk before its data, so that the data's place is really looked up.
Bytes Wav(const Bytes &pcm)
{
    Bytes wav("RIFF");
    PutLE(wav, uint32_t(4 + 24 + 12 + 8 + pcm.size()), 4);
    wav.append("WAVEfmt ");
    PutLE(wav, 16, 4);
    PutLE(wav, 1, 2);
    PutLE(wav, 1, 2);
    PutLE(wav, Rate, 4);
    PutLE(wav, Rate * 2, 4);
    PutLE(wav, 2, 2);
    PutLE(wav, 16, 2);
    wav.append("LIST");
    PutLE(wav, 4, 4);
    wav.append("INFO");
    wav.append("data");
    PutLE(wav, uint32_t(pcm.size()), 4);
    return wav + pcm;
}

Bytes ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : Bytes();
}

bool WriteAll(const QString &path, const Bytes &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes the self-playing file, runs it with --dump-pcm and returns the dump.
Bytes RunSelfPlaying(const TempDir &dir, const Bytes &payload)
{
    const QString exe = QString::fromStdString(dir.file("message.run"));
    const QString dump = QString::fromStdString(dir.file("dump.pcm"));
    EXPECT_TRUE(WriteAll(exe, ReadAll(StubPath) + payload));
    QFile::setPermissions(exe, QFile::permissions(exe) | QFile::ExeOwner);
    QProcess run;
    run.start(exe, {"--dump-pcm", dump});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return ReadAll(dump);
}

} // namespace

TEST(SelfPlayingStub, PlaysTheAppendedWavExactly)
{
    ASSERT_TRUE(QFile::exists(StubPath));
    TempDir dir;
    const Bytes pcm = Tone();
    EXPECT_EQ(RunSelfPlaying(dir, Wav(pcm)), pcm);
}

TEST(SelfPlayingStub, PlaysTheAppendedMp3)
{
    ASSERT_TRUE(QFile::exists(StubPath));
    TempDir dir;
    const Bytes pcm = Tone();
    const QString wavPath = QString::fromStdString(dir.file("tone.wav"));
    const QString mp3Path = QString::fromStdString(dir.file("tone.mp3"));
    ASSERT_TRUE(WriteAll(wavPath, Wav(pcm)));
    QProcess lame;
    lame.start("lame", {"--quiet", "-b", "64", wavPath, mp3Path});
    ASSERT_TRUE(lame.waitForFinished(60000)) << "the lame program is needed";
    ASSERT_EQ(lame.exitCode(), 0);
    const Bytes mp3 = ReadAll(mp3Path);
    ASSERT_FALSE(mp3.isEmpty());

    Bytes payload("UUUU");
    for (uint32_t word : {uint32_t(Rate), 5000u, 64u, uint32_t(Rate), 0u, 0u})
        PutLE(payload, word, 4);
    const Bytes dump = RunSelfPlaying(dir, payload + mp3);

    // The same length within one frame (576 samples at this rate) ...
    const qsizetype samples = dump.size() / 2;
    EXPECT_NEAR(double(samples), double(Rate * Seconds), 576.0);
    // ... and the same tone: a small error against the source where both have samples.
    const auto *a = reinterpret_cast<const int16_t *>(pcm.constData());
    const auto *b = reinterpret_cast<const int16_t *>(dump.constData());
    double signal = 0, error = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(samples, Rate * Seconds); ++i) {
        signal += double(a[i]) * a[i];
        error += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    ASSERT_GT(signal, 0);
    EXPECT_GT(10 * std::log10(signal / std::max(error, 1.0)), 20.0);   // dB
}

TEST(SelfPlayingStub, WithoutAudioItSaysSo)
{
    ASSERT_TRUE(QFile::exists(StubPath));
    QProcess run;
    run.start(StubPath, {"--dump-pcm", "/dev/null"});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 1);
    EXPECT_TRUE(run.readAllStandardError().contains("No message"));
}
