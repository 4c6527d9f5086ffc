#include "conversion/ConverterWorkFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool PrivateFolder(const std::string &path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

std::string ConverterWorkFolder()
{
    const std::string temp = QDir::tempPath().toStdString();
    const std::string own = temp + "/quorvel-" + std::to_string(::getuid());
    ::mkdir(own.c_str(), 0700);
    if (PrivateFolder(own))
        return own + "/";
    QTemporaryDir fresh(QDir::tempPath() + "/quorvel-XXXXXX");
    if (!fresh.isValid())
        return "";
    fresh.setAutoRemove(false);
    return fresh.path().toStdString() + "/";
}
