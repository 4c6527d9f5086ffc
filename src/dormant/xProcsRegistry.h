#pragma once
// The utility unit's registry routines and its registry classes. The registry here is a private
// settings file of this program (UtilityRegistryFile(), an INI file written through QSettings):
// the routines never read or rewrite the desktop's or the system's own settings, and the program's
// main settings store is a file of its own too. Root keys are top-level groups of that file.
// A Path is a key path, "\", and a value name; a Path without "\" names a value of the root key.
// Key and value names compare without regard to case; the empty value name is the key's default.
#include "xProcs.h"

#include "base/Exceptions.h"

#include <QByteArray>
#include <QVariant>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QObject;
class QWidget;

enum TRootKey { HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_CURRENT_CONFIG };

class ERegistryException : public Exception {
    using Exception::Exception;
};

// The settings file behind the registry routines; tests point it into a temporary folder.
std::string &UtilityRegistryFile();

// A key of the store opened for reading and writing values, as the class library's registry
// object works: choose RootKey, OpenKey, then read or write the current key's values. A store that
// cannot be parsed is not written (its writes raise ERegistryException), so it is never emptied.
class TRegistry {
public:
    TRootKey RootKey = HKEY_CURRENT_USER;

    virtual ~TRegistry() = default;
    bool OpenKey(const std::string &key, bool canCreate);
    // Opens without creating and without writing anything.
    bool OpenKeyReadOnly(const std::string &key);
    void CloseKey();
    bool KeyExists(const std::string &key) const;
    const std::string &CurrentPath() const { return FCurrentPath; }

    bool ValueExists(const std::string &name) const;
    bool DeleteValue(const std::string &name);
    std::vector<std::string> GetValueNames() const;
    std::vector<std::string> GetKeyNames() const;
    // The stored value as it is (an invalid QVariant when missing).
    QVariant ReadRaw(const std::string &name) const;
    void WriteRaw(const std::string &name, const QVariant &value);
    std::string ReadString(const std::string &name) const;
    void WriteString(const std::string &name, const std::string &value);
    // The size of a binary value, -1 when it is missing.
    int64_t GetDataSize(const std::string &name) const;
    QByteArray ReadBinaryData(const std::string &name) const;
    void WriteBinaryData(const std::string &name, const QByteArray &data);

private:
    bool FOpen = false;
    std::string FCurrentPath;
    std::string FGroup; // the settings group of the open key, in the stored spelling of each level
};

// A registry that stores a QObject's stored, writable properties as one binary value and makes the
// object again from it. Classes are made by name through factories registered beforehand.
class TPersistentRegistry : public TRegistry {
public:
    using Factory = std::function<QObject *()>;
    static void RegisterClass(const std::string &className, Factory factory);
    template <class T> static void RegisterClass()
    {
        RegisterClass(T::staticMetaObject.className(), [] { return static_cast<QObject *>(new T); });
    }

    // Reads the object stored as the binary value name. With a parent widget a widget becomes its
    // child; otherwise the owner, when given, takes it. Raises EReadError for a value that is not a
    // stored object, ERegistryException for a missing value and EComponentError-like Exception when
    // the owner already holds an object of that name (the new object is freed then).
    QObject *ReadComponent(const std::string &name, QObject *owner, QWidget *parent);
    void WriteComponent(const std::string &name, const QObject &component);

    // The largest stored object accepted.
    static constexpr int64_t kComponentCap = int64_t(16) << 20;
};

// The routines.
std::string regReadString(TRootKey root, const std::string &path);
void regWriteString(TRootKey root, const std::string &path, const std::string &s);
void regDelValue(TRootKey root, const std::string &path);
bool regValueExist(TRootKey root, const std::string &path);
QVariant regReadValue(TRootKey root, const std::string &path, TDataType dataType);
bool regWriteValue(TRootKey root, const std::string &path, const QVariant &v, TDataType dataType);
void regValueList(TRootKey root, const std::string &key, std::vector<std::string> &list);
void regKeyList(TRootKey root, const std::string &key, std::vector<std::string> &list);
std::string regInfoString(const std::string &name);
std::string regCurrentUser();
std::string regCurrentCompany();
void regWriteShellExt(const std::string &extension, const std::string &verb, const std::string &caption,
                      const std::string &command);
