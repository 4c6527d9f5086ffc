// Wide text in stored forms: the companion properties of wide-string and wide-character
// properties, and the stored form of the wide string list.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcFiler.h"
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/UcWideStrProps.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

// The companions of single properties take this value when they are defined, the coded forms of a
// list when they are read, so a change belongs before a load begins, not in the middle of one.
bool RuntimeUTFStreaming = true;

namespace {

// False for a writer, since the cast fails, and for a reader without an owner. The read handlers
// still take the stored value off the stream when this is false; they only leave it unused.
bool companionsApply(TUcFiler &filer)
{
    auto *reader = dynamic_cast<TUcReader *>(&filer);
    return reader && reader->Owner && (reader->OwnerDesigning || RuntimeUTFStreaming);
}

// Reads the UTF-8 bytes back as ANSI and compares. ASCII survives this unchanged, but with code
// page 1252, for example, "é" becomes the two bytes C3 A9, which read back as two other
// characters, so the text counts as wide.
bool isPlainText(const WideString &s) { return s.empty() || AnsiToWide(UTF8Encode(s)) == s; }

// The property of the instance with this name when it has the given type.
bool findProperty(const QObject *instance, const char *name, int typeId, QMetaProperty &property)
{
    if (!instance || !name)
        return false;
    const int index = instance->metaObject()->indexOfProperty(name);
    if (index < 0)
        return false;
    property = instance->metaObject()->property(index);
    // The property is already filled in when the type turns out to be different, so callers may
    // use it only after a true result.
    return property.metaType().id() == typeId;
}

} // namespace

// Both handlers capture the instance, the property and the apply flag by value, so they don't
// depend on the locals of this call. The instance is held as a bare pointer and must live until
// the filer has finished with the handlers.
void TUcWideStringPropertyFiler::DefineProperties(TUcFiler &filer, QObject *instance, const char *propName)
{
    QMetaProperty property;
    if (!findProperty(instance, propName, QMetaType::QString, property))
        return;
    const std::string name = property.name();
    const bool apply = companionsApply(filer);
    filer.DefineProperty(
        name + "W",
        [=](TUcReader &reader) {
            // The string is read before apply is looked at, because the value has to be consumed
            // either way for the reader to reach the next property.
            const AnsiString bytes = reader.ReadString();
            WideString value;
            // Text that is not UTF-8 leaves the standard value as it is.
            if (apply && TryUTF8Decode(bytes, value))
                SetWideStrProp(instance, property, value);
        },
        nullptr, false);

    // Only a writer needs this answer, so the property isn't fetched or compared while reading.
    bool hasData = false;
    if (dynamic_cast<TUcWriter *>(&filer)) {
        const WideString value = GetWideStrProp(instance, property);
        hasData = property.isStored() && !isPlainText(value);
        // The ancestor may be of another class, so the property is looked up again by name in its
        // own meta-object. If it has no QString property of that name, there is nothing to compare
        // with and the value is still written.
        if (hasData && filer.Ancestor) {
            const int index = filer.Ancestor->metaObject()->indexOfProperty(property.name());
            if (index >= 0 && filer.Ancestor->metaObject()->property(index).metaType().id() == QMetaType::QString)
                hasData = GetWideStrProp(filer.Ancestor, filer.Ancestor->metaObject()->property(index)) != value;
        }
    }
    filer.DefineProperty(
        name + "_UTF7",
        [=](TUcReader &reader) {
            const AnsiString bytes = reader.ReadString();
            if (apply)
                SetWideStrProp(instance, property, UTF7ToWideString(bytes));
        },
        [=](TUcWriter &writer) { writer.WriteString(WideStringToUTF7(GetWideStrProp(instance, property))); }, hasData);
}

// Here the "W" form is the one that is written, so its handler reads it whatever apply says; apply
// governs only the "_UTF7" form.
void TUcWideCharPropertyFiler::DefineProperties(TUcFiler &filer, QObject *instance, const char *propName)
{
    QMetaProperty property;
    if (!findProperty(instance, propName, QMetaType::Char16, property))
        return;
    const std::string name = property.name();
    const bool apply = companionsApply(filer);
    bool hasData = false;
    if (dynamic_cast<TUcWriter *>(&filer)) {
        const char16_t value = property.read(instance).value<char16_t>();
        hasData = property.isStored() && property.isReadable() && property.isWritable();
        if (hasData && filer.Ancestor && filer.Ancestor->metaObject()->indexOfProperty(property.name()) >= 0)
            hasData = filer.Ancestor->property(property.name()).value<char16_t>() != value;
    }
    filer.DefineProperty(
        name + "W",
        [=](TUcReader &reader) {
            // The kind of value is checked before it is read, so a number or a list under this
            // name raises EReadError instead of being taken for text.
            const TValueType type = reader.NextValue();
            if (type != vaString && type != vaLString && type != vaWString)
                throw EReadError("Invalid property value");
            const WideString text = reader.ReadWideString();
            // An empty string stands for the character 0 and one unit for itself. A character
            // outside the basic plane takes two UTF-16 units, so it is refused here.
            if (text.size() > 1)
                throw EReadError("Invalid property value");
            property.write(instance, QVariant::fromValue(text.empty() ? char16_t(0) : text[0]));
        },
        [=](TUcWriter &writer) { writer.WriteWideString(WideString(1, property.read(instance).value<char16_t>())); },
        hasData);
    filer.DefineProperty(
        name + "_UTF7",
        [=](TUcReader &reader) {
            const AnsiString bytes = reader.ReadString();
            if (apply) {
                // Only the first decoded unit is used; longer text is not an error in this form.
                const WideString text = UTF7ToWideString(bytes);
                property.write(instance, QVariant::fromValue(text.empty() ? char16_t(0) : text[0]));
            }
        },
        nullptr, false);
}

// The instance must not be null, as it is used here before findProperty could check it. The
// property count includes inherited properties, so one call covers the whole class chain.
void UcPersistent_AfterInherited_DefineProperties(TUcFiler &filer, QObject *instance)
{
    const QMetaObject *meta = instance->metaObject();
    TUcWideStringPropertyFiler wideStrings;
    TUcWideCharPropertyFiler wideChars;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable() || !property.isWritable())
            continue;
        if (property.metaType().id() == QMetaType::QString)
            wideStrings.DefineProperties(filer, instance, property.name());
        else if (property.metaType().id() == QMetaType::Char16)
            wideChars.DefineProperties(filer, instance, property.name());
    }
}

namespace {

// Reads a list of coded strings; when take is true the list is replaced by them, decoded.
void readCodedList(TUcStrings &strings, TUcReader &reader, bool take, WideString (*decode)(const AnsiString &))
{
    // All values are collected before the list is touched. A read error halfway leaves the list as
    // it was, and a list that isn't wanted is still consumed to its end.
    std::vector<AnsiString> values;
    reader.ReadListBegin();
    while (!reader.EndOfList())
        values.push_back(reader.ReadString());
    reader.ReadListEnd();
    if (!take)
        return;
    const TUpdateScope update(strings);
    strings.Clear();
    for (const AnsiString &v : values)
        strings.Add(decode(v));
}

WideString decodeUTF8(const AnsiString &s) { return UTF8ToWideString(s); }
WideString decodeUTF7(const AnsiString &s) { return UTF7ToWideString(s); }

} // namespace

// Accepts two shapes: one string, which SetTextStr splits into lines, so "a", CR LF, "b" gives two
// items, or a list with one value for each item.
void TUcStrings::ReadData(TUcReader &reader)
{
    const TValueType type = reader.NextValue();
    if (type == vaString || type == vaLString || type == vaWString || type == vaUTF8String) {
        SetTextStr(reader.ReadWideString());
        return;
    }
    const TUpdateScope update(*this);
    Clear();
    reader.ReadListBegin();
    while (!reader.EndOfList())
        Add(reader.ReadWideString());
    reader.ReadListEnd();
}

void TUcStrings::ReadDataUTF7(TUcReader &reader) { readCodedList(*this, reader, companionsApply(reader), decodeUTF7); }

void TUcStrings::ReadDataUTF8(TUcReader &reader)
{
    // An empty list takes the UTF-8 form even when the companions don't apply, since there is
    // nothing to lose. A list that already has items then keeps them.
    readCodedList(*this, reader, companionsApply(reader) || GetCount() == 0, decodeUTF8);
}

// Characters that the ANSI code page lacks do not survive this form; the UTF-7 form carries them.
void TUcStrings::WriteData(TUcWriter &writer) const
{
    writer.WriteListBegin();
    for (int i = 0; i < GetCount(); ++i)
        writer.WriteString(WideToAnsi(Get(i)));
    writer.WriteListEnd();
}

// Every item is written, the plain ones too, because reading this form replaces the whole list.
void TUcStrings::WriteDataUTF7(TUcWriter &writer) const
{
    writer.WriteListBegin();
    for (int i = 0; i < GetCount(); ++i)
        writer.WriteString(WideStringToUTF7(Get(i)));
    writer.WriteListEnd();
}

void TUcStrings::DefineProperties(TUcFiler &filer)
{
    // With ancestor strings, only a difference is stored: three items in the ancestor and none
    // here make Equals false, so an empty list is written and clears the inherited items on
    // loading. An ancestor without strings to compare forces writing, even of an empty list.
    bool hasData = GetCount() > 0;
    if (filer.AncestorStrings)
        hasData = !Equals(*filer.AncestorStrings);
    else if (filer.Ancestor)
        hasData = true;
    bool someWide = false;
    for (int i = 0; i < GetCount() && !someWide; ++i)
        someWide = !isPlainText(Get(i));

    auto readData = [this](TUcReader &reader) { ReadData(reader); };
    filer.DefineProperty("Strings", readData, nullptr, false);
    filer.DefineProperty("WideStrings", readData, [this](TUcWriter &writer) { WriteData(writer); }, hasData);
    filer.DefineProperty("WideStringsW", [this](TUcReader &reader) { ReadDataUTF8(reader); }, nullptr, false);
    // Reading this form replaces what "WideStrings" put into the list, so it has to come after
    // that one. It is left out when each item is plain, because the ANSI form is then exact.
    filer.DefineProperty(
        "WideStrings_UTF7", [this](TUcReader &reader) { ReadDataUTF7(reader); },
        [this](TUcWriter &writer) { WriteDataUTF7(writer); }, hasData && someWide);
}
