// The wave-sound component: its stored form, file and embedded modes, damaged stored data, and
// playing through the sound layer (a recording device here), a new sound replacing the last.
#include <gtest/gtest.h>

#include "dormant/LeBytes.h"
#include "dormant/RbWave.h"
#include "dormant/WaveSound.h"
#include "platform/WaveOut.h"
#include "Components/Uc/UcFiler.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// The results live outside the device because the factory gives the device away in a unique_ptr.
// The test can then read the counts, the format and the blocks without reaching the device itself.
// The blocks are held by shared pointer, so their samples stay readable after the sound that made
// them has been cleared.
struct Recorded {
    int opens = 0, resets = 0;
    TWaveFormat format;
    std::vector<std::shared_ptr<TWaveBuffer>> blocks;
};

// A device that takes its blocks at once and plays nothing: both positions stay at 0 and Reset
// only counts. It holds a reference to the Recorded, which must therefore outlive it.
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
    int64_t ResetPositionBytes() const override { return 0; }

private:
    Recorded &FRec;
    bool FOpen = false;
};

// Builds a 16-bit PCM wave file with a 44-byte header, the samples following from byte 44. The
// fixed layout matters to the callers: the mu-law test patches fields by offset, and another test
// cuts the file inside its format chunk.
QByteArray wav(int channels, int rate, const QByteArray &samples)
{
    QByteArray b;
    LeWriter w(b);
    w.U32(0x46464952);
    // The size field counts what follows its own 8 bytes: 44 - 8 = 36 header bytes plus the
    // samples, so 436 for 400 bytes of samples.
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
    // 58 is 1 flag byte, 4 bytes of name length, 5 of name, 4 of sound length and 44 of sound. The
    // first 14 bytes, up to the sound, are then compared exactly; 2C is 44.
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
    // In file mode the name alone makes a sound, so a size of 0 does not mean empty here.
    EXPECT_FALSE(wave.Empty());
    TRbWave empty;
    EXPECT_TRUE(empty.Empty());
}

TEST(RbWave, DamagedStoredDataIsRefused)
{
    // The two lengths are written as given, apart from the bytes that follow them, so a case can
    // announce more than it holds.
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
        // An earlier sound is put in first, so that the size of 0 after the exception shows that a
        // refused read drops the old bytes instead of keeping them.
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
    // 400 bytes are 100 stereo frames of 4 bytes; they must reach the device as one block without
    // the 44 header bytes.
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
    // The one reset comes from the second Play, which stops the first sound before the device is
    // opened again.
    EXPECT_EQ(rec.resets, 1);
    EXPECT_EQ(rec.opens, 2);

    // A missing file keeps the old name and clears the bytes; garbage plays nothing.
    wave.Wave().LoadWaveFile(dir.filePath("missing.wav").toStdString());
    EXPECT_EQ(wave.Wave().FileName, path.toStdString());
    EXPECT_EQ(wave.Wave().Size(), 0);
    EXPECT_FALSE(WaveSound::PlayAsync(std::make_shared<const QByteArray>("RIFF....WAVEjunk")));
    // The first 30 bytes end inside the format chunk, whose 16 bytes run from 20 to 35, so there
    // is no complete format to parse.
    EXPECT_FALSE(WaveSound::ParseWave(wav(1, 8000, QByteArray(10, 'x')).left(30)));
    // The installed factory refers to the local rec, so it is replaced before rec goes out of
    // scope.
    WaveSound::SetDeviceFactory([] { return std::unique_ptr<WaveOut>(); });
}

namespace {

// G.711 mu-law, from its definition: the byte inverted, then sign, 3-bit exponent, 4-bit mantissa.
int16_t muLaw(uint8_t byte)
{
    // For byte 0x00, u is 0xFF: the mantissa gives (120 + 132) << 7 = 32256, and the set sign bit
    // gives 132 - 32256 = -32124. Byte 0x80 gives 32124, while 0xFF and 0x7F both come to 0.
    const uint8_t u = uint8_t(~byte);
    const int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7);
    return int16_t((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

} // namespace

TEST(RbWave, AWaveInAnotherFormatPlaysAsTheDecoderDecodesIt)
{
    Recorded rec;
    WaveSound::SetDeviceFactory([&] { return std::make_unique<RecordingOut>(rec); });
    // A mu-law wave file: format tag 7, mono, 8000 Hz, 8 bits.
    QByteArray file = wav(1, 8000, QByteArray("\xFF\x7F\x00\x80\x10", 5));
    // Each patch covers two 16-bit fields, low half first: tag 7 and 1 channel at offset 20, then
    // a 1-byte frame and 8 bits at offset 32.
    LeWriter(file).PatchI32(20, 0x00010007);
    LeWriter(file).PatchI32(32, 0x00080001);
    const auto bytes = std::make_shared<const QByteArray>(file);
    EXPECT_FALSE(WaveSound::PlayAsync(bytes)) << "no decoder: not played";

    int calls = 0;
    WaveSound::SetDecoder([&](const WaveSound::EncodedWave &in) -> std::optional<WaveSound::PcmWave> {
        ++calls;
        EXPECT_EQ(in.FormatTag, 7);
        // The decoder gets the 16 bytes of the format chunk without the chunk's own 8-byte
        // heading.
        EXPECT_EQ(in.FormatChunk.size(), 16);
        WaveSound::PcmWave out;
        out.Format = TWaveFormat{1, 8000, 16};
        for (char c : in.Data) {
            const int16_t v = muLaw(uint8_t(c));
            // Low byte first, as 16-bit PCM is stored; the 5 input bytes become the 10 bytes
            // checked below.
            out.Samples.push_back(uint8_t(v & 0xFF));
            out.Samples.push_back(uint8_t((v >> 8) & 0xFF));
        }
        return out;
    });
    TRbWave wave;
    wave.Wave().SetWaveBytes(int32_t(file.size()), file.constData());
    wave.Play();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(rec.blocks.size(), 1u);
    EXPECT_EQ(rec.format.Bits, 16);
    const std::vector<uint8_t> &played = rec.blocks[0]->Data;
    ASSERT_EQ(played.size(), 10u);
    auto sample = [&](size_t i) { return int16_t(played[2 * i] | (played[2 * i + 1] << 8)); };
    EXPECT_EQ(sample(0), 0);
    EXPECT_EQ(sample(1), 0);
    EXPECT_EQ(sample(2), -32124);
    EXPECT_EQ(sample(3), 32124);
    // The decoder refers to the local calls, so it is removed before the test ends.
    WaveSound::SetDecoder(nullptr);
    WaveSound::SetDeviceFactory([] { return std::unique_ptr<WaveOut>(); });
}

TEST(RbWave, TheSoundIsPartOfTheFormsStream)
{
    TRbWave wave;
    wave.Wave().FileName = "a.wav";
    const QByteArray sound(44, 's');
    wave.Wave().SetWaveBytes(44, sound.constData());
    TMemoryStream stream;
    {
        TUcWriter writer(stream);
        writer.WriteProperties(&wave, [&](TUcFiler &f) { wave.DefineProperties(f); });
    }
    const QByteArray bytes(reinterpret_cast<const char *>(stream.Data().data()), qsizetype(stream.Data().size()));
    // The property "Wave.Data" as a binary value of 58 bytes: 1, 5, "a.wav", 44, the sound.
    QByteArray expected = QByteArray("\x09Wave.Data\x0A", 11);
    LeWriter w(expected);
    w.U32(58);
    w.U8(1);
    w.U32(5);
    w.Bytes("a.wav");
    w.U32(44);
    w.Bytes(sound);
    w.U8(0); // the end of the component's properties
    EXPECT_EQ(bytes, expected);

    stream.SetPosition(0);
    TRbWave back;
    TUcReader reader(stream);
    reader.ReadProperties(&back, [&](TUcFiler &f) { back.DefineProperties(f); });
    EXPECT_TRUE(back.Wave().Embedded);
    EXPECT_EQ(back.Wave().FileName, "a.wav");
    ASSERT_EQ(back.Wave().Size(), 44);
    EXPECT_EQ(*back.Wave().Bytes(), sound);

    // An empty sound writes no property, and reading a stream without it leaves the sound empty.
    TRbWave silent;
    TMemoryStream none;
    {
        TUcWriter writer(none);
        writer.WriteProperties(&silent, [&](TUcFiler &f) { silent.DefineProperties(f); });
    }
    // The single 0 is the mark that ends the property list, which is written even when there are
    // no properties.
    EXPECT_EQ(none.Data(), std::vector<uint8_t>{0});
    none.SetPosition(0);
    TUcReader emptyReader(none);
    TRbWave stays;
    emptyReader.ReadProperties(&stays, [&](TUcFiler &f) { stays.DefineProperties(f); });
    EXPECT_TRUE(stays.Empty());
}
