// The utility unit's registry routines: values addressed by a root key and a path, typed reads and
// writes, key and value lists, the system's registration strings and a shell verb for a file type.
#include "xProcsRegistry.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// A Path is the key up to and including its last "\" and the value name after it.
void splitPath(const std::string &path, std::string &key, std::string &name)
{
    // "Software\App\Size" gives the key "Software\App\" and the name "Size"; the key's trailing
    // "\" does no harm, as the store skips empty levels. A path that ends in "\" leaves the name
    // empty and so means the key's default value.
    const size_t at = path.rfind('\\');
    if (at == std::string::npos) {
        key.clear();
        name = path;
    } else {
        key = path.substr(0, at + 1);
        name = path.substr(at + 1);
    }
}

// Days since 1899-12-30 with the time of day as the fraction: 1900-01-01 06:00 gives 2.25. A time
// alone gives just the fraction, and other types must convert to a number, which is taken as the
// day number itself.
TDateTime dayNumberOf(const QVariant &v)
{
    const QDate origin(1899, 12, 30);
    switch (v.typeId()) {
    case QMetaType::QDate:
        return TDateTime(origin.daysTo(v.toDate()));
    case QMetaType::QTime:
        return v.toTime().msecsSinceStartOfDay() / 86400000.0;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return TDateTime(origin.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    default: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw EConvertError("Could not convert variant to a date");
        return d;
    }
    }
}

QDateTime dateTimeOf(TDateTime d)
{
    // Rounding down keeps the fraction positive before the origin too: -0.75 is day -1 at 06:00,
    // the inverse of dayNumberOf.
    const double day = std::floor(d);
    // A fraction just below 1 can round to 86400000 ms, which would wrap to midnight of the same
    // day; the limit holds it at 23:59:59.999.
    const auto ms = int(std::llround((d - day) * 86400000.0));
    return QDateTime(QDate(1899, 12, 30).addDays(int64_t(day)), QTime(0, 0).addMSecs(std::min(ms, 86399999)));
}

[[noreturn]] void invalidType(const std::string &name)
{
    throw ERegistryException("Invalid data type for '" + name + "'");
}

} // namespace

// Opening with canCreate set means that even a read adds a missing key to the store, and raises
// when the store is damaged and the key would have to be added. A missing value reads as an empty
// string.
std::string regReadString(TRootKey root, const std::string &path)
{
    std::string key, name;
    splitPath(path, key, name);
    TRegistry reg;
    // RootKey has to be set before OpenKey, which resolves the path below it.
    reg.RootKey = root;
    return reg.OpenKey(key, true) ? reg.ReadString(name) : std::string();
}

void regWriteString(TRootKey root, const std::string &path, const std::string &s)
{
    std::string key, name;
    splitPath(path, key, name);
    TRegistry reg;
    reg.RootKey = root;
    if (reg.OpenKey(key, true))
        reg.WriteString(name, s);
}

void regDelValue(TRootKey root, const std::string &path)
{
    std::string key, name;
    splitPath(path, key, name);
    TRegistry reg;
    reg.RootKey = root;
    // Not creating here keeps a delete from adding the key it looks for.
    if (reg.OpenKey(key, false))
        reg.DeleteValue(name);
}

// Asks about the value, but creates the key when that is missing.
bool regValueExist(TRootKey root, const std::string &path)
{
    std::string key, name;
    splitPath(path, key, name);
    TRegistry reg;
    reg.RootKey = root;
    return reg.OpenKey(key, true) && reg.ValueExists(name);
}

// Returns an invalid QVariant for a missing value and raises ERegistryException for one that does
// not parse as dataType. Values are parsed from text, the form regWriteValue stores.
QVariant regReadValue(TRootKey root, const std::string &path, TDataType dataType)
{
    std::string key, name;
    splitPath(path, key, name);
    TRegistry reg;
    reg.RootKey = root;
    if (!reg.OpenKey(key, true) || !reg.ValueExists(name))
        return QVariant();
    const QVariant raw = reg.ReadRaw(name);
    if (raw.typeId() == QMetaType::QByteArray)
        invalidType(name);
    const QString text = raw.toString();
    bool ok = false;
    switch (dataType) {
    case dtInteger: {
        const int v = text.toInt(&ok);
        if (!ok)
            invalidType(name);
        return v;
    }
    case dtBoolean: {
        const int v = text.toInt(&ok);
        if (!ok)
            invalidType(name);
        // Any nonzero integer is true; a text such as "true" raises.
        return v != 0;
    }
    case dtString:
        return text;
    case dtDate:
    case dtTime: {
        const double v = text.toDouble(&ok);
        // "inf" and "nan" parse as doubles but have no calendar day, so they are refused before
        // dateTimeOf casts them.
        if (!ok || !std::isfinite(v))
            invalidType(name);
        // Both types come back as a QDateTime; a stored time of 0.25 is 06:00 on 1899-12-30.
        return dateTimeOf(v);
    }
    case dtFloat: {
        const double v = text.toDouble(&ok);
        if (!ok)
            invalidType(name);
        return v;
    }
    case dtCurrency: {
        const qlonglong v = text.toLongLong(&ok);
        if (!ok)
            invalidType(name);
        // The stored integer is the amount times 10000, so "15000" is 1.5.
        return QVariant::fromValue(TCurrency{v});
    }
    }
    return QVariant();
}

// The value is converted to text first and written last, so a failed conversion raises and leaves
// the old value in place, though the key may already have been created.
bool regWriteValue(TRootKey root, const std::string &path, const QVariant &v, TDataType dataType)
{
    std::string key, name;
    splitPath(path, key, name);
    TRegistry reg;
    reg.RootKey = root;
    if (!reg.OpenKey(key, true))
        return false;
    bool ok = true;
    QString text;
    switch (dataType) {
    case dtInteger: {
        const qlonglong n = v.toLongLong(&ok);
        // Converting to 64 bits first lets 3000000000 be refused instead of wrapped.
        ok = ok && n >= INT32_MIN && n <= INT32_MAX;
        text = QString::number(n);
        break;
    }
    case dtBoolean:
        text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    case dtString:
        text = QString::fromStdString(varToStr(v));
        break;
    case dtDate:
    case dtTime:
        // 17 significant digits let a double read back unchanged.
        text = QString::number(dayNumberOf(v), 'g', 17);
        break;
    case dtFloat:
        text = QString::number(v.toDouble(&ok), 'g', 17);
        break;
    case dtCurrency:
        if (v.metaType() == QMetaType::fromType<TCurrency>()) {
            // A TCurrency already holds the scaled integer, so it is written without going through
            // a double.
            text = QString::number(v.value<TCurrency>().Value);
        } else {
            const double d = v.toDouble(&ok);
            // 9.2e14 times 10000 is 9.2e18, just inside the signed 64-bit range.
            ok = ok && std::fabs(d) < 9.2e14;
            text = QString::number(std::llround(d * 10000.0));
        }
        break;
    }
    if (!ok)
        throw EConvertError("Could not convert variant for '" + name + "'");
    reg.WriteString(name, text.toStdString());
    return true;
}

void regValueList(TRootKey root, const std::string &key, std::vector<std::string> &list)
{
    TRegistry reg;
    reg.RootKey = root;
    // Cleared before opening, so no old names remain if OpenKey raises.
    list.clear();
    if (reg.OpenKey(key, true))
        list = reg.GetValueNames();
}

void regKeyList(TRootKey root, const std::string &key, std::vector<std::string> &list)
{
    TRegistry reg;
    reg.RootKey = root;
    list.clear();
    if (reg.OpenKey(key, true))
        list = reg.GetKeyNames();
}

std::string regInfoString(const std::string &name)
{
    TRegistry reg;
    reg.RootKey = HKEY_LOCAL_MACHINE;
    // Opened without creating, so a query leaves the store unchanged; a missing key or value gives
    // an empty string.
    if (!reg.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion"))
        return std::string();
    return reg.ReadString(name);
}

std::string regCurrentUser()
{
    return regInfoString("RegisteredOwner");
}

std::string regCurrentCompany()
{
    return regInfoString("RegisteredOrganization");
}

// The verb goes under the file type that the extension's default value names, when that key
// exists, and otherwise under the extension itself: ".abc" holding "abcfile" leads to
// "abcfile\Shell\" plus the verb.
void regWriteShellExt(const std::string &extension, const std::string &verb, const std::string &caption,
                      const std::string &command)
{
    TRegistry reg;
    reg.RootKey = HKEY_CLASSES_ROOT;
    std::string key = extension;
    if (reg.OpenKeyReadOnly(extension)) {
        const std::string fileType = reg.ReadString("");
        reg.CloseKey();
        if (!fileType.empty() && reg.KeyExists(fileType))
            key = fileType;
    }
    if (reg.OpenKey(key + "\\Shell\\" + verb, true))
        reg.WriteString("", caption);
    // OpenKey starts from RootKey, not from the key now open, so the full path is repeated. The
    // "%1" stands for the file the verb is used on.
    if (reg.OpenKey(key + "\\Shell\\" + verb + "\\Command", true))
        reg.WriteString("", command + " %1");
}
