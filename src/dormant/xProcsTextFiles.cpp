// The utility unit's routines for files of text: a value of an initialisation file, a file loaded
// as lines, and a file saved so that a failed save leaves the old copy in place.
#include "xProcs.h"

#include "base/StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

std::string trimBlanks(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

} // namespace

std::string strProfile(const std::string &fileName, const std::string &section, const std::string &key,
                       const std::string &defaultValue)
{
    // Values are read into a buffer of 255 characters with its closing zero: longer values are cut.
    static constexpr size_t kValueCap = 254;
    const auto cut = [](const std::string &v) { return v.substr(0, std::min(v.size(), kValueCap)); };
    QFile file(QString::fromStdString(fileName));
    if (file.size() > kTextFileCap || !file.open(QIODevice::ReadOnly))
        return cut(defaultValue);
    bool inSection = false;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        const std::string line = trimBlanks(raw.toStdString());
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            inSection = close != std::string::npos && strEqual(trimBlanks(line.substr(1, close - 1)), section);
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos || !strEqual(trimBlanks(line.substr(0, eq)), key))
            continue;
        std::string value = trimBlanks(line.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        return cut(value);
    }
    return cut(defaultValue);
}

std::string strFileLoad(const std::string &fileName)
{
    const QFileInfo info(QString::fromStdString(fileName));
    if (!info.isFile())
        throw EFOpenError(FormatMessageText(SFOpenError, fileName));
    if (info.size() > kTextFileCap)
        throw EReadError(FormatMessageText("File %s is too large to load as text", fileName));
    TStringList lines;
    lines.LoadFromFile(fileName);
    return lines.Text();
}

void strFileSave(const std::string &fileName, const std::string &s)
{
    // Checked before anything is written; the new text goes to a temporary file beside the old one
    // and replaces it only when every byte is on disk.
    const QFileInfo info(QString::fromStdString(fileName));
    if (fileName.empty() || info.isDir() || !info.absoluteDir().exists())
        throw EFCreateError(FormatMessageText(SFCreateError, fileName));
    QSaveFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(FormatMessageText(SFCreateError, fileName));
    if (file.write(s.data(), qint64(s.size())) != qint64(s.size())) {
        file.cancelWriting();
        throw EWriteError(SWriteError);
    }
    if (!file.commit())
        throw EWriteError(SWriteError);
}
