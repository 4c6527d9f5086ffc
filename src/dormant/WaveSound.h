#pragma once
// The sound layer the wave-sound component plays through: a wave file (bytes or a file on disk)
// played asynchronously on the program's own wave output. PCM is played as it is; other formats
// (ADPCM, A-law, mu-law, MP3 in a wave file, ...) are played as the installed decoder (the codec
// layer's, installed by the program at start-up) decodes them. A new sound replaces the one
// playing; a sound that cannot be played stays silent. The bytes are shared with the player, so
// clearing the component while it sounds frees nothing the device still reads.
#include "platform/AudioFormat.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class WaveOut;

namespace WaveSound {

// The largest wave file played or stored.
inline constexpr int64_t MaxWaveBytes = int64_t(64) << 20;

struct PcmWave {
    TWaveFormat Format;
    std::vector<uint8_t> Samples;
};

// A wave file's data in a format other than PCM: its format tag, its whole "fmt " chunk and the
// bytes of its "data" chunk.
struct EncodedWave {
    uint16_t FormatTag = 0;
    QByteArray FormatChunk;
    QByteArray Data;
};
// Decodes such data to PCM; nothing when it cannot.
using Decoder = std::function<std::optional<PcmWave>(const EncodedWave &)>;
void SetDecoder(Decoder decoder);

// The PCM samples of a RIFF WAVE file, decoded through the decoder when they are in another
// format; nothing for anything else (every chunk size is checked against the bytes that remain).
std::optional<PcmWave> ParseWave(const QByteArray &bytes);

// Plays the bytes; false when they are not a playable wave or no device opens.
bool PlayAsync(std::shared_ptr<const QByteArray> bytes);
bool PlayFileAsync(const QString &path);
// Stops the sound playing, if any.
void Stop();
// The device factory (the program's wave output unless a test installs another).
void SetDeviceFactory(std::function<std::unique_ptr<WaveOut>()> factory);

} // namespace WaveSound
