/*
 * Decodes ADPCM, A-law, u-law and GSM 6.10 blocks to PCM with libsndfile, which expects a file and
 * not a stream. Convert therefore collects bytes until whole blocks are present, and Decode puts a
 * WAV header in front of them and opens the result as a file in memory. The 16-bit samples read
 * back go through one PcmConverter that lives as long as the stream, so its state carries over
 * from run to run. The library is loaded at run time, and its functions are reached through
 * SndfileLibrary::Get.
 */
#include "conversion/codec/SndfileDriver.h"

#include "conversion/PcmConverter.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecStream.h"
#include "conversion/codec/PcmDriver.h"
#include "platform/DynamicLibrary.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t WAVE_FORMAT_GSM610 = 0x0031;

// libsndfile is loaded on its first use, not with the program: it brings its own codec
// libraries (FLAC, Opus, ...) that a start never needs.
struct SndfileLibrary {
    // decltype takes the signatures from sndfile.h without referring to the functions themselves,
    // so the program needs no link to the library.
    decltype(&sf_open_virtual) OpenVirtual = nullptr;
    decltype(&sf_readf_short) ReadfShort = nullptr;
    decltype(&sf_close) Close = nullptr;
    decltype(&sf_version_string) VersionString = nullptr;

    // One missing function makes the whole library count as absent, so callers need only this
    // check before using the pointers.
    bool Ready() const { return OpenVirtual && ReadfShort && Close && VersionString; }

    static const SndfileLibrary &Get()
    {
        static DynamicLibrary library;
        // The lambda runs once, on the first call. If loading fails, the pointers stay null for
        // the rest of the process and no new attempt is made.
        static const SndfileLibrary functions = [] {
            SndfileLibrary f;
            if (library.Load("libsndfile.so.1")) {
                f.OpenVirtual = library.Function<decltype(&sf_open_virtual)>("sf_open_virtual");
                f.ReadfShort = library.Function<decltype(&sf_readf_short)>("sf_readf_short");
                f.Close = library.Function<decltype(&sf_close)>("sf_close");
                f.VersionString = library.Function<decltype(&sf_version_string)>("sf_version_string");
            }
            return f;
        }();
        return functions;
    }
};

bool Decodable(const TACMWaveFormat &f)
{
    switch (f.wFormatTag) {
    case WAVE_FORMAT_ADPCM:
    case WAVE_FORMAT_IMA_ADPCM:
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_MULAW:
    case WAVE_FORMAT_GSM610:
        // The block align must not be zero because Convert and the estimates divide by it, and
        // EstimateOutput also relies on a sane rate and channel count.
        return f.nChannels >= 1 && f.nChannels <= 2 && f.nSamplesPerSec >= 1000 && f.nSamplesPerSec <= 768000 &&
               f.nBlockAlign > 0;
    default:
        return false;
    }
}

// An in-memory file that libsndfile reads through its virtual I/O.
struct MemoryFile {
    const std::vector<uint8_t> *Bytes = nullptr;
    sf_count_t Position = 0;

    static sf_count_t Length(void *user) { return static_cast<sf_count_t>(Self(user).Bytes->size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void *user)
    {
        auto &f = Self(user);
        const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f.Position : Length(user);
        // Keeps the position within the file, so Read never starts outside it: moving by -10 from
        // position 4 lands on 0.
        f.Position = std::clamp<sf_count_t>(base + offset, 0, Length(user));
        return f.Position;
    }
    static sf_count_t Read(void *ptr, sf_count_t count, void *user)
    {
        auto &f = Self(user);
        // A read past the end is cut short: at position 90 of 100, a request for 16 bytes gets 10,
        // and the next one gets 0.
        const sf_count_t n = std::clamp<sf_count_t>(Length(user) - f.Position, 0, count);
        std::memcpy(ptr, f.Bytes->data() + f.Position, static_cast<size_t>(n));
        f.Position += n;
        return n;
    }
    // Fills the slot in the callback table; the file is only ever opened for reading.
    static sf_count_t Write(const void *, sf_count_t, void *) { return 0; }
    static sf_count_t Tell(void *user) { return Self(user).Position; }
    static MemoryFile &Self(void *user) { return *static_cast<MemoryFile *>(user); }
};

void Put32(std::vector<uint8_t> &v, uint32_t x)
{
    // Least significant byte first, as RIFF requires: 20 is stored as 14 00 00 00.
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>((x >> (8 * i)) & 0xFF));
}

// Copies exactly four characters without the terminator, so the id must have at least four.
void PutId(std::vector<uint8_t> &v, const char *id) { v.insert(v.end(), id, id + 4); }

class SndfileStream : public CodecStream {
public:
    SndfileStream(const TACMWaveFormat &in, const PcmSpec &out)
        : FIn(in), FOut(out), FConverter({static_cast<int>(in.nSamplesPerSec), in.nChannels, 16}, out)
    {
        // The head of the WAV file each run of blocks is wrapped in.
        const auto fmt = in.FmtChunkBytes(true);
        PutId(FHead, "RIFF");
        // Placeholder that Decode overwrites at offset 4, once the amount of data is known.
        Put32(FHead, 0);
        PutId(FHead, "WAVE");
        PutId(FHead, "fmt ");
        Put32(FHead, static_cast<uint32_t>(fmt.size()));
        FHead.insert(FHead.end(), fmt.begin(), fmt.end());
        // RIFF chunks start at even offsets. The pad byte is not counted in the chunk size written
        // above.
        if (fmt.size() % 2)
            FHead.push_back(0);
        PutId(FHead, "data");
        // The data size must remain the last field of the head, because Decode finds it 4 bytes
        // before the end.
        Put32(FHead, 0);
    }

    unsigned Convert(const uint8_t *data, size_t size, std::vector<uint8_t> &out) override
    {
        FHeld.insert(FHeld.end(), data, data + size);
        // With blocks of 1024 bytes, 1000 held and 2100 new, 3072 bytes are decoded and 28 are
        // kept.
        const size_t whole = FHeld.size() / FIn.nBlockAlign * FIn.nBlockAlign;
        if (whole == 0)
            return AcmResult::Ok;
        const unsigned result = Decode(FHeld.data(), whole, out);
        // The decoded bytes go even when Decode fails, so the same run is not tried twice.
        FHeld.erase(FHeld.begin(), FHeld.begin() + static_cast<std::ptrdiff_t>(whole));
        return result;
    }

    unsigned Finish(std::vector<uint8_t> &out) override
    {
        unsigned result = AcmResult::Ok;
        // An incomplete last block is handed to libsndfile as it is. The converter is flushed
        // afterwards in either case, and an error from that flush takes the place of Decode's
        // result.
        if (!FHeld.empty())
            result = Decode(FHeld.data(), FHeld.size(), out);
        FHeld.clear();
        try {
            FConverter.Finish(out);
        } catch (const PcmConversionError &) {
            return AcmResult::Error;
        }
        return result;
    }

    void Reset() override
    {
        FHeld.clear();
        FConverter.Reset();
    }

    size_t EstimateOutput(size_t size) const override
    {
        // Held bytes may complete a block, and the extra one rounds the count up.
        const size_t blocks = (size + FHeld.size()) / FIn.nBlockAlign + 1;
        return FConverter.EstimateOutput(blocks * SamplesPerBlock() * 2 * FIn.nChannels);
    }
    size_t EstimateInput(size_t size) const override
    {
        const size_t frames = size / static_cast<size_t>(FOut.BlockAlign());
        const double inFrames = static_cast<double>(frames) * FIn.nSamplesPerSec / FOut.SampleRate;
        // Rounds up to whole blocks, since a part of a block would only be held back by Convert.
        return (static_cast<size_t>(inFrames) / SamplesPerBlock() + 1) * FIn.nBlockAlign;
    }

private:
    // Sample frames one block holds, from the format's average rate (exact for these codecs).
    size_t SamplesPerBlock() const
    {
        // Returning at least 1 protects the division in EstimateInput.
        if (FIn.nAvgBytesPerSec == 0)
            return 1;
        // Adding 0.5 makes up for an average rate stored as a whole number: 1024-byte blocks at
        // 22050 Hz and 11062 bytes per second give 2041.15, which becomes 2041.
        return std::max<size_t>(1, static_cast<size_t>(static_cast<double>(FIn.nBlockAlign) * FIn.nSamplesPerSec /
                                                       FIn.nAvgBytesPerSec + 0.5));
    }

    unsigned Decode(const uint8_t *data, size_t size, std::vector<uint8_t> &out)
    {
        std::vector<uint8_t> file = FHead;
        const size_t dataSizeAt = file.size() - 4;
        file.insert(file.end(), data, data + size);
        const auto dataSize = static_cast<uint32_t>(size);
        std::memcpy(&file[dataSizeAt], &dataSize, 4); // little-endian host
        // The RIFF size leaves out the id and the size field itself. With a 20-byte fmt chunk the
        // head is 48 bytes, so 1024 bytes of data make a file of 1072 and a RIFF size of 1064.
        const auto riffSize = static_cast<uint32_t>(file.size() - 8);
        std::memcpy(&file[4], &riffSize, 4);

        // Both the byte vector and this object must outlive the open handle, as the callbacks
        // reach them through the user pointer until Close.
        MemoryFile memory{&file, 0};
        SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write,
                         &MemoryFile::Tell};
        // Zeroed because libsndfile expects the format field to be 0 when opening a file for
        // reading.
        SF_INFO info{};
        const SndfileLibrary &sndfile = SndfileLibrary::Get();
        if (!sndfile.Ready())
            return AcmResult::Error;
        SNDFILE *sf = sndfile.OpenVirtual(&io, SFM_READ, &info, &memory);
        if (!sf)
            return AcmResult::Error;
        // sf_readf_short counts frames, not samples, so the buffer needs 8192 shorts for each
        // channel.
        std::vector<short> samples(8192 * static_cast<size_t>(std::max(info.channels, 1)));
        unsigned result = AcmResult::Ok;
        // The converter was built for the record's channel count, and samples laid out differently
        // would be misread. The loop is then skipped, but the handle is still closed.
        if (info.channels != FIn.nChannels)
            result = AcmResult::Error;
        while (result == AcmResult::Ok) {
            const sf_count_t n = sndfile.ReadfShort(sf, samples.data(), 8192);
            if (n <= 0)
                break;
            try {
                FConverter.Convert(reinterpret_cast<const uint8_t *>(samples.data()),
                                   static_cast<size_t>(n) * 2 * FIn.nChannels, out);
            } catch (const PcmConversionError &) {
                // Ends the loop through the result and not by returning, so that Close below is
                // reached.
                result = AcmResult::Error;
            }
        }
        sndfile.Close(sf);
        return result;
    }

    TACMWaveFormat FIn;
    PcmSpec FOut;
    PcmConverter FConverter;   // decoded 16-bit at the input's rate and channels to FOut
    // Fixed after construction; Decode patches the sizes in its own copy.
    std::vector<uint8_t> FHead;
    std::vector<uint8_t> FHeld; // bytes of a block not yet complete
};

} // namespace

std::string SndfileDriver::Name() const
{
    // Asking for the name loads the library if nothing has used it yet.
    const SndfileLibrary &sndfile = SndfileLibrary::Get();
    return std::string("libsndfile WAV Decoder ") + (sndfile.Ready() ? sndfile.VersionString() : "(not installed)");
}

std::string SndfileDriver::FormatTagName(uint16_t tag) const
{
    switch (tag) {
    case WAVE_FORMAT_ADPCM:
        return "Microsoft ADPCM";
    case WAVE_FORMAT_IMA_ADPCM:
        return "IMA ADPCM";
    case WAVE_FORMAT_ALAW:
        return "CCITT A-Law";
    case WAVE_FORMAT_MULAW:
        return "CCITT u-Law";
    case WAVE_FORMAT_GSM610:
        return "GSM 6.10";
    default:
        return {};
    }
}

bool SndfileDriver::CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const
{
    PcmSpec spec;
    // Judges the two records alone and does not load the library.
    return Decodable(in) && PcmDriver::ToPcmSpec(out, spec, false);
}

bool SndfileDriver::Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const
{
    if (!Decodable(in) || (tagFixed && out.wFormatTag != WAVE_FORMAT_PCM))
        return false;
    out = TACMWaveFormat::Pcm(in.nSamplesPerSec, in.nChannels, 16, 0);
    return true;
}

// Nothing to list, as the driver only decodes.
std::vector<TACMWaveFormat> SndfileDriver::EnumFormats(uint16_t, unsigned, unsigned) const { return {}; }

std::unique_ptr<CodecStream> SndfileDriver::Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                                 unsigned &result) const
{
    PcmSpec spec;
    if (!Decodable(in) || !PcmDriver::ToPcmSpec(out, spec, false)) {
        result = AcmResult::NotPossible;
        return nullptr;
    }
    // The stream's constructor builds the PcmConverter, which throws when it cannot handle the
    // pair of formats; the caller gets InvalParam instead of an exception.
    try {
        auto stream = std::make_unique<SndfileStream>(in, spec);
        result = AcmResult::Ok;
        return stream;
    } catch (const PcmConversionError &) {
        result = AcmResult::InvalParam;
        return nullptr;
    }
}
