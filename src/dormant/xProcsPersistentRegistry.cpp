// A registry that stores an object's properties as one binary value and makes the object again
// from it: a header, the class name, the object name and each stored, writable property with its
// value, in Qt's data-stream format.
#include "xProcsRegistry.h"

#include <QDataStream>
#include <QIODevice>
#include <QMetaProperty>
#include <QObject>
#include <QWidget>

#include <memory>
#include <mutex>

namespace {

constexpr quint32 kMagic = 0x51564F31; // "QVO1"
constexpr quint32 kMaxProperties = 4096;

std::mutex factoriesLock;
std::map<std::string, TPersistentRegistry::Factory> &factories()
{
    static std::map<std::string, TPersistentRegistry::Factory> map;
    return map;
}

// A value in the stream's form, to compare values of types that have no comparison of their own.
QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << value;
    return bytes;
}

[[noreturn]] void badValue(const std::string &name)
{
    throw EReadError("The value '" + name + "' does not hold a stored object");
}

} // namespace

void TPersistentRegistry::RegisterClass(const std::string &className, Factory factory)
{
    std::lock_guard lock(factoriesLock);
    factories()[className] = std::move(factory);
}

void TPersistentRegistry::WriteComponent(const std::string &name, const QObject &component)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    const QMetaObject *meta = component.metaObject();
    // Only what differs from a new object of the class is stored, as a form stores its components:
    // reading sets fewer properties, and none that resets another (a label's empty picture would
    // clear its text).
    Factory factory;
    {
        std::lock_guard lock(factoriesLock);
        const auto found = factories().find(meta->className());
        if (found != factories().end())
            factory = found->second;
    }
    const std::unique_ptr<QObject> fresh(factory ? factory() : nullptr);
    std::vector<std::pair<QByteArray, QVariant>> properties;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (!p.isStored() || !p.isWritable() || qstrcmp(p.name(), "objectName") == 0)
            continue;
        const QVariant value = p.read(&component);
        if (!value.isValid() || !value.metaType().hasRegisteredDataStreamOperators())
            continue;
        if (fresh && streamed(p.read(fresh.get())) == streamed(value))
            continue;
        properties.emplace_back(QByteArray(p.name()), value);
    }
    out << kMagic << QByteArray(meta->className()) << component.objectName() << quint32(properties.size());
    for (const auto &[propertyName, value] : properties)
        out << propertyName << value;
    if (out.status() != QDataStream::Ok)
        throw EWriteError(SWriteError);
    WriteBinaryData(name, data);
}

QObject *TPersistentRegistry::ReadComponent(const std::string &name, QObject *owner, QWidget *parent)
{
    const int64_t size = GetDataSize(name);
    if (size < 0)
        throw ERegistryException("Failed to get data for '" + name + "'");
    if (size > kComponentCap)
        badValue(name);
    const QByteArray data = ReadBinaryData(name);
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, count = 0;
    QByteArray className;
    QString objectName;
    in >> magic >> className >> objectName >> count;
    if (in.status() != QDataStream::Ok || magic != kMagic || count > kMaxProperties)
        badValue(name);
    Factory factory;
    {
        std::lock_guard lock(factoriesLock);
        const auto found = factories().find(className.toStdString());
        if (found == factories().end())
            throw EReadError("Class " + className.toStdString() + " not found");
        factory = found->second;
    }
    std::unique_ptr<QObject> object(factory());
    if (!object)
        badValue(name);
    object->setObjectName(objectName);
    for (quint32 i = 0; i < count; ++i) {
        QByteArray propertyName;
        QVariant value;
        in >> propertyName >> value;
        if (in.status() != QDataStream::Ok)
            badValue(name);
        if (object->metaObject()->indexOfProperty(propertyName.constData()) < 0 ||
            !object->setProperty(propertyName.constData(), value))
            throw EReadError("Error reading " + className.toStdString() + "." + propertyName.toStdString() +
                             ": the property does not exist or does not take the stored value");
    }
    if (!in.atEnd())
        badValue(name);
    if (owner && !objectName.isEmpty() &&
        owner->findChild<QObject *>(objectName, Qt::FindDirectChildrenOnly) != nullptr)
        throw Exception("A component named " + objectName.toStdString() + " already exists");
    auto *widget = qobject_cast<QWidget *>(object.get());
    if (widget && parent)
        widget->setParent(parent);
    else if (owner)
        object->setParent(owner);
    return object.release();
}
