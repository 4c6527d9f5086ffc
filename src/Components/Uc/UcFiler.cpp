/*
 * Turns an object's Qt properties into a flat stream of tagged values and back, using the
 * meta-object system to find them by name. WriteProperties and ReadProperties drive everything:
 * both filter properties through streamable, and both run the caller's define callback, which
 * writes extra properties at once on the way out but only registers handlers on the way in. Every
 * value starts with a type byte that fixes how many bytes follow, so the reader can step past
 * names it doesn't know. Reads depend on the exact stream position, and malformed or truncated
 * data ends in EReadError.
 */
#include "Components/Uc/UcFiler.h"
#include "Components/Uc/UcSysUtils.h"
#include "base/Exceptions.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace {

const char *SInvalidPropertyValue = "Invalid property value";

// Writer and reader share this test, so its types must match the cases of both their switches. A
// type accepted here without a case in WriteProperties would put a name in the stream with no
// value after it, and the reader would take the next name for that value.
bool streamable(const QMetaProperty &p)
{
    if (!p.isReadable() || !p.isWritable() || !p.isStored())
        return false;
    switch (p.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Char16:
    case QMetaType::Int:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---- Writer -----------------------------------------------------------------------------------

void TUcWriter::DefineProperty(const std::string &name, TReaderProc, TWriterProc writeData, bool hasData)
{
    // The name goes out only when a value will follow; a name alone would put the reader out of
    // step. writeData must write exactly one complete value.
    if (hasData && writeData) {
        WritePropName(name);
        writeData(*this);
    }
}

void TUcWriter::WritePropName(const std::string &name)
{
    // The length has to fit one byte, so a name longer than 255 bytes is cut to its first 255. An
    // empty name becomes a single zero byte, the same byte as vaNull.
    const uint8_t length = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
    FStream.WriteBuffer(&length, 1);
    FStream.WriteBuffer(name.data(), length);
}

void TUcWriter::WriteValue(TValueType type)
{
    const uint8_t b = type;
    FStream.WriteBuffer(&b, 1);
}

void TUcWriter::WriteBinary(const std::string &bytes)
{
    WriteValue(vaBinary);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    // The length is laid out low byte first whatever the machine's byte order: 300 bytes give 44,
    // 1, 0, 0.
    const uint8_t length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    FStream.WriteBuffer(length, 4);
    FStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TUcWriter::WriteString(const AnsiString &s)
{
    // A text of 255 bytes still takes the one-byte length; 256 bytes need vaLString and its
    // four-byte length.
    if (s.size() <= 255) {
        WriteValue(vaString);
        const uint8_t length = static_cast<uint8_t>(s.size());
        FStream.WriteBuffer(&length, 1);
    } else {
        WriteValue(vaLString);
        const int32_t length = static_cast<int32_t>(s.size());
        FStream.WriteBuffer(&length, 4);
    }
    FStream.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void TUcWriter::WriteWideString(const WideString &s)
{
    WriteValue(vaWString);
    // The length counts 16-bit units, not bytes, so the reader doubles it to find the size of the
    // text.
    const int32_t length = static_cast<int32_t>(s.size());
    FStream.WriteBuffer(&length, 4);
    const AnsiString bytes = WideStringToUCS2(s);
    FStream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// Uses the smallest type that holds the value: 100 takes one byte after the type, 200 takes two
// and 40000 takes four. ReadInteger accepts all three, so the width never has to be known by the
// caller.
void TUcWriter::WriteInteger(int32_t value)
{
    if (value >= -128 && value <= 127) {
        WriteValue(vaInt8);
        const int8_t v = static_cast<int8_t>(value);
        FStream.WriteBuffer(&v, 1);
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(vaInt16);
        const int16_t v = static_cast<int16_t>(value);
        FStream.WriteBuffer(&v, 2);
    } else {
        WriteValue(vaInt32);
        FStream.WriteBuffer(&value, 4);
    }
}

void TUcWriter::WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }

void TUcWriter::WriteProperties(const QObject *instance, const TDefinePropertiesProc &define)
{
    const QMetaObject *meta = instance->metaObject();
    // Starting after QObject's own properties leaves out objectName.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!streamable(p))
            continue;
        const QVariant value = p.read(instance);
        // A value equal to the ancestor's is left out, so the reader leaves that property of its
        // object as it is. A property the ancestor lacks is always written.
        if (Ancestor && Ancestor->metaObject()->indexOfProperty(p.name()) >= 0 && Ancestor->property(p.name()) == value)
            continue;
        WritePropName(p.name());
        switch (p.metaType().id()) {
        case QMetaType::QString: WriteString(WideToAnsi(QStringToWide(value.toString()))); break;
        case QMetaType::Char16: WriteString(WideToAnsi(WideString(1, value.value<char16_t>()))); break;
        case QMetaType::Int: WriteInteger(value.toInt()); break;
        case QMetaType::Bool: WriteBoolean(value.toBool()); break;
        default: break;
        }
    }
    if (define)
        define(*this);
    // The null value's zero byte is also the length of an empty name, which is what makes
    // ReadProperties stop.
    WriteListEnd();
}

// ---- Reader -----------------------------------------------------------------------------------

void TUcReader::DefineProperty(const std::string &name, TReaderProc readData, TWriterProc, bool)
{
    // Nothing is read yet; the handler waits until its name turns up in the stream. Defining a
    // name twice keeps the later handler.
    if (readData)
        FDefined[name] = std::move(readData);
}

void TUcReader::Read(void *buffer, int64_t count)
{
    // The whole count is checked before anything is read, so a short stream raises EReadError
    // without filling part of the buffer.
    if (count < 0 || count > FStream.GetSize() - FStream.GetPosition())
        throw EReadError(SReadError);
    FStream.ReadBuffer(buffer, count);
}

std::string TUcReader::ReadBinary()
{
    if (ReadValue() != vaBinary)
        throw EReadError(SInvalidPropertyValue);
    const int64_t length = ReadLength(4);
    std::string bytes(static_cast<size_t>(length), '\0');
    Read(bytes.data(), length);
    return bytes;
}

int64_t TUcReader::ReadLength(int bytes)
{
    int64_t length = 0;
    if (bytes == 1) {
        uint8_t b;
        Read(&b, 1);
        length = b;
    } else {
        int32_t v;
        Read(&v, 4);
        length = v;
    }
    // A four-byte length with its top bit set comes out negative and is refused. Comparing with
    // what is left of the stream keeps a corrupt length from causing a huge allocation in the
    // callers that size a buffer by it.
    if (length < 0 || length > FStream.GetSize() - FStream.GetPosition())
        throw EReadError(SReadError);
    return length;
}

TValueType TUcReader::ReadValue()
{
    uint8_t b;
    Read(&b, 1);
    // Type bytes run from 0 to vaUTF8String; anything above is refused before the cast, so callers
    // only see declared types.
    if (b > vaUTF8String)
        throw EReadError(SInvalidPropertyValue);
    return static_cast<TValueType>(b);
}

// Peeks by reading the type byte and stepping back over it, so the stream must be able to seek. At
// the end of the stream it throws, as ReadValue does.
TValueType TUcReader::NextValue()
{
    const TValueType type = ReadValue();
    FStream.Seek(-1, soCurrent);
    return type;
}

AnsiString TUcReader::ReadString()
{
    const TValueType type = ReadValue();
    switch (type) {
    case vaString:
    case vaLString:
    case vaUTF8String: {
        const int64_t length = ReadLength(type == vaString ? 1 : 4);
        AnsiString s(static_cast<size_t>(length), '\0');
        Read(s.data(), length);
        return s;
    }
    case vaWString: {
        // ReadLength has only checked the number of units against the remaining bytes; the doubled
        // count is checked by Read.
        const int64_t units = ReadLength(4);
        AnsiString raw(static_cast<size_t>(units * 2), '\0');
        Read(raw.data(), units * 2);
        return UTF8Encode(UCS2ToWideString(raw));
    }
    default:
        throw EReadError(SInvalidPropertyValue);
    }
}

WideString TUcReader::ReadWideString()
{
    // ReadString consumes the type, yet its result is in the ANSI code page for plain strings and
    // in UTF-8 for the others, so the type is noted first to pick the right decoding.
    const TValueType type = NextValue();
    const AnsiString s = ReadString();
    if (type == vaString || type == vaLString)
        return AnsiToWide(s);
    return UTF8Decode(s);
}

int32_t TUcReader::ReadInteger()
{
    switch (ReadValue()) {
    case vaInt8: { int8_t v; Read(&v, 1); return v; }
    case vaInt16: { int16_t v; Read(&v, 2); return v; }
    case vaInt32: { int32_t v; Read(&v, 4); return v; }
    default: throw EReadError(SInvalidPropertyValue);
    }
}

// The type byte is itself the value; no data follows it.
bool TUcReader::ReadBoolean()
{
    const TValueType type = ReadValue();
    if (type != vaTrue && type != vaFalse)
        throw EReadError(SInvalidPropertyValue);
    return type == vaTrue;
}

void TUcReader::ReadListBegin()
{
    if (ReadValue() != vaList)
        throw EReadError(SInvalidPropertyValue);
}

void TUcReader::ReadListEnd()
{
    if (ReadValue() != vaNull)
        throw EReadError(SInvalidPropertyValue);
}

bool TUcReader::EndOfList() { return NextValue() == vaNull; }

void TUcReader::SkipValue()
{
    const TValueType type = ReadValue();
    // Seeking reads nothing that could fail, so the bound is checked here. It matters most for
    // vaWString, whose doubled length ReadLength has not checked.
    auto skip = [&](int64_t n) {
        if (n < 0 || n > FStream.GetSize() - FStream.GetPosition())
            throw EReadError(SReadError);
        FStream.Seek(n, soCurrent);
    };
    switch (type) {
    case vaNull: case vaFalse: case vaTrue: case vaNil: break;
    case vaList:
        while (!EndOfList())
            SkipValue();
        ReadValue();
        break;
    case vaInt8: skip(1); break;
    case vaInt16: skip(2); break;
    case vaInt32: case vaSingle: skip(4); break;
    case vaInt64: case vaCurrency: case vaDate: skip(8); break;
    case vaExtended: skip(10); break;
    case vaString: case vaIdent: skip(ReadLength(1)); break;
    case vaLString: case vaUTF8String: case vaBinary: skip(ReadLength(4)); break;
    case vaWString: skip(ReadLength(4) * 2); break;
    case vaSet:
        // A set is a run of short strings closed by an empty one.
        for (;;) {
            const int64_t n = ReadLength(1);
            if (n == 0)
                break;
            skip(n);
        }
        break;
    case vaCollection:
        while (!EndOfList()) {
            // An item may carry an integer ahead of its list. NextValue leaves the type byte in
            // place, so ReadInteger still finds it.
            if (NextValue() == vaInt8 || NextValue() == vaInt16 || NextValue() == vaInt32)
                ReadInteger();
            ReadListBegin();
            while (!EndOfList()) {
                ReadPropName();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        break;
    }
}

std::string TUcReader::ReadPropName()
{
    const int64_t length = ReadLength(1);
    std::string name(static_cast<size_t>(length), '\0');
    Read(name.data(), length);
    return name;
}

void TUcReader::ReadProperties(QObject *instance, const TDefinePropertiesProc &define)
{
    // Clearing here also drops handlers left behind when an earlier read ended in an exception.
    FDefined.clear();
    if (define)
        define(*this);
    const QMetaObject *meta = instance->metaObject();
    for (;;) {
        const std::string name = ReadPropName();
        if (name.empty())
            break;
        // Defined handlers come before the object's own properties, so a definition with the same
        // name takes over. The handler must consume exactly one value, since the next bytes are
        // read as a name.
        const auto extra = FDefined.find(name);
        if (extra != FDefined.end()) {
            extra->second(*this);
            continue;
        }
        const int index = meta->indexOfProperty(name.c_str());
        if (index < 0 || !streamable(meta->property(index))) {
            SkipValue();
            continue;
        }
        const QMetaProperty p = meta->property(index);
        switch (p.metaType().id()) {
        case QMetaType::QString: p.write(instance, WideToQString(ReadWideString())); break;
        case QMetaType::Char16: {
            const WideString s = ReadWideString();
            // An empty text gives the zero character; of a longer one only the first unit is used.
            p.write(instance, QVariant::fromValue(s.empty() ? char16_t(0) : s[0]));
            break;
        }
        case QMetaType::Int: p.write(instance, ReadInteger()); break;
        case QMetaType::Bool: p.write(instance, ReadBoolean()); break;
        default: SkipValue(); break;
        }
    }
    // The handlers may refer to the caller's objects, so they are not kept beyond the read.
    FDefined.clear();
}
