/*
 * Prefers one folder name fixed per user, so that later calls return the same path, and otherwise
 * creates a uniquely named folder on each call.
 */
#include "conversion/ConverterWorkFolder.h"

#include "platform/PrivateFolder.h"

#include <QDir>
#include <unistd.h>

std::string ConverterWorkFolder()
{
    const std::string temp = QDir::tempPath().toStdString();
    const std::string own = temp + "/quorvel-" + std::to_string(::getuid());
    if (PrivateFolder::Make(own))
        return own + "/";
    const std::string fresh = PrivateFolder::MakeUnique(temp, "quorvel-");
    return fresh.empty() ? std::string() : fresh + "/";
}
