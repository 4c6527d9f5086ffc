/*
 * Checks that properties and string lists holding text beyond the ANSI code page survive being
 * written with TUcWriter and read back with TUcReader. A callback given to WriteProperties and
 * ReadProperties adds companion entries, named with W or _UTF7 after the property, next to the
 * standard value. The stream has to be rewound between writing and reading, and the reader's owner
 * must be set beforehand, as it decides whether a string's companions are applied. Other tests
 * write streams entry by entry to feed the reader values it has to reject or ignore.
 */
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcFiler.h"
#include "Components/Uc/UcSysUtils.h"

#include <QObject>
#include <gtest/gtest.h>

// Offers one property of each kind that matters here: a string, a single UTF-16 unit and an
// integer that gets no companion. The filers reach them by name through Qt's meta-object, so they
// must stay declared with Q_PROPERTY. Q_OBJECT in a .cpp file also needs the moc include at the
// end.
class CaptionedThing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(char16_t PasswordChar MEMBER PasswordChar)
    Q_PROPERTY(int Tag MEMBER Tag)
public:
    QString Caption;
    char16_t PasswordChar = 0;
    int Tag = 0;
};

namespace {

// Writer and reader are both passed as TUcFiler, so one function defines the companions for both
// directions and the names can't drift apart.
void withCompanions(TUcFiler &filer, QObject *object) { UcPersistent_AfterInherited_DefineProperties(filer, object); }

TMemoryStream store(CaptionedThing &thing, const QObject *ancestor = nullptr)
{
    TMemoryStream stream;
    TUcWriter writer(stream);
    // The ancestor has to be set before writing, because values are compared with it to decide
    // what is stored.
    writer.Ancestor = ancestor;
    writer.WriteProperties(&thing, [&](TUcFiler &f) { withCompanions(f, &thing); });
    // Rewinding here lets a caller pass the result straight to load.
    stream.SetPosition(0);
    return stream;
}

// Searches the raw bytes, which works for entry names because they are stored as plain characters.
bool holds(const TMemoryStream &stream, const std::string &text)
{
    const std::string bytes(stream.Data().begin(), stream.Data().end());
    return bytes.find(text) != std::string::npos;
}

void load(TMemoryStream &stream, CaptionedThing &thing, QObject *owner)
{
    TUcReader reader(stream);
    // A null owner is allowed and makes the reader skip the string companions.
    reader.Owner = owner;
    reader.ReadProperties(&thing, [&](TUcFiler &f) { withCompanions(f, &thing); });
}

} // namespace

TEST(UcStoredForms, WideCaptionSurvivesThroughItsCompanion)
{
    CaptionedThing plain;
    plain.Caption = QStringLiteral("Saving...");
    TMemoryStream ascii = store(plain);
    // Pure ASCII text is complete in its standard value, so no companion is written.
    EXPECT_FALSE(holds(ascii, "Caption_UTF7"));

    CaptionedThing wide;
    wide.Caption = QString::fromUtf16(u"\u0416\u0443\u0440\u043d\u0430\u043b \U0001F600");
    wide.PasswordChar = u'\u25CF';
    wide.Tag = 300;
    TMemoryStream stream = store(wide);
    EXPECT_TRUE(holds(stream, "Caption_UTF7"));

    QObject owner;
    CaptionedThing back;
    load(stream, back, &owner);
    EXPECT_EQ(back.Caption, wide.Caption);
    EXPECT_EQ(back.PasswordChar, u'\u25CF');
    EXPECT_EQ(back.Tag, 300);

    // Without an owner the companions are read past and the ANSI value stays.
    stream.SetPosition(0);
    CaptionedThing ownerless;
    load(stream, ownerless, nullptr);
    // Each character that the ANSI value can't hold became one question mark: six Cyrillic
    // letters, the space kept, and a single mark for the surrogate pair.
    EXPECT_EQ(ownerless.Caption, QStringLiteral("?????? ?"));
    EXPECT_EQ(ownerless.PasswordChar, u'\u25CF'); // the one-unit wide companion is always read
}

TEST(UcStoredForms, EachFilerDefinesOnlyPropertiesOfItsType)
{
    // Records the names a property filer asks for and never runs the procedures passed along, so
    // no stream is needed.
    struct NameFiler : TUcFiler {
        std::vector<std::string> names;
        void DefineProperty(const std::string &name, TReaderProc, TWriterProc, bool) override { names.push_back(name); }
    };
    CaptionedThing thing;
    // The string filer must react to a string property alone. A character, an integer or an
    // unknown name defines nothing, and for Caption the order of the two names counts as well.
    const std::pair<const char *, std::vector<std::string>> stringCases[] = {
        {"Caption", {"CaptionW", "Caption_UTF7"}}, {"PasswordChar", {}}, {"Tag", {}}, {"Missing", {}}};
    for (const auto &[name, expected] : stringCases) {
        NameFiler filer;
        TUcWideStringPropertyFiler().DefineProperties(filer, &thing, name);
        EXPECT_EQ(filer.names, expected) << name;
    }
    const std::pair<const char *, std::vector<std::string>> charCases[] = {
        {"PasswordChar", {"PasswordCharW", "PasswordChar_UTF7"}}, {"Caption", {}}, {"Tag", {}}};
    for (const auto &[name, expected] : charCases) {
        NameFiler filer;
        TUcWideCharPropertyFiler().DefineProperties(filer, &thing, name);
        EXPECT_EQ(filer.names, expected) << name;
    }
}

TEST(UcStoredForms, InheritedValuesAndBadCompanions)
{
    CaptionedThing ancestor, inherited;
    ancestor.Caption = inherited.Caption = QString::fromUtf16(u"\u4e2d");
    // A value equal to the ancestor's is inherited and leaves no companion; once it differs, as
    // below, the companion must appear.
    EXPECT_FALSE(holds(store(inherited, &ancestor), "Caption_UTF7"));
    inherited.Caption = QString::fromUtf16(u"\u6587");
    EXPECT_TRUE(holds(store(inherited, &ancestor), "Caption_UTF7"));

    QObject owner;
    {
        // Malformed UTF-8 in the W companion keeps the standard value.
        TMemoryStream stream;
        TUcWriter writer(stream);
        writer.WritePropName("Caption");
        writer.WriteString("kept");
        writer.WritePropName("CaptionW");
        // C3 opens a two-byte UTF-8 sequence, and its second byte is absent.
        writer.WriteString("\xC3");
        writer.WritePropName("PasswordCharW");
        writer.WriteWideString(u"");
        // ReadProperties reads entries up to this end mark, so a stream written by hand has to
        // supply it.
        writer.WriteListEnd();
        stream.SetPosition(0);
        CaptionedThing thing;
        // Starting from x shows that the 0 expected below was really assigned.
        thing.PasswordChar = u'x';
        load(stream, thing, &owner);
        EXPECT_EQ(thing.Caption, QStringLiteral("kept"));
        EXPECT_EQ(thing.PasswordChar, 0); // an empty wide companion is the character 0
    }
    // Rounds 0 and 1 give the character companion two units and then an integer, and both must
    // raise EReadError. Round 2 gives the caption a UTF-7 text that must raise EUcGeneralError.
    for (int bad = 0; bad < 3; ++bad) {
        TMemoryStream stream;
        TUcWriter writer(stream);
        if (bad == 2) {
            writer.WritePropName("Caption_UTF7");
            writer.WriteString("+AOl-");
        } else {
            writer.WritePropName("PasswordCharW");
            if (bad == 0)
                writer.WriteWideString(u"ab");
            else
                writer.WriteInteger(5);
        }
        writer.WriteListEnd();
        stream.SetPosition(0);
        CaptionedThing thing;
        if (bad == 2)
            EXPECT_THROW(load(stream, thing, &owner), EUcGeneralError);
        else
            EXPECT_THROW(load(stream, thing, &owner), EReadError);
    }
    // A truncated stream raises rather than reading past its end.
    TMemoryStream truncated;
    TUcWriter writer(truncated);
    writer.WritePropName("Caption");
    // The length bytes FF FF 00 00, low byte first, announce 65535 bytes while nothing follows.
    // The count 5 is passed because the literal contains zero bytes.
    truncated.WriteBuffer("\x0C\xFF\xFF\x00\x00", 5); // a long string longer than the stream
    truncated.SetPosition(0);
    CaptionedThing thing;
    EXPECT_THROW(load(truncated, thing, &owner), EReadError);
}

TEST(UcStoredForms, StringListItems)
{
    TUcStringList list;
    list.Add(u"Loading...");
    list.Add(u"\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0430");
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
    reader.ReadProperties(&holder, [&](TUcFiler &f) { back.DefineProperties(f); });
    EXPECT_TRUE(back.Equals(list)); // the UTF-7 items, read last, win

    stream.SetPosition(0);
    TUcStringList ownerless;
    TUcReader plainReader(stream);
    plainReader.ReadProperties(&holder, [&](TUcFiler &f) { ownerless.DefineProperties(f); });
    // Without an owner the second item keeps its ANSI form, one question mark for each of its
    // eight letters.
    EXPECT_EQ(ownerless.Get(1), u"????????");

    // An empty list without an ancestor stores nothing; an equal ancestor list neither.
    TUcStringList empty;
    TMemoryStream nothing;
    TUcWriter emptyWriter(nothing);
    emptyWriter.WriteProperties(&holder, [&](TUcFiler &f) { empty.DefineProperties(f); });
    // The single byte left is the end mark of the property list.
    EXPECT_EQ(nothing.Data().size(), 1u);
    TMemoryStream same;
    TUcWriter sameWriter(same);
    // For a list the comparison runs against AncestorStrings, and back is known from above to
    // equal list.
    sameWriter.AncestorStrings = &back;
    sameWriter.WriteProperties(&holder, [&](TUcFiler &f) { list.DefineProperties(f); });
    EXPECT_EQ(same.Data().size(), 1u);
}

#include "UcPersistentTest.moc"
