#include "conversion/riff/RawWavFile.h"

#include "conversion/riff/RiffFile.h"
#include "platform/OwnFiles.h"

#include <QFile>
#include <algorithm>

namespace RawWavFile {

int Read(const QString &fileName, TACMWaveFormat &format, RawWavData &data)
{
    data = RawWavData();
    QFile file(fileName);
    if (!OwnFiles::OpenQFile(file, QIODevice::ReadOnly))
        return 101;
    RiffFile riff(file);
    RiffChunk wave;
    wave.FormType = FourCC('W', 'A', 'V', 'E');
    if (riff.Descend(wave, nullptr, RiffFile::Find::Riff) != RiffStatus::Ok)
        return 102;
    RiffChunk fmt;
    fmt.Id = FourCC('f', 'm', 't', ' ');
    if (riff.Descend(fmt, &wave, RiffFile::Find::Chunk) != RiffStatus::Ok)
        return 103;
    auto record = format.ToBytes();
    const int64_t wanted = std::min<int64_t>(fmt.Size, static_cast<int64_t>(record.size()));
    if (riff.Read(record.data(), wanted) != wanted)
        return 104;
    format = TACMWaveFormat::FromBytes(record.data(), record.size());
    // An extensible record of PCM or float samples is read as the plain one.
    format.ResolveExtensible();
    if (format.nChannels == 0 || format.nSamplesPerSec == 0 || format.nBlockAlign == 0)
        return 107;
    // A format chunk that runs past the end of the file leaves no room for the data.
    if (riff.Ascend(fmt) != RiffStatus::Ok)
        return 105;
    RiffChunk chunk;
    chunk.Id = FourCC('d', 'a', 't', 'a');
    if (riff.Descend(chunk, &wave, RiffFile::Find::Chunk) != RiffStatus::Ok)
        return 105;
    data.DataOffset = chunk.DataOffset;
    data.DataSize = riff.DataAvailable(chunk);
    // A file cut short keeps what it holds: the head is taken from the bytes that are there.
    const int64_t length = std::min<int64_t>(data.DataSize, HeadLimit);
    data.Head.assign(static_cast<size_t>(length), 0);
    if (riff.Read(data.Head.data(), length) != length)
        return 106;
    return 0;
}

const char *LogText(int code)
{
    switch (code) {
    case 101:
        return "[ReadRawWavFile]: Unable to open ";
    case 102:
        return "[ReadRawWavFile]: Not a valid Wave (RIFF) File: ";
    case 103:
        return "[ReadRawWavFile]: Format Chunk not found in file: ";
    case 104:
        return "[ReadRawWavFile]: Error reading format header. File: ";
    case 105:
        return "[ReadRawWavFile]: Data Chunk not found. File: ";
    case 106:
        return "[ReadRawWavFile]: Failed to read data. File: ";
    case 107:
        return "[ReadRawWavFile]: Damaged format header. File: ";
    default:
        return "";
    }
}

} // namespace RawWavFile
