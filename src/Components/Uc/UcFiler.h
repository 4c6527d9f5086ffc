#pragma once
// A small binary property stream in the class library's format: a property name as a short
// string, then a typed value; lists of values end with a null value, and the properties of an
// object end with an empty name. Text in plain string values is in the ANSI code page.
#include "Components/Uc/UcSystem.h"
#include "base/Classes.h"

#include <functional>
#include <map>
#include <string>

class QObject;
class TUcStrings;
class TUcReader;
class TUcWriter;

enum TValueType : uint8_t {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6, vaIdent = 7,
    vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13, vaCollection = 14,
    vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19, vaUTF8String = 20
};

// What reading or writing an object's properties shares: the definitions of extra properties.
class TUcFiler {
public:
    using TReaderProc = std::function<void(TUcReader &)>;
    using TWriterProc = std::function<void(TUcWriter &)>;
    virtual ~TUcFiler() = default;
    // An extra property: read with readData when it is found, written with writeData when
    // hasData is true.
    virtual void DefineProperty(const std::string &name, TReaderProc readData, TWriterProc writeData, bool hasData) = 0;

    // The object (or string list) this one inherits its values from, when there is one.
    const QObject *Ancestor = nullptr;
    const TUcStrings *AncestorStrings = nullptr;
};

using TDefinePropertiesProc = std::function<void(TUcFiler &)>;

class TUcWriter : public TUcFiler {
public:
    explicit TUcWriter(TStream &stream) : FStream(stream) {}
    void DefineProperty(const std::string &name, TReaderProc readData, TWriterProc writeData, bool hasData) override;

    // Writes the object's stored properties (those that differ from the ancestor's), then the
    // extra properties that define adds, then the end mark.
    void WriteProperties(const QObject *instance, const TDefinePropertiesProc &define = nullptr);

    void WritePropName(const std::string &name);
    void WriteValue(TValueType type);
    void WriteString(const AnsiString &s);   // vaString or vaLString
    void WriteWideString(const WideString &s);
    void WriteInteger(int32_t value);
    void WriteBoolean(bool value);
    // A binary value (vaBinary, a 32-bit length, the bytes), as a defined binary property holds.
    void WriteBinary(const std::string &bytes);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }

private:
    TStream &FStream;
};

class TUcReader : public TUcFiler {
public:
    explicit TUcReader(TStream &stream) : FStream(stream) {}
    void DefineProperty(const std::string &name, TReaderProc readData, TWriterProc writeData, bool hasData) override;

    // Reads properties up to the end mark into the object: extra properties through their
    // definitions, stored properties by name; unknown ones are read past.
    void ReadProperties(QObject *instance, const TDefinePropertiesProc &define = nullptr);

    TValueType NextValue();
    TValueType ReadValue();
    // A text value of any kind: plain strings as their bytes, wide and UTF-8 strings as UTF-8.
    AnsiString ReadString();
    // A text value of any kind as wide text (plain strings through the ANSI code page).
    WideString ReadWideString();
    int32_t ReadInteger();
    bool ReadBoolean();
    // A binary value's bytes; EReadError for another kind of value or a length beyond the stream.
    std::string ReadBinary();
    void ReadListBegin();
    void ReadListEnd();
    bool EndOfList();
    void SkipValue();
    std::string ReadPropName();

    // The component that owns what is read, and whether it is being designed.
    QObject *Owner = nullptr;
    bool OwnerDesigning = false;

private:
    void Read(void *buffer, int64_t count);
    int64_t ReadLength(int bytes);

    TStream &FStream;
    std::map<std::string, TReaderProc> FDefined;
};
