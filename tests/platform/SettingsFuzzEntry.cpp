// Fuzz entry point of the settings store: the input is the user's settings file as found at start.
// Built only with -DQUORVEL_FUZZ. Every input is read without a crash or a hang; a damaged file is
// set aside and what could be read of it kept; a value written afterwards reads back as written,
// also through a batch, and a deleted key is gone.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "platform/Registry.h"

#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool once = [] { return qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FuzzFolder() + "config")); }();
    (void)once;
    const std::string file = Registry::HiveFile(Hive::CurrentUser);
    const QString folder = QString::fromStdString(file.substr(0, file.rfind('/')));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));

    const std::string key = "Software\\Morvanta\\Quorvel\\4.5";
    (void)Registry::ReadString(Hive::CurrentUser, key, "MicSense");
    for (const std::string &name : Registry::ValueNames(Hive::CurrentUser, key))
        (void)Registry::ReadString(Hive::CurrentUser, key, name);
    (void)Registry::TakeDamageReport();

    const std::string value(reinterpret_cast<const char *>(data), std::min<size_t>(size, 40));
    if (!Registry::WriteString(Hive::CurrentUser, key + "\\Fuzz", "Value", value) ||
        Registry::ReadString(Hive::CurrentUser, key + "\\Fuzz", "VALUE") != value)
        std::abort();
    {
        Registry::Batch batch;
        Registry::WriteString(Hive::CurrentUser, key, "Batched", "1");
        Registry::DeleteValue(Hive::CurrentUser, key, "MicSense");
    }
    if (Registry::ReadString(Hive::CurrentUser, key, "Batched") != "1" ||
        Registry::ReadString(Hive::CurrentUser, key, "MicSense"))
        std::abort();
    if (!Registry::DeleteKey(Hive::CurrentUser, "Software\\Morvanta") ||
        Registry::KeyExists(Hive::CurrentUser, key + "\\Fuzz"))
        std::abort();
    (void)Registry::TakeDamageReport();
    return 0;
}
#endif
