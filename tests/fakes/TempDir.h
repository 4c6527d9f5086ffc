#pragma once
// A temporary folder for one test, removed afterwards; paths end without "/".
#include <QTemporaryDir>
#include <string>

class TempDir {
public:
    std::string path() const { return dir.path().toStdString(); }
    std::string file(const std::string &name) const { return path() + "/" + name; }

private:
    QTemporaryDir dir;
};
