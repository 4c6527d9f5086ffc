// The utility unit's registry routines over the program's own settings file: paths, typed values,
// lists, a shell verb for a file type, stored objects, and that nothing but that one file changes.
#include <gtest/gtest.h>

#include "dormant/xProcsRegistry.h"
#include "dormant/xProcsSystem.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

namespace {
// Every file below the test's private home with its size and modification time.
std::map<QString, QString> snapshot()
{
    // The path maps to "size@milliseconds", for example "120@1700000000000". A rewrite that keeps
    // the size still shows through its time.
    std::map<QString, QString> files;
    // Hidden files are asked for explicitly because QDir filters leave them out otherwise, and
    // settings often lie in dot files.
    QDirIterator it(qEnvironmentVariable("QUORVEL_TEST_HOME"), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        files[info.absoluteFilePath()] =
            QString::number(info.size()) + "@" + QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    return files;
}
} // namespace

// Two snapshots enclose all the registry calls. Whatever differs between them must be the store
// alone, so a routine that writes anywhere else in the private home fails the test.
TEST(XProcsRegistry, PathsValuesAndListsTouchOnlyTheProgramsFile)
{
    // Taken before the first registry call, so that even the creation of the store counts as a
    // change.
    const auto before = snapshot();
    const QString store = QString::fromStdString(UtilityRegistryFile());
    EXPECT_TRUE(store.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Quorvel/"));

    // The part after the last backslash is the value's name and the rest is the key path.
    regWriteString(HKEY_CURRENT_USER, "Software\\Test\\Name", "Ann");
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "software\\TEST\\name"), "Ann"); // names ignore case
    regWriteString(HKEY_CURRENT_USER, "SOFTWARE\\test\\NAME", "Bob");            // the same value
    // A path ending in a backslash has an empty value name, which means the key's default value.
    regWriteString(HKEY_CURRENT_USER, "Software\\Test\\", "default");
    // The slash, at sign and percent sign could be taken for separators or escapes in a settings
    // file; the name has to come back unaltered.
    regWriteString(HKEY_CURRENT_USER, "Software\\Test\\a/b@c%d", "odd, name");
    // Without a backslash there is no key part, and the value belongs to the root itself.
    regWriteString(HKEY_CURRENT_USER, "RootValue", "at the root");
    // The same path under another root is a separate value: HKEY_CURRENT_USER still reads "Bob"
    // afterwards.
    regWriteString(HKEY_LOCAL_MACHINE, "Software\\Test\\Name", "machine");
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\Test\\Name"), "Bob");
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\Test\\"), "default");
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\Test\\A/B@C%D"), "odd, name");
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "RootValue"), "at the root");
    EXPECT_EQ(regReadString(HKEY_LOCAL_MACHINE, "Software\\Test\\Name"), "machine");
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Software\\Test\\Missing"), "");

    EXPECT_FALSE(regValueExist(HKEY_CURRENT_USER, "Software\\New\\Key\\X")); // creates the key
    std::vector<std::string> list;
    // Direct subkeys alone are listed, so "New" appears without "New\Key". It exists only because
    // the failed query above created it. The order is not part of the contract, hence the sort.
    regKeyList(HKEY_CURRENT_USER, "Software", list);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"New", "Test"}));
    // The list is replaced, not extended. Names keep the spelling of their first write, "Name"
    // rather than "NAME", and the default value is listed as an empty name.
    regValueList(HKEY_CURRENT_USER, "Software\\Test", list);
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::string>{"", "Name", "a/b@c%d"}));
    // A key without values must empty the list, which still holds three names here.
    regValueList(HKEY_CURRENT_USER, "Software\\New\\Key", list);
    EXPECT_TRUE(list.empty());

    EXPECT_TRUE(regValueExist(HKEY_CURRENT_USER, "Software\\Test\\Name"));
    regDelValue(HKEY_CURRENT_USER, "Software\\Test\\Name");
    EXPECT_FALSE(regValueExist(HKEY_CURRENT_USER, "Software\\Test\\Name"));
    regDelValue(HKEY_CURRENT_USER, "Software\\Gone\\Name"); // a missing key is not made by a delete
    // KeyExists is used for the check because regValueExist would create the key it asks about.
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("Software\\Gone"));

    // The system's registration strings come from the same file; missing, they are empty.
    EXPECT_EQ(regCurrentUser(), "");
    regWriteString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\RegisteredOwner", "Owner");
    EXPECT_EQ(regCurrentUser(), "Owner");
    // Only the owner was written, so the company still reads as empty.
    EXPECT_EQ(regCurrentCompany(), "");

    // Only the program's own registry file was created or changed.
    const auto after = snapshot();
    std::vector<QString> changed;
    // A file counts as changed when it is new or when its stamp differs.
    for (const auto &[file, stamp] : after) {
        const auto old = before.find(file);
        if (old == before.end() || old->second != stamp)
            changed.push_back(file);
    }
    // The snapshot is keyed by absolute path, so the store's path is brought into the same form.
    // Comparing whole lists also fails if nothing was written at all.
    EXPECT_EQ(changed, std::vector<QString>{QFileInfo(store).absoluteFilePath()});
    // The loop above sees new and altered files only; deleted ones need this pass in the other
    // direction.
    for (const auto &[file, stamp] : before)
        EXPECT_TRUE(after.count(file)) << file.toStdString();
}

// Each row writes a variant and reads it back under the same type. The type decides the form of
// the result, not the variant that was written.
TEST(XProcsRegistry, TypedValues)
{
    // The text "-7" returns as the number -7 and 0 as false. A date gains midnight, and a time
    // gains 30 December 1899, day zero of TDateTime. TCurrency counts ten-thousandths, so 2.5
    // becomes 25000.
    const struct {
        TDataType type;
        QVariant written, read;
    } cases[] = {
        {dtInteger, 42, 42},
        {dtInteger, "-7", -7},
        {dtBoolean, true, true},
        {dtBoolean, 0, false},
        {dtString, QString("a, b"), QString("a, b")},
        {dtString, 12, QString("12")},
        {dtDate, QDate(2004, 5, 10), QDateTime(QDate(2004, 5, 10), QTime(0, 0))},
        {dtTime, QTime(13, 2, 3), QDateTime(QDate(1899, 12, 30), QTime(13, 2, 3))},
        {dtFloat, 1.25, 1.25},
        {dtCurrency, QVariant::fromValue(TCurrency{12345}), QVariant::fromValue(TCurrency{12345})},
        {dtCurrency, 2.5, QVariant::fromValue(TCurrency{25000})},
    };
    for (const auto &c : cases) {
        // All rows share one value name, so every write also has to replace a value of possibly
        // another type.
        EXPECT_TRUE(regWriteValue(HKEY_CURRENT_USER, "Software\\Typed\\V", c.written, c.type));
        EXPECT_EQ(regReadValue(HKEY_CURRENT_USER, "Software\\Typed\\V", c.type), c.read)
            << c.type << " " << c.written.toString().toStdString();
    }
    // A missing value gives an invalid variant, not an exception; only text that does not fit the
    // type raises one.
    EXPECT_FALSE(regReadValue(HKEY_CURRENT_USER, "Software\\Typed\\Missing", dtInteger).isValid());
    regWriteString(HKEY_CURRENT_USER, "Software\\Typed\\Text", "abc");
    EXPECT_THROW(regReadValue(HKEY_CURRENT_USER, "Software\\Typed\\Text", dtInteger), ERegistryException);
    // Failures on the way in raise EConvertError, those on the way out ERegistryException. 2 to
    // the power of 40 does not fit a 32-bit integer and is refused instead of being cut.
    EXPECT_THROW(regWriteValue(HKEY_CURRENT_USER, "Software\\Typed\\N", "abc", dtInteger), EConvertError);
    EXPECT_THROW(regWriteValue(HKEY_CURRENT_USER, "Software\\Typed\\N", qint64(1) << 40, dtInteger), EConvertError);
}

// The extension's default value names a file type, and the verb goes below that type's key.
// Extension, type name and stored key differ in case here, so both lookups have to ignore it.
TEST(XProcsRegistry, ShellVerbGoesBelowTheFileType)
{
    regWriteString(HKEY_CLASSES_ROOT, ".kivx\\", "KivxFile");
    regWriteString(HKEY_CLASSES_ROOT, "kivxfile\\", "Lecture");
    regWriteShellExt(".KIVX", "open", "&Open", "/usr/bin/quorvel");
    EXPECT_EQ(regReadString(HKEY_CLASSES_ROOT, "KivxFile\\Shell\\open\\"), "&Open");
    // The routine appends " %1", the placeholder for the opened file, to the program it is given.
    EXPECT_EQ(regReadString(HKEY_CLASSES_ROOT, "KivxFile\\Shell\\open\\Command\\"), "/usr/bin/quorvel %1");
    // The extension's own key must have stayed without a Shell branch.
    TRegistry reg;
    reg.RootKey = HKEY_CLASSES_ROOT;
    EXPECT_FALSE(reg.KeyExists(".kivx\\Shell"));

    // An extension without a file type, or naming one that does not exist, gets the verb itself.
    regWriteShellExt(".abc", "print", "Print", "p");
    EXPECT_EQ(regReadString(HKEY_CLASSES_ROOT, ".abc\\Shell\\print\\Command\\"), "p %1");
    regWriteString(HKEY_CLASSES_ROOT, ".def\\", "nosuchtype");
    regWriteShellExt(".def", "open", "Open", "q");
    EXPECT_EQ(regReadString(HKEY_CLASSES_ROOT, ".def\\Shell\\open\\Command\\"), "q %1");
}

TEST(XProcsRegistry, DamagedStoreIsNotRewritten)
{
    QTemporaryDir dir;
    // UtilityRegistryFile returns a reference, so assigning to it redirects the registry routines
    // to the temporary file.
    const std::string saved = UtilityRegistryFile();
    UtilityRegistryFile() = dir.filePath("damaged.ini").toStdString();
    // The first section is intact, while the second header lacks its bracket and the last text its
    // closing quote. This gives one readable value and a file that fails as a whole.
    const QByteArray damaged = "[HKEY_CURRENT_USER]\nKeep=1\n[HKEY_CURRENT_USER/Broken\nx=\"unterminated\n";
    {
        // The inner scope closes the file, so its bytes are on disk before the registry reads
        // them.
        QFile f(QString::fromStdString(UtilityRegistryFile()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    EXPECT_EQ(regReadString(HKEY_CURRENT_USER, "Keep"), "1"); // what could be read is read
    EXPECT_THROW(regWriteString(HKEY_CURRENT_USER, "New\\Value", "x"), ERegistryException);
    // The second attempt targets an existing value, showing that the refusal outlasts the first
    // error and covers updates too.
    EXPECT_THROW(regWriteString(HKEY_CURRENT_USER, "Keep", "2"), ERegistryException); // and again
    QFile f(QString::fromStdString(UtilityRegistryFile()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The comparison is byte for byte: the refused writes may not even tidy up the file.
    EXPECT_EQ(f.readAll(), damaged);
    // The path is shared by the whole program, so later tests depend on getting the old one back.
    UtilityRegistryFile() = saved;
}

TEST(XProcsRegistry, StoredObjects)
{
    // Reading creates the object from the class name in the stored data, so the class has to be
    // registered beforehand.
    TPersistentRegistry::RegisterClass<QLabel>();
    TPersistentRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Objects", true));
    QLabel label;
    label.setObjectName("lblTitle");
    // The escapes are UTF-8 for accented letters. Together with the flag and the number below, the
    // label covers text, boolean and integer properties.
    label.setText("Hello, \xC3\xA9t\xC3\xA9");
    label.setWordWrap(true);
    label.setIndent(7);
    reg.WriteComponent("Title", label);

    QWidget parent;
    // No owner is given, only a parent; the parent deletes the copy when the test ends.
    QObject *read = reg.ReadComponent("Title", nullptr, &parent);
    auto *copy = qobject_cast<QLabel *>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), &parent);
    EXPECT_EQ(copy->objectName(), "lblTitle");
    EXPECT_EQ(copy->text(), label.text());
    EXPECT_TRUE(copy->wordWrap());
    EXPECT_EQ(copy->indent(), 7);

    // The owner already holds an object of that name: the new one is freed and the error raised.
    QObject owner;
    // Declared after its owner, this object is destroyed first and detaches itself. In the
    // opposite order the owner would try to delete an object on the stack.
    QObject existing(&owner);
    existing.setObjectName("lblTitle");
    EXPECT_THROW(reg.ReadComponent("Title", &owner, nullptr), Exception);
    // One child remains, the existing one, so the rejected copy is not left attached.
    EXPECT_EQ(owner.children().size(), 1);

    // Values that are not stored objects give clear errors.
    EXPECT_THROW(reg.ReadComponent("Missing", nullptr, nullptr), ERegistryException);
    // The value exists but holds text. It raises the same error as a missing value, whereas
    // damaged object bytes raise EReadError.
    reg.WriteString("Text", "not an object");
    EXPECT_THROW(reg.ReadComponent("Text", nullptr, nullptr), ERegistryException);
    QByteArray good;
    {
        // Valid bytes serve as the base for the damaged versions.
        good = reg.ReadBinaryData("Title");
    }
    // Four kinds of damage: no object at all, a stream cut in half, extra bytes after a complete
    // object, and an unknown class. "QLabeX" is as long as "QLabel", so the lengths in the data
    // still fit and the name alone is wrong.
    for (const QByteArray &bad : {QByteArray("garbage"), good.left(good.size() / 2), good + "tail",
                                  QByteArray(good).replace("QLabel", "QLabeX")}) {
        reg.WriteBinaryData("Bad", bad);
        EXPECT_THROW(reg.ReadComponent("Bad", nullptr, nullptr), EReadError) << bad.toHex().toStdString();
    }
}
