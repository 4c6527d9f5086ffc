// The wave-sound component plays what the codec layer decodes: wave files in formats other than
// PCM, written by sox, come out as PCM of the same rate and length.
#include "app/WaveSoundDecoder.h"
#include "fakes/TempDir.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

QByteArray soxWave(const TempDir &dir, const QStringList &encoding, const char *name)
{
    const QString path = QString::fromStdString(dir.file(name));
    QStringList args{"-n", "-r", "8000", "-c", "1"};
    args << encoding << path << "synth" << "0.5" << "sine" << "440";
    if (QProcess::execute("sox", args) != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(WaveSoundDecoder, WavesInOtherFormatsPlayAsTheCodecLayerDecodesThem)
{
    if (QStandardPaths::findExecutable("sox").isEmpty())
        GTEST_SKIP() << "sox is not installed";
    WaveSoundDecoder::Install();
    TempDir dir;
    const struct {
        QStringList encoding;
        const char *name;
    } cases[] = {{{"-e", "a-law"}, "alaw.wav"}, {{"-e", "mu-law"}, "ulaw.wav"}, {{"-e", "ima-adpcm"}, "ima.wav"},
                 {{"-e", "ms-adpcm"}, "ms.wav"}, {{"-e", "gsm-full-rate"}, "gsm.wav"}};
    for (const auto &c : cases) {
        const QByteArray bytes = soxWave(dir, c.encoding, c.name);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        const auto pcm = WaveSound::ParseWave(bytes);
        ASSERT_TRUE(pcm) << c.name;
        EXPECT_EQ(pcm->Format.SampleRate, 8000) << c.name;
        EXPECT_EQ(pcm->Format.Channels, 1) << c.name;
        // Half a second, and at most a few blocks more that a block codec pads (GSM: 320 frames).
        const int64_t frames = static_cast<int64_t>(pcm->Samples.size()) / pcm->Format.BlockAlign();
        EXPECT_GE(frames, 4000) << c.name;
        EXPECT_LE(frames, 4000 + 3 * 320) << c.name;
    }
    WaveSound::SetDecoder({});
}

TEST(WaveSoundDecoder, AFormatWithoutBlocksDecodesToNothing)
{
    WaveSound::EncodedWave wave;
    wave.FormatTag = 6; // A-law, but with block align and channels 0
    wave.FormatChunk = QByteArray("\x06\x00\x00\x00\x40\x1f\x00\x00\x00\x00\x00\x00\x00\x00\x08\x00", 16);
    wave.Data = QByteArray(1000, '\x55');
    EXPECT_FALSE(WaveSoundDecoder::Decode(wave));
}
