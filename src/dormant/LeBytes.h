#pragma once
// Little-endian bytes of the binary skin formats: a reader over bytes that checks every length
// against what remains before anything is taken or allocated, and a writer that appends.
#include "base/Exceptions.h"

#include <QByteArray>

#include <cstdint>
#include <string>

// A binary skin, strip or image stream that does not hold what its header says.
class EMvFormatError : public EReadError { using EReadError::EReadError; };

class LeReader {
public:
    explicit LeReader(const QByteArray &bytes, int64_t start = 0, int64_t end = -1);

    int64_t Position() const { return FPos; }
    int64_t Size() const { return FEnd; }
    int64_t Remaining() const { return FEnd - FPos; }
    bool AtEnd() const { return FPos >= FEnd; }
    // Moves to an absolute position within the bytes; false (position unchanged) outside them.
    bool Seek(int64_t position);

    uint8_t U8();
    uint16_t U16();
    int32_t I32();
    uint32_t U32();
    // One length byte followed by that many bytes of 8-bit text.
    std::string Str8();
    // The next n bytes; n is checked against what remains first.
    QByteArray Bytes(int64_t n);
    void Skip(int64_t n);
    // Raises EMvFormatError unless n bytes remain.
    void Need(int64_t n) const;
    const QByteArray &Data() const { return FData; }

private:
    // A shared copy (no bytes are copied): a reader may outlive the array it was made from.
    const QByteArray FData;
    int64_t FPos;
    int64_t FEnd;
};

class LeWriter {
public:
    explicit LeWriter(QByteArray &bytes) : FData(bytes) {}
    int64_t Position() const { return FData.size(); }
    void U8(uint8_t v) { FData.append(char(v)); }
    void U16(uint16_t v);
    void I32(int32_t v) { U32(uint32_t(v)); }
    void U32(uint32_t v);
    // Raises EMvFormatError for a text over 255 bytes instead of cutting its length byte.
    void Str8(const std::string &s);
    void Bytes(const QByteArray &b) { FData.append(b); }
    void Zeros(int n) { FData.append(QByteArray(n, '\0')); }
    // Overwrites 4 bytes at an earlier position.
    void PatchI32(int64_t at, int32_t v);

private:
    QByteArray &FData;
};
