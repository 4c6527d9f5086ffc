// Fuzz entry point of the reader of stored property streams (the class library's binary form
// format), built by scripts/fuzz.sh. The first byte chooses the reading context (an owner, an owner
// being designed, UTF streaming at run time); the rest is one stream holding, one after the other,
// the properties of a radio group (caption, columns, index, items and the wide companions of its
// texts), of a component with text, character, number and flag properties and their companions,
// and of a wide string list in its four stored forms. Nothing may crash, hang or allocate more
// than the input holds; a list that was read must write and read back equal.
#ifdef QUORVEL_FUZZ
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcExtCtrls.h"
#include "Components/Uc/UcFiler.h"
#include "FuzzApplication.h"
#include "base/Exceptions.h"

#include <QApplication>
#include <QObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// A stored component with a property of every kind the reader fills by name.
class StoredComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QString Hint MEMBER Hint)
    Q_PROPERTY(char16_t PasswordChar MEMBER PasswordChar)
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(bool Checked MEMBER Checked)
public:
    QString Caption, Hint;
    char16_t PasswordChar = 0;
    int Tag = 0;
    bool Checked = false;
};

namespace {

void readList(TUcStrings &list, QObject &holder, TUcReader &reader)
{
    reader.ReadProperties(&holder, [&](TUcFiler &f) { list.DefineProperties(f); });
}

// The list written as the program stores it reads back equal.
void checkListReadsBack(TUcStringList &list)
{
    QObject holder, owner;
    TMemoryStream stream;
    {
        TUcWriter writer(stream);
        writer.WriteProperties(&holder, [&](TUcFiler &f) { list.DefineProperties(f); });
    }
    stream.SetPosition(0);
    TUcStringList back;
    TUcReader reader(stream);
    reader.Owner = &owner;
    readList(back, holder, reader);
    if (!back.Equals(list) || stream.GetPosition() != stream.GetSize())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QApplication>();
    if (size == 0)
        return 0;
    const uint8_t context = data[0];
    TMemoryStream stream;
    stream.Data().assign(data + 1, data + size);
    QObject owner;
    TUcReader reader(stream);
    if (context & 1)
        reader.Owner = &owner;
    reader.OwnerDesigning = (context & 2) != 0;
    const bool runtimeStreaming = RuntimeUTFStreaming;
    RuntimeUTFStreaming = (context & 4) != 0;

    TUcRadioGroup group;
    StoredComponent component;
    QObject holder;
    TUcStringList list;
    bool listRead = false;
    try {
        group.ReadState(reader);
        reader.ReadProperties(&component, [&](TUcFiler &f) { UcPersistent_AfterInherited_DefineProperties(f, &component); });
        readList(list, holder, reader);
        listRead = true;
    } catch (const Exception &) {
    }
    RuntimeUTFStreaming = runtimeStreaming;
    if (listRead)
        checkListReadsBack(list);
    return 0;
}

#include "PropertyStreamFuzzEntry.moc"
#endif
