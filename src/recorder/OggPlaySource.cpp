#include "recorder/OggPlaySource.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "recorder/DocumentAudio.h"

#include <algorithm>
#include <cmath>

OggPlaySource::OggPlaySource() = default;
OggPlaySource::~OggPlaySource() = default;

namespace {

std::unique_ptr<TMvOggVorbis> openDecoder(const std::string &file, std::string *error = nullptr,
                                          std::string *unread = nullptr)
{
    auto decoder = std::make_unique<TMvOggVorbis>();
    decoder->ConvertPCMOnDecode = false;
    decoder->SetBits(16);
    try {
        if (!decoder->PrepareDecode(file))
            return nullptr;
    } catch (const EStreamError &e) {
        if (error)
            *error = e.what();
        if (unread)
            *unread = e.what();
        return nullptr;
    } catch (const Exception &e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
    return decoder;
}

} // namespace

bool OggSectionFormat(const std::string &file, int32_t &channels, int32_t &bits)
{
    const auto decoder = openDecoder(file);
    if (!decoder)
        return false;
    channels = decoder->Channels;
    bits = decoder->Bits();
    decoder->FinishDecode();
    return channels > 0;
}

int64_t OggFileSamples(const std::string &file, int32_t *rate, std::string *unread)
{
    const auto decoder = openDecoder(file, nullptr, unread);
    if (!decoder)
        return -1;
    const int64_t samples = decoder->TotalInPCMSamples();
    if (rate)
        *rate = decoder->SampleRate;
    decoder->FinishDecode();
    return samples;
}

bool OggPlaySource::Open(const std::string &file, TWaveFormat &format)
{
    Close();
    FLastError.clear();
    auto decoder = openDecoder(file, &FLastError);
    if (!decoder) {
        // An empty file stands for a section without audio, which is no damage.
        if (FileSizeOf(file) <= 0)
            FLastError.clear();
        return false;
    }
    format.Channels = decoder->Channels;
    format.Bits = decoder->Bits();
    const int oneSecondBytes = format.BytesPerSecond();
    // Raw bytes per played byte over the whole file, headers included, so that the position
    // reaches the section's end (its file size) when the last sample has played.
    const double seconds = static_cast<double>(decoder->TotalInSeconds());
    const int64_t size = FileSizeOf(file);
    FRawPerPcmByte = seconds > 0 && oneSecondBytes > 0 && size > 0
                         ? static_cast<double>(size) / (seconds * oneSecondBytes)
                         : 0.0;
    FDecoder = std::move(decoder);
    FFile = file;
    FFormat = format;
    FOggBlockStart = FOggBlockEnd = -1;
    FOggEndOfStream = false;
    return true;
}

void OggPlaySource::Close()
{
    if (FDecoder)
        FDecoder->FinishDecode();
    FDecoder.reset();
    FOggBlockStart = FOggBlockEnd = -1;
}

bool OggPlaySource::IsOpen() const { return FDecoder != nullptr; }

bool OggPlaySource::PlaysAroundDamage() const { return FDecoder && FDecoder->DecodingAroundDamage(); }

TWaveBufferPtr OggPlaySource::NextBlock(int64_t &readPos, bool &last)
{
    last = true;
    if (!FDecoder)
        return nullptr;
    // A block asked for again comes from the work buffer. A block that left the raw position
    // where it was (the decoder still on the page it started on: a page of silence holds 255
    // packets, seconds of audio) cannot be told from its successor by position, and a request
    // at that position is the successor's: decoding goes on.
    const bool again = readPos == FOggBlockStart && FOggBlockEnd != FOggBlockStart && !FOggDecodeBuffer.empty();
    if (!again) {
        const auto decode = [this] {
            FOggDecodeBuffer.resize(PLAY_BLOCK_SIZE);
            int32_t got = 0;
            while (got < PLAY_BLOCK_SIZE) {
                const int32_t n = FDecoder->Decode(FOggDecodeBuffer.data() + got, PLAY_BLOCK_SIZE - got);
                if (n <= 0)
                    break;
                got += n;
            }
            FOggDecodeBuffer.resize(static_cast<size_t>(got));
            return got;
        };
        // A new position goes to the sample it stands for on the position's linear scale (the
        // one the played bytes advance it by), not to the page that holds its byte: a page may
        // hold seconds of audio, and the counter and the audio editor count on the scale.
        int32_t got = 0;
        if (FDecoder->TellInRawBytes() == readPos || JumpTo(readPos))
            got = decode();
        // A raw position inside the last page of the file (a step back in a short section, or
        // once the whole section was decoded) lands on the file's end, with nothing to decode:
        // the decoder starts again on the file and goes to the sample that position stands for.
        if (got == 0 && FRawPerPcmByte > 0) {
            const std::string file = FFile;
            TWaveFormat format = FFormat;
            const auto pcm = static_cast<int64_t>(static_cast<double>(readPos) / FRawPerPcmByte);
            if (Open(file, format) && FDecoder->JumpInPCMBytes(pcm))
                got = decode();
        }
        FOggEndOfStream = got < PLAY_BLOCK_SIZE || (FDecoder && FDecoder->EndOfStream());
        if (got == 0) {
            FOggBlockStart = -1;
            return nullptr;
        }
        FOggBlockStart = readPos;
        FOggBlockEnd = FDecoder->TellInRawBytes();
    }
    auto block = std::make_shared<TWaveBuffer>(FOggDecodeBuffer.size());
    std::copy(FOggDecodeBuffer.begin(), FOggDecodeBuffer.end(), block->Data.begin());
    readPos = FOggBlockEnd;
    last = FOggEndOfStream;
    return block;
}

bool OggPlaySource::JumpTo(int64_t readPos)
{
    if (FRawPerPcmByte <= 0)
        return FDecoder->JumpInRawBytes(readPos);
    // The nearest whole frame: a position is a whole raw byte, which may stand for several.
    const int frame = std::max(1, FFormat.BlockAlign());
    const int64_t frames = std::llround(static_cast<double>(readPos) / FRawPerPcmByte / frame);
    return FDecoder->JumpInPCMBytes(frames * frame);
}

int64_t OggPlaySource::PositionOfPlayed(int64_t pcmBytes) const
{
    return static_cast<int64_t>(FRawPerPcmByte * static_cast<double>(pcmBytes));
}
