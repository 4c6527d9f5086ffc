/*
 * Plays one wave sound at a time: the file's chunks are parsed to PCM, through the decoder if need
 * be, and written as a single block to a newly opened device. The device, its factory and the
 * decoder are shared state in function-local statics, created on first use. No lock guards them,
 * so calls must not overlap.
 */
#include "WaveSound.h"

#include "LeBytes.h"
#include "platform/AudioDevices.h"

#include <QFile>

namespace WaveSound {
namespace {

std::function<std::unique_ptr<WaveOut>()> &factory()
{
    static std::function<std::unique_ptr<WaveOut>()> f = [] { return Audio::CreateWaveOut(); };
    return f;
}

// The device of the sound playing now; replaced by the next sound.
std::unique_ptr<WaveOut> &current()
{
    static std::unique_ptr<WaveOut> device;
    return device;
}

Decoder &decoder()
{
    static Decoder d;
    return d;
}

// Whole frames of a PCM result in a format the wave output takes; nothing otherwise.
std::optional<PcmWave> checked(std::optional<PcmWave> wave)
{
    if (!wave || !wave->Format.IsValid())
        return std::nullopt;
    // With a block of 4 bytes, 4099 decoded bytes are cut to 4096. The format is tested first
    // because its block size is the divisor.
    wave->Samples.resize(wave->Samples.size() - wave->Samples.size() % size_t(wave->Format.BlockAlign()));
    return wave;
}

} // namespace

void SetDecoder(Decoder d)
{
    decoder() = std::move(d);
}

std::optional<PcmWave> ParseWave(const QByteArray &bytes)
{
    try {
        LeReader in(bytes);
        if (in.U32() != 0x46464952u) // "RIFF"
            return std::nullopt;
        // The overall size in the header is ignored; the chunk sizes and the bytes really present
        // guide the walk.
        in.Skip(4);
        if (in.U32() != 0x45564157u) // "WAVE"
            return std::nullopt;
        std::optional<TWaveFormat> format;
        uint16_t tag = 0;
        QByteArray fmtChunk;
        while (in.Remaining() >= 8) {
            const uint32_t id = in.U32();
            const uint32_t size = in.U32();
            if (id == 0x20746D66u) { // "fmt "
                if (size < 16 || size > in.Remaining())
                    return std::nullopt;
                const int64_t end = in.Position() + size;
                fmtChunk = in.Bytes(size);
                // The chunk was read whole for the decoder, so the reader steps back to its start
                // to pick out the fields.
                in.Seek(end - size);
                tag = in.U16();
                TWaveFormat f;
                f.Channels = in.U16();
                f.SampleRate = int(in.U32());
                in.Skip(6);
                f.Bits = in.U16();
                // Other formats are let through here, because it is the decoder's output that
                // checked() tests.
                if (tag == 1 && !f.IsValid())
                    return std::nullopt;
                format = f;
                // Chunks of odd size are followed by a padding byte; the minimum keeps the seek
                // inside a file that ends without it.
                in.Seek(std::min(end + (size & 1), in.Size()));
            } else if (id == 0x61746164u) { // "data"
                if (!format)
                    return std::nullopt;
                const int64_t n = std::min<int64_t>(size, in.Remaining()); // a cut file plays what it has
                if (tag != 1) {
                    if (!decoder())
                        return std::nullopt;
                    return checked(decoder()(EncodedWave{tag, fmtChunk, in.Bytes(n)}));
                }
                PcmWave wave;
                wave.Format = *format;
                // With 1003 bytes and a block of 4, 1000 are kept, so no partial frame reaches the
                // device.
                const int64_t whole = n - n % format->BlockAlign();
                const QByteArray samples = in.Bytes(whole);
                wave.Samples.assign(samples.begin(), samples.end());
                return wave;
            } else {
                if (size > in.Remaining())
                    return std::nullopt;
                in.Skip(size + (size & 1 && size < in.Remaining() ? 1 : 0));
            }
        }
    } catch (const EMvFormatError &) {
    }
    // Reached when no "data" chunk turned up or when the reader threw on input that ended too
    // early.
    return std::nullopt;
}

void Stop()
{
    if (std::unique_ptr<WaveOut> &device = current()) {
        device->Reset();
        device->Close();
        device.reset();
    }
}

bool PlayAsync(std::shared_ptr<const QByteArray> bytes)
{
    // The old sound ends before the new one is examined, so a failure below leaves silence.
    Stop();
    if (!bytes || bytes->size() > MaxWaveBytes)
        return false;
    std::optional<PcmWave> wave = ParseWave(*bytes);
    if (!wave || wave->Samples.empty())
        return false;
    std::unique_ptr<WaveOut> device = factory()();
    if (!device || device->Open(wave->Format) != 0)
        return false;
    auto block = std::make_shared<TWaveBuffer>();
    // The block owns its own copy of the samples, so the device does not read from the caller's
    // bytes.
    block->Data = std::move(wave->Samples);
    if (device->Write(block) != 0)
        return false;
    // The device is kept only after the write succeeded; on the earlier returns the local pointer
    // destroys it.
    current() = std::move(device);
    return true;
}

bool PlayFileAsync(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxWaveBytes) {
        // PlayAsync is not reached on this path, so the earlier sound has to be stopped here.
        Stop();
        return false;
    }
    return PlayAsync(std::make_shared<const QByteArray>(file.readAll()));
}

void SetDeviceFactory(std::function<std::unique_ptr<WaveOut>()> f)
{
    Stop();
    factory() = std::move(f);
}

} // namespace WaveSound
