/*
 * Reads and writes QObject properties as WideString by converting to and from QString; the
 * overloads that take a name look up its QMetaProperty and then hand over to the overloads that
 * take the property.
 */
#include "Components/Uc/UcWideStrProps.h"
#include "Components/Uc/UcSysUtils.h"

#include <QMetaProperty>
#include <QObject>
#include <QVariant>

namespace {

QMetaProperty findProperty(const QObject *instance, const char *name)
{
    const QMetaObject *meta = instance->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0)
        throw EUcGeneralError(u"Unknown property: " + UTF8Decode(name));
    return meta->property(index);
}

} // namespace

WideString GetWideStrProp(const QObject *instance, const QMetaProperty &property)
{
    // An unreadable property gives an invalid QVariant, whose toString is empty, so the caller
    // gets an empty string and no exception.
    return QStringToWide(property.read(instance).toString());
}

void SetWideStrProp(QObject *instance, const QMetaProperty &property, const WideString &value)
{
    if (!property.write(instance, WideToQString(value)))
        throw EUcGeneralError(u"Cannot write property " + UTF8Decode(property.name()));
}

WideString GetWideStrProp(const QObject *instance, const char *name)
{
    return GetWideStrProp(instance, findProperty(instance, name));
}

void SetWideStrProp(QObject *instance, const char *name, const WideString &value)
{
    SetWideStrProp(instance, findProperty(instance, name), value);
}
