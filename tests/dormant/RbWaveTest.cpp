// The wave-sound component: its stored form, file and embedded modes, damaged stored data, and
// playing through the sound layer (a recording device here), a new sound replacing the last.
#include <gtest/gtest.h>

#include "dormant/LeBytes.h"
#include "dormant/RbWave.h"
#include "dormant/WaveSound.h"
#include "platform/WaveOut.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct Recorded {
    int opens = 0, resets = 0;
    TWaveFormat format;
    std::vector<std::shared_ptr<TWaveBuffer>> blocks;
};

class RecordingOut : public WaveOut {
public:
    explicit RecordingOut(Recorded &r) : FRec(r) {}
    int Open(const TWaveFormat &format) override
    {
        ++FRec.opens;
        FRec.format = format;
        FOpen = true;
        return 0;
    }
    int Write(const TWaveBufferPtr &block) override
    {
        FRec.blocks.push_back(block);
        return 0;
    }
    int Pause() override { return 0; }
    int Restart() override { return 0; }
    int Reset() override
    {
        ++FRec.resets;
        return 0;
    }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    int64_t PositionBytes() override { return 0; }

private:
    Recorded &FRec;
    bool FOpen = false;
};

QByteArray wav(int channels, int rate, const QByteArray &samples)
{
    QByteArray b;
    LeWriter w(b);
    w.U32(0x46464952);
    w.U32(uint32_t(36 + samples.size()));
    w.U32(0x45564157);
    w.U32(0x20746D66);
    w.U32(16);
    w.U16(1);
    w.U16(uint16_t(channels));
    w.U32(uint32_t(rate));
    w.U32(uint32_t(rate * channels * 2));
    w.U16(uint16_t(channels * 2));
    w.U16(16);
    w.U32(0x61746164);
    w.U32(uint32_t(samples.size()));
    w.Bytes(samples);
    return b;
}

} // namespace

TEST(RbWave, StoredFormRoundTrip)
{
    TRbWaveData data;
    data.FileName = "a.wav";
    const QByteArray bytes(44, 'w');
    data.SetWaveBytes(44, bytes.constData());
    QByteArray stored;
    LeWriter out(stored);
    data.WriteWaveData(out);
    EXPECT_EQ(stored.size(), 58);
    EXPECT_EQ(stored.left(14), QByteArray::fromHex("01 05000000 612E776176 2C000000"));
    TRbWaveData back;
    LeReader in(stored);
    back.ReadWaveData(in);
    EXPECT_EQ(back.FileName, "a.wav");
    EXPECT_EQ(*back.Bytes(), bytes);

    // File mode: assigning keeps no bytes; the stored count is 0.
    TRbWaveData file;
    file.Embedded = false;
    file.FileName = "x.wav";
    TRbWave wave;
    wave.SetWave(file);
    EXPECT_EQ(wave.Wave().Size(), 0);
    EXPECT_FALSE(wave.Empty());
    TRbWave empty;
    EXPECT_TRUE(empty.Empty());
}

TEST(RbWave, DamagedStoredDataIsRefused)
{
    auto stored = [](int8_t flag, int32_t n, const QByteArray &name, int32_t s, const QByteArray &bytes) {
        QByteArray b;
        LeWriter w(b);
        w.U8(uint8_t(flag));
        w.I32(n);
        w.Bytes(name);
        w.I32(s);
        w.Bytes(bytes);
        return b;
    };
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"negative name length", stored(1, -1, "", 0, "")},
        {"name length past the end", stored(1, 100, "ab", 0, "")},
        {"name length 2^31-1", stored(1, INT32_MAX, "ab", 0, "")},
        {"sound longer than the data", stored(1, 1, "a", 1000000, "xyz")},
        {"truncated", QByteArray("\x01\x00", 2)},
    };
    for (const auto &c : cases) {
        TRbWaveData data;
        data.SetWaveBytes(3, "old");
        LeReader in(c.bytes);
        EXPECT_THROW(data.ReadWaveData(in), EMvFormatError) << c.what;
        EXPECT_EQ(data.Size(), 0) << c.what;
    }
    // A count of 0 or below is an empty sound.
    TRbWaveData data;
    const QByteArray none = stored(1, 0, "", -5, "");
    LeReader in(none);
    data.ReadWaveData(in);
    EXPECT_TRUE(data.IsSoundEmpty());
}

TEST(RbWave, PlaysThroughTheSoundLayerAndFileMode)
{
    Recorded rec;
    WaveSound::SetDeviceFactory([&] { return std::make_unique<RecordingOut>(rec); });
    QTemporaryDir dir;
    const QString path = dir.filePath("stereo.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav(2, 22050, QByteArray(400, '\x10')));
    f.close();

    TRbWave wave;
    wave.Wave().LoadWaveFile(path.toStdString());
    EXPECT_EQ(wave.Wave().FileName, path.toStdString());
    wave.Play();
    EXPECT_EQ(rec.opens, 1);
    EXPECT_EQ(rec.format.Channels, 2);
    EXPECT_EQ(rec.format.SampleRate, 22050);
    ASSERT_EQ(rec.blocks.size(), 1u);
    EXPECT_EQ(rec.blocks[0]->Data.size(), 400u);

    // Clearing while it sounds frees nothing the device reads; a new sound replaces the old one.
    wave.Wave().ClearWave();
    TRbWave other;
    other.Wave().Embedded = false;
    other.Wave().FileName = path.toStdString();
    other.Play();
    EXPECT_EQ(rec.resets, 1);
    EXPECT_EQ(rec.opens, 2);

    // A missing file keeps the old name and clears the bytes; garbage plays nothing.
    wave.Wave().LoadWaveFile(dir.filePath("missing.wav").toStdString());
    EXPECT_EQ(wave.Wave().FileName, path.toStdString());
    EXPECT_EQ(wave.Wave().Size(), 0);
    EXPECT_FALSE(WaveSound::PlayAsync(std::make_shared<const QByteArray>("RIFF....WAVEjunk")));
    EXPECT_FALSE(WaveSound::ParseWave(wav(1, 8000, QByteArray(10, 'x')).left(30)));
    WaveSound::SetDeviceFactory([] { return std::unique_ptr<WaveOut>(); });
}
