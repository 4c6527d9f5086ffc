/*
 * Turns an encoded wave into PCM through the codec layer. Decode reads the format chunk, has a PCM
 * format suggested for it, opens a stream between the two and feeds the data through in blocks.
 * Any failure on the way gives no wave at all, never a partial one. Install must run before the
 * component can use Decode.
 */
#include "app/WaveSoundDecoder.h"

#include "conversion/codec/AcmResult.h"
#include "conversion/codec/AcmWaveFormat.h"
#include "conversion/codec/CodecManager.h"
#include "conversion/codec/CodecStream.h"

#include <algorithm>
#include <memory>

namespace {
// Decoded sound is bounded as the stored wave is, with room for the codecs' expansion.
constexpr size_t MaxDecodedBytes = size_t(WaveSound::MaxWaveBytes) * 4;
} // namespace

std::optional<WaveSound::PcmWave> WaveSoundDecoder::Decode(const WaveSound::EncodedWave &wave)
{
    TACMWaveFormat in = TACMWaveFormat::FromBytes(reinterpret_cast<const uint8_t *>(wave.FormatChunk.constData()),
                                                  static_cast<size_t>(wave.FormatChunk.size()));
    if (!in.ResolveExtensible() || in.nBlockAlign == 0 || in.nChannels == 0 || in.nSamplesPerSec == 0)
        return std::nullopt;
    TACMWaveFormat out = TACMWaveFormat::Zero();
    out.wFormatTag = WAVE_FORMAT_PCM;
    CodecManager &codecs = CodecManager::Instance();
    std::unique_ptr<CodecStream> stream;
    // The order matters: the suggestion completes the output format, which the stream is then
    // opened with.
    if (codecs.FormatSuggest(in, out, true) != AcmResult::Ok || out.nBlockAlign == 0 ||
        codecs.StreamOpen(in, out, stream) != AcmResult::Ok || !stream)
        return std::nullopt;
    WaveSound::PcmWave pcm;
    pcm.Format = {out.nChannels, static_cast<int>(out.nSamplesPerSec), out.wBitsPerSample};
    if (!pcm.Format.IsValid())
        return std::nullopt;
    const auto *data = reinterpret_cast<const uint8_t *>(wave.Data.constData());
    const size_t size = static_cast<size_t>(wave.Data.size());
    // In blocks, so that a runaway expansion is stopped before it costs much memory.
    constexpr size_t Block = 64 * 1024;
    // The last block is shortened to what remains: 150000 bytes go in as 65536, 65536 and 18928.
    for (size_t at = 0; at < size; at += Block) {
        if (stream->Convert(data + at, std::min(Block, size - at), pcm.Samples) != AcmResult::Ok ||
            pcm.Samples.size() > MaxDecodedBytes)
            return std::nullopt;
    }
    // Finish also gets the sample buffer, so whether anything was decoded is judged only after it.
    if (stream->Finish(pcm.Samples) != AcmResult::Ok || pcm.Samples.empty())
        return std::nullopt;
    // Drops an incomplete last frame: with a block align of 4, 1003 bytes become 1000.
    pcm.Samples.resize(pcm.Samples.size() - pcm.Samples.size() % static_cast<size_t>(pcm.Format.BlockAlign()));
    return pcm;
}

void WaveSoundDecoder::Install() { WaveSound::SetDecoder(&Decode); }
