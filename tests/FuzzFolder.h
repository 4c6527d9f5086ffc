#pragma once
// The scratch folder of a fuzz entry, made on the first input and removed with the process. It
// lies in memory (/dev/shm) where the system has such a folder, so that the files an input becomes
// and the syncs the code under test makes cost no disk time; the code reads and writes real files
// all the same.
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <fstream>
#include <iterator>
#include <string>

// The folder's path, ending in "/".
inline const std::string &FuzzFolder()
{
    static QTemporaryDir dir([] {
        const QFileInfo memory(QStringLiteral("/dev/shm"));
        return (memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath()) +
               QStringLiteral("/quorvel-fuzz-XXXXXX");
    }());
    static const std::string path = dir.path().toStdString() + "/";
    return path;
}

// A file of the scratch folder written whole with bytes, and read back whole (empty when it is
// not there).
inline void FuzzWrite(const std::string &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string FuzzRead(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
