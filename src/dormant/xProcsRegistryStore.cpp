// The registry object of the utility unit over its private settings file: keys are groups below a
// root group, values are entries; names are matched without regard to case and kept in the
// spelling they were first written with.
#include "xProcsRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <map>
#include <memory>
#include <mutex>

namespace {

// The entry that marks a key as existing although it holds no value yet. Encoded names never begin
// with "@" except the default value's "@", so it cannot clash with a value.
const QString kKeyMarker = QStringLiteral("@@");

QString rootName(TRootKey root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    }
    return QStringLiteral("HKEY_CURRENT_USER");
}

// A key or value name as a settings entry name: the separators and "%" and "@" escaped, the empty
// (default) name as "@".
QString encodeName(const std::string &name)
{
    if (name.empty())
        return QStringLiteral("@");
    QString out;
    for (const QChar c : QString::fromStdString(name)) {
        if (c == '%' || c == '/' || c == '\\' || c == '@')
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar('0')).toUpper();
        else
            out += c;
    }
    return out;
}

std::string decodeName(const QString &stored)
{
    if (stored == QStringLiteral("@"))
        return std::string();
    return QString::fromUtf8(QByteArray::fromPercentEncoding(stored.toUtf8())).toStdString();
}

std::vector<std::string> splitKey(const std::string &key)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : key) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

QString joined(const std::vector<QString> &levels)
{
    QStringList list;
    for (const QString &l : levels)
        list << l;
    return list.join('/');
}

// The size and modification time of a store file that could not be parsed. QSettings reports a
// format error only to the object that parsed the file; later objects share the parsed copy and
// would write it back, so the damage is remembered until the file changes.
std::mutex damageLock;
std::map<QString, QString> damagedStamps;

QString stampOf(const QString &file)
{
    const QFileInfo info(file);
    return QString::number(info.size()) + "@" + QString::number(info.lastModified().toMSecsSinceEpoch());
}

std::unique_ptr<QSettings> openStore()
{
    const QString file = QString::fromStdString(UtilityRegistryFile());
    auto store = std::make_unique<QSettings>(file, QSettings::IniFormat);
    if (store->status() == QSettings::FormatError) {
        std::lock_guard lock(damageLock);
        damagedStamps[file] = stampOf(file);
    }
    return store;
}

// Raises when the store cannot take a change: a file that could not be parsed is left as it is.
void checkWritable(const QSettings &store)
{
    const QString file = store.fileName();
    bool damaged = store.status() == QSettings::FormatError;
    {
        std::lock_guard lock(damageLock);
        const auto found = damagedStamps.find(file);
        if (found != damagedStamps.end()) {
            if (found->second == stampOf(file))
                damaged = true;
            else
                damagedStamps.erase(found); // the file has been replaced since
        }
    }
    if (damaged)
        throw ERegistryException("The registry file " + file.toStdString() + " is damaged; it is left as it is");
}

void commit(QSettings &store, const std::string &what)
{
    store.sync();
    if (store.status() != QSettings::NoError)
        throw ERegistryException("Failed to set data for '" + what + "'");
}

// The stored spelling of each level of key below the root; exists tells whether every level is
// there already.
std::vector<QString> resolveKey(QSettings &store, TRootKey root, const std::string &key, bool &exists)
{
    std::vector<QString> levels{rootName(root)};
    exists = true;
    for (const std::string &part : splitKey(key)) {
        QString found;
        if (exists) {
            store.beginGroup(joined(levels));
            for (const QString &group : store.childGroups())
                if (strEqual(decodeName(group), part)) {
                    found = group;
                    break;
                }
            store.endGroup();
        }
        if (found.isEmpty()) {
            exists = false;
            found = encodeName(part);
        }
        levels.push_back(found);
    }
    return levels;
}

// The stored spelling of a value name in a group, or its encoding when it is not there.
QString resolveValue(QSettings &store, const std::string &group, const std::string &name, bool &exists)
{
    store.beginGroup(QString::fromStdString(group));
    const QStringList keys = store.childKeys();
    store.endGroup();
    for (const QString &k : keys)
        if (k != kKeyMarker && strEqual(decodeName(k), name)) {
            exists = true;
            return k;
        }
    exists = false;
    return encodeName(name);
}

} // namespace

std::string &UtilityRegistryFile()
{
    static std::string file =
        (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Quorvel/UtilityRegistry.ini")
            .toStdString();
    return file;
}

bool TRegistry::OpenKey(const std::string &key, bool canCreate)
{
    CloseKey();
    auto store = openStore();
    bool exists = false;
    std::vector<QString> levels = resolveKey(*store, RootKey, key, exists);
    if (!exists) {
        if (!canCreate)
            return false;
        checkWritable(*store);
        for (size_t n = 2; n <= levels.size(); ++n)
            store->setValue(joined({levels.begin(), levels.begin() + std::ptrdiff_t(n)}) + "/" + kKeyMarker, QString());
        commit(*store, key);
    }
    FGroup = joined(levels).toStdString();
    FCurrentPath = key;
    FOpen = true;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string &key)
{
    return OpenKey(key, false);
}

void TRegistry::CloseKey()
{
    FOpen = false;
    FGroup.clear();
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::string &key) const
{
    auto store = openStore();
    bool exists = false;
    resolveKey(*store, RootKey, key, exists);
    return exists;
}

bool TRegistry::ValueExists(const std::string &name) const
{
    if (!FOpen)
        return false;
    auto store = openStore();
    bool exists = false;
    resolveValue(*store, FGroup, name, exists);
    return exists;
}

bool TRegistry::DeleteValue(const std::string &name)
{
    if (!FOpen)
        return false;
    auto store = openStore();
    bool exists = false;
    const QString stored = resolveValue(*store, FGroup, name, exists);
    if (!exists)
        return false;
    checkWritable(*store);
    store->remove(QString::fromStdString(FGroup) + "/" + stored);
    // The key itself stays, as a key does when its last value goes.
    store->setValue(QString::fromStdString(FGroup) + "/" + kKeyMarker, QString());
    commit(*store, name);
    return true;
}

std::vector<std::string> TRegistry::GetValueNames() const
{
    std::vector<std::string> names;
    if (!FOpen)
        return names;
    auto store = openStore();
    store->beginGroup(QString::fromStdString(FGroup));
    for (const QString &k : store->childKeys())
        if (k != kKeyMarker)
            names.push_back(decodeName(k));
    store->endGroup();
    return names;
}

std::vector<std::string> TRegistry::GetKeyNames() const
{
    std::vector<std::string> names;
    if (!FOpen)
        return names;
    auto store = openStore();
    store->beginGroup(QString::fromStdString(FGroup));
    for (const QString &g : store->childGroups())
        names.push_back(decodeName(g));
    store->endGroup();
    return names;
}

QVariant TRegistry::ReadRaw(const std::string &name) const
{
    if (!FOpen)
        return QVariant();
    auto store = openStore();
    bool exists = false;
    const QString stored = resolveValue(*store, FGroup, name, exists);
    return exists ? store->value(QString::fromStdString(FGroup) + "/" + stored) : QVariant();
}

void TRegistry::WriteRaw(const std::string &name, const QVariant &value)
{
    if (!FOpen)
        throw ERegistryException("Failed to set data for '" + name + "'");
    auto store = openStore();
    checkWritable(*store);
    bool exists = false;
    const QString stored = resolveValue(*store, FGroup, name, exists);
    store->setValue(QString::fromStdString(FGroup) + "/" + stored, value);
    commit(*store, name);
}

std::string TRegistry::ReadString(const std::string &name) const
{
    const QVariant v = ReadRaw(name);
    if (v.typeId() == QMetaType::QByteArray)
        throw ERegistryException("Invalid data type for '" + name + "'");
    if (v.typeId() == QMetaType::QStringList) // a text with commas that the file holds unquoted
        return v.toStringList().join(',').toStdString();
    return v.toString().toStdString();
}

void TRegistry::WriteString(const std::string &name, const std::string &value)
{
    WriteRaw(name, QString::fromStdString(value));
}

int64_t TRegistry::GetDataSize(const std::string &name) const
{
    const QVariant v = ReadRaw(name);
    if (!v.isValid())
        return -1;
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() : int64_t(v.toString().toUtf8().size()) + 1;
}

QByteArray TRegistry::ReadBinaryData(const std::string &name) const
{
    const QVariant v = ReadRaw(name);
    if (!v.isValid())
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (v.typeId() != QMetaType::QByteArray)
        throw ERegistryException("Invalid data type for '" + name + "'");
    return v.toByteArray();
}

void TRegistry::WriteBinaryData(const std::string &name, const QByteArray &data)
{
    WriteRaw(name, data);
}
