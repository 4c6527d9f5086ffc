#include "conversion/Waveio.h"

#include "base/Exceptions.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecManager.h"
#include "conversion/codec/CodecStream.h"

#include <algorithm>
#include <cstring>

namespace {
[[noreturn]] void Raise(const char *text) { throw Exception(text); }
// The most source bytes one buffer holds: a header's block align and ratio are only claims, and
// a buffer sized from them alone can reach hundreds of megabytes for a file of a few bytes.
constexpr int64_t MaxSourceBufferBytes = 1 << 20;
} // namespace

TPCMWaveReader::TPCMWaveReader(TWaveStream *source) : FSource(source)
{
    const TACMWaveFormat &in = source->Format();
    if (in.IsPcm()) {
        FPCMFormat = in;
        FPCMFormat.cbSize = 0;
        FRatio = 1;
        FSize = source->Size();
        return;
    }
    FPCMFormat = TACMWaveFormat::Zero();
    FPCMFormat.wFormatTag = WAVE_FORMAT_PCM;
    CodecManager &codecs = CodecManager::Instance();
    if (codecs.FormatSuggest(in, FPCMFormat, true) != AcmResult::Ok || FPCMFormat.nBlockAlign == 0)
        Raise("Can't suggest pcm format.");
    if (codecs.StreamOpen(in, FPCMFormat, FStream) != AcmResult::Ok)
        Raise("Can't open acm stream.");
    // The frames one source block gives, counted by decoding the first block rather than
    // estimated from the format, so that the length is exact.
    FSrcFrames = 1;
    FSrcBuffer.resize(in.nBlockAlign);
    if (source->Size() > 0)
        ReadSamples(0);
    FRatio = std::max<int64_t>(FBufferFrames, 1);
    FSize = FBufferFrames > 0 ? source->Size() * FRatio : 0;
    // The last block of a compressed file is padded; its "fact" count says what is real.
    if (source->FactSamples() >= 0 && source->FactSamples() < FSize)
        FSize = source->FactSamples();
    AllocBuffers();
}

TPCMWaveReader::~TPCMWaveReader() = default;

void TPCMWaveReader::AllocBuffers()
{
    DestroyBuffers();
    const int64_t srcAlign = FSource->Format().nBlockAlign;
    const int64_t perBlock = std::max<int64_t>(FRatio, 1) * PcmAlign();
    if (srcAlign <= 0 || perBlock <= 0)
        Raise("Can't recommend an acm stream size.");
    // Never more blocks than the file holds, nor more bytes than the cap (at least one block).
    int64_t blocks = std::max<int64_t>(FBufferLength / perBlock, 1);
    blocks = std::min(blocks, std::max<int64_t>(FSource->Size(), 1));
    blocks = std::min(blocks, std::max<int64_t>(MaxSourceBufferBytes / srcAlign, 1));
    FSrcFrames = blocks;
    FSrcBuffer.resize(static_cast<size_t>(FSrcFrames * srcAlign));
    FBuffersAllocated = true;
}

void TPCMWaveReader::DestroyBuffers()
{
    FSrcBuffer.clear();
    FDstBuffer.clear();
    FBufferFrames = 0;
    FBuffersAllocated = false;
}

void TPCMWaveReader::SetBufferLength(int value)
{
    if (value == FBufferLength || value < 1024)
        return;
    FBufferLength = value;
    if (FBuffersAllocated)
        AllocBuffers();
}

void TPCMWaveReader::SetPosition(int64_t value)
{
    if (value == FPosition)
        return;
    if (value < 0 || value >= FSize)
        Raise("Position out of bounds.");
    FPosition = value;
}

void TPCMWaveReader::ReadSamples(int64_t sourceFrame)
{
    FSource->SetPosition(sourceFrame);
    const int64_t frames = FSource->Read(FSrcBuffer.data(), FSrcFrames);
    const auto bytes = static_cast<size_t>(frames * FSource->Format().nBlockAlign);
    // Each run of whole blocks is converted on its own, start to end.
    FDstBuffer.clear();
    FStream->Reset();
    if (FStream->Convert(FSrcBuffer.data(), bytes, FDstBuffer) != AcmResult::Ok ||
        FStream->Finish(FDstBuffer) != AcmResult::Ok)
        Raise("Unable to convert sample.");
    FBufferFrames = static_cast<int64_t>(FDstBuffer.size()) / PcmAlign();
    FBufferPos = sourceFrame * FRatio;
}

int64_t TPCMWaveReader::Read(void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (!FStream) {
        FSource->SetPosition(FPosition);
        count = FSource->Read(buffer, count);
        FPosition += count;
        return count;
    }
    count = std::min(count, FSize - FPosition);
    if (count <= 0)
        return 0;
    auto *out = static_cast<uint8_t *>(buffer);
    int64_t copied = 0;
    while (copied < count) {
        const int64_t want = FPosition + copied;
        if (want < FBufferPos || want >= FBufferPos + FBufferFrames) {
            ReadSamples(want / FRatio);
            if (FBufferPos > want)
                Raise("Internal error: Position smaller than PCMBufferSamplePos");
            // A block that decodes to nothing cannot give the frames: the read ends here.
            if (want >= FBufferPos + FBufferFrames)
                break;
        }
        const int64_t n = std::min(count - copied, FBufferPos + FBufferFrames - want);
        std::memcpy(out + copied * PcmAlign(), FDstBuffer.data() + (want - FBufferPos) * PcmAlign(),
                    static_cast<size_t>(n * PcmAlign()));
        copied += n;
    }
    FPosition += copied;
    return copied;
}
