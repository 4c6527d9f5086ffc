/*
 * Reads the format and data position of a WAVE file and writes new PCM ones, both through
 * RiffFile's nested chunks. Reading goes from the RIFF form into "fmt " and then "data". Writing
 * runs from Open through Write to Finish on one Parts object; FOk carries a failure into the later
 * calls, so checking the result of Finish is enough.
 */
#include "conversion/MvOggVorbisState.h"

#include "conversion/codec/AcmWaveFormat.h"
#include "conversion/riff/RiffFile.h"
#include "platform/OwnFiles.h"

#include <QFile>
#include <QString>

namespace {

constexpr uint32_t WaveForm = FourCC('W', 'A', 'V', 'E');
constexpr uint32_t FmtId = FourCC('f', 'm', 't', ' ');
constexpr uint32_t DataId = FourCC('d', 'a', 't', 'a');

// The top byte is widened before its shift, since a value of 0x80 or more would not fit a signed
// int. The bytes 44 AC 00 00 give 0xAC44, 44100.
uint32_t Le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

bool ReadWavFileFormat(const std::string &name, WavFileFormat &format)
{
    QFile file(QString::fromStdString(name));
    if (!OwnFiles::OpenQFile(file, QIODevice::ReadOnly))
        return false;
    RiffFile riff(file);
    RiffChunk wave;
    wave.FormType = WaveForm;
    if (riff.Descend(wave, nullptr, RiffFile::Find::Riff) != RiffStatus::Ok)
        return false;
    RiffChunk fmt;
    fmt.Id = FmtId;
    uint8_t head[40] = {};
    constexpr int64_t Plain = 16;
    if (riff.Descend(fmt, &wave, RiffFile::Find::Chunk) != RiffStatus::Ok || fmt.Size < Plain)
        return false;
    // Longer records are cut to the 40 bytes of head, shorter ones leave its rest zero: a chunk of
    // 18 bytes reads 18, one of 50 reads 40.
    const int64_t wanted = std::min<int64_t>(fmt.Size, sizeof head);
    if (riff.Read(head, wanted) != wanted || riff.Ascend(fmt) != RiffStatus::Ok)
        return false;
    // An extensible record names its samples' format in its extra data.
    TACMWaveFormat record = TACMWaveFormat::FromBytes(head, static_cast<size_t>(wanted));
    // cbSize occupies bytes 16 and 17, so a plain 16-byte record does not hold it.
    if (wanted < 18)
        record.cbSize = 0;
    if (!record.ResolveExtensible())
        return false;
    // The data chunk follows the format chunk.
    RiffChunk data;
    data.Id = DataId;
    if (riff.Descend(data, &wave, RiffFile::Find::Chunk) != RiffStatus::Ok)
        return false;
    WavFileFormat found;
    found.FormatTag = record.wFormatTag;
    found.Channels = Le16(head + 2);
    // Limited to the largest int, so that a huge rate in the file cannot turn negative.
    found.SampleRate = static_cast<int>(std::min<uint32_t>(Le32(head + 4), 0x7FFFFFFF));
    found.Bits = Le16(head + 14);
    found.DataStart = data.DataOffset;
    found.DataSize = riff.DataAvailable(data);
    // Assigned only here: on every false return the caller's format is unchanged.
    format = found;
    return true;
}

// File stands before Riff because members are built in that order and Riff is constructed from
// File.
struct PcmWavWriter::Parts {
    explicit Parts(const std::string &name) : File(QString::fromStdString(name)), Riff(File) {}
    QFile File;
    RiffFile Riff;
    RiffChunk Wave;
    RiffChunk Data;
};

PcmWavWriter::PcmWavWriter() = default;
// Defined here, where Parts is complete, as unique_ptr needs to delete it.
PcmWavWriter::~PcmWavWriter() = default;

bool PcmWavWriter::Open(const std::string &name, int channels, int sampleRate, int bits)
{
    FParts = std::make_unique<Parts>(name);
    FOk = OwnFiles::OpenQFile(FParts->File, QIODevice::ReadWrite | QIODevice::Truncate);
    RiffFile &riff = FParts->Riff;
    FParts->Wave.Id = RiffId;
    FParts->Wave.FormType = WaveForm;
    RiffChunk fmt;
    fmt.Id = FmtId;
    uint8_t record[16];
    // Bytes of one frame: 2 channels of 16 bits give 4, and at 44100 Hz 176400 bytes a second.
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    Put16(record, 1);
    Put16(record + 2, static_cast<uint16_t>(channels));
    Put32(record + 4, static_cast<uint32_t>(sampleRate));
    Put32(record + 8, static_cast<uint32_t>(sampleRate) * blockAlign);
    Put16(record + 12, blockAlign);
    Put16(record + 14, static_cast<uint16_t>(bits));
    FParts->Data.Id = DataId;
    // The first failing step skips the rest. The data chunk is left open, so that Write appends
    // inside it.
    FOk = FOk && riff.CreateChunk(FParts->Wave, true) == RiffStatus::Ok && riff.CreateChunk(fmt) == RiffStatus::Ok
          && riff.Write(record, sizeof record) == static_cast<int64_t>(sizeof record) && riff.Ascend(fmt) == RiffStatus::Ok
          && riff.CreateChunk(FParts->Data) == RiffStatus::Ok;
    return FOk;
}

bool PcmWavWriter::Write(const void *data, int64_t size)
{
    // A short write counts as a failure. Before Open, FOk is false and the null FParts is not
    // touched.
    FOk = FOk && FParts->Riff.Write(data, size) == size;
    return FOk;
}

bool PcmWavWriter::Finish()
{
    if (!FParts)
        return false;
    RiffFile &riff = FParts->Riff;
    // The inner chunk is ended before the one around it.
    FOk = FOk && riff.Ascend(FParts->Data) == RiffStatus::Ok && riff.Ascend(FParts->Wave) == RiffStatus::Ok
          && riff.Flush();
    FParts->File.close();
    // Asked after the close, so that an error raised by closing counts too.
    FOk = FOk && FParts->File.error() == QFileDevice::NoError;
    return FOk;
}

bool TMvOggVorbis::WavInfo(const std::string &name, int32_t &rate, int32_t &channels, int32_t &bits)
{
    WavFileFormat format;
    // Tag 1 is PCM; other formats leave the three results untouched.
    if (!ReadWavFileFormat(name, format) || format.FormatTag != 1)
        return false;
    rate = format.SampleRate;
    channels = format.Channels;
    bits = format.Bits;
    return true;
}
