#include "conversion/MvOggVorbisState.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

uint32_t Le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

} // namespace

bool ReadWavFileFormat(const std::string &name, WavFileFormat &format)
{
    std::unique_ptr<FILE, FileCloser> f(std::fopen(name.c_str(), "rb"));
    if (!f)
        return false;
    uint8_t riff[12];
    if (std::fread(riff, 1, 12, f.get()) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    if (fseeko(f.get(), 0, SEEK_END) != 0)
        return false;
    const int64_t fileSize = ftello(f.get());
    int64_t at = 12;
    bool haveFormat = false;
    WavFileFormat found;
    while (at + 8 <= fileSize) {
        uint8_t head[8];
        if (fseeko(f.get(), at, SEEK_SET) != 0 || std::fread(head, 1, 8, f.get()) != 8)
            return false;
        const int64_t size = Le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || std::fread(fmt, 1, 16, f.get()) != 16)
                return false;
            found.FormatTag = Le16(fmt);
            found.Channels = Le16(fmt + 2);
            found.SampleRate = static_cast<int>(std::min<uint32_t>(Le32(fmt + 4), 0x7FFFFFFF));
            found.Bits = Le16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            found.DataStart = at + 8;
            found.DataSize = std::min(size, fileSize - found.DataStart);
            format = found;
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

std::vector<uint8_t> PcmWavHeader(int channels, int sampleRate, int bits, uint32_t dataBytes)
{
    std::vector<uint8_t> h;
    h.reserve(44);
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    Put32(h, 36 + dataBytes);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(h, 16);
    Put16(h, 1);
    Put16(h, static_cast<uint16_t>(channels));
    Put32(h, static_cast<uint32_t>(sampleRate));
    Put32(h, static_cast<uint32_t>(sampleRate) * blockAlign);
    Put16(h, blockAlign);
    Put16(h, static_cast<uint16_t>(bits));
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    Put32(h, dataBytes);
    return h;
}

bool TMvOggVorbis::WavInfo(const std::string &name, int32_t &rate, int32_t &channels, int32_t &bits)
{
    WavFileFormat format;
    if (!ReadWavFileFormat(name, format) || format.FormatTag != 1)
        return false;
    rate = format.SampleRate;
    channels = format.Channels;
    bits = format.Bits;
    return true;
}
