/*
 * Decodes and appends little-endian values over a QByteArray. Each read passes through Need before
 * it moves FPos, so a request beyond FEnd raises EMvFormatError and takes no bytes of the item
 * asked for. The writer grows the array it refers to, and PatchI32 fills in a value whose place
 * was written earlier.
 */
#include "LeBytes.h"

LeReader::LeReader(const QByteArray &bytes, int64_t start, int64_t end)
    : FData(bytes), FPos(start), FEnd(end < 0 || end > bytes.size() ? bytes.size() : end)
{
    // A start outside the range becomes the end, so the reader begins with nothing remaining.
    if (FPos < 0 || FPos > FEnd)
        FPos = FEnd;
}

bool LeReader::Seek(int64_t position)
{
    // FEnd itself is a valid target and leaves nothing to read.
    if (position < 0 || position > FEnd)
        return false;
    FPos = position;
    return true;
}

void LeReader::Need(int64_t n) const
{
    if (n < 0 || n > Remaining())
        throw EMvFormatError(SReadError);
}

uint8_t LeReader::U8()
{
    Need(1);
    return uint8_t(FData.at(qsizetype(FPos++)));
}

uint16_t LeReader::U16()
{
    Need(2);
    const auto *p = reinterpret_cast<const uint8_t *>(FData.constData() + FPos);
    FPos += 2;
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t LeReader::U32()
{
    Need(4);
    const auto *p = reinterpret_cast<const uint8_t *>(FData.constData() + FPos);
    FPos += 4;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int32_t LeReader::I32()
{
    return int32_t(U32());
}

std::string LeReader::Str8()
{
    const uint8_t n = U8();
    // The length byte is already consumed if this raises.
    Need(n);
    std::string s(FData.constData() + FPos, n);
    FPos += n;
    return s;
}

QByteArray LeReader::Bytes(int64_t n)
{
    Need(n);
    QByteArray b = FData.mid(FPos, n);
    FPos += n;
    return b;
}

void LeReader::Skip(int64_t n)
{
    Need(n);
    FPos += n;
}

void LeWriter::U16(uint16_t v)
{
    FData.append(char(v & 0xFF));
    FData.append(char(v >> 8));
}

void LeWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        FData.append(char((v >> (8 * i)) & 0xFF));
}

void LeWriter::Str8(const std::string &s)
{
    if (s.size() > 255)
        throw EMvFormatError("A name or value is longer than 255 bytes: " + s.substr(0, 40) + "...");
    U8(uint8_t(s.size()));
    FData.append(s.data(), qsizetype(s.size()));
}

void LeWriter::PatchI32(int64_t at, int32_t v)
{
    // The four bytes must already exist, since nothing is appended here.
    for (int i = 0; i < 4; ++i)
        FData[qsizetype(at + i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}
