#pragma once
// Files named by wide names inside a test's temporary folder, written and read as raw bytes.
#include "Components/Uc/UcSystem.h"
#include "fakes/TempDir.h"

#include <fstream>
#include <iterator>
#include <string>

inline WideString wide(const TempDir &dir, const WideString &name) { return UTF8Decode(dir.path()) + u"/" + name; }

inline std::string readFile(const WideString &name)
{
    std::ifstream in(UTF8Encode(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const WideString &name, const std::string &content)
{
    std::ofstream(UTF8Encode(name), std::ios::binary) << content;
}
