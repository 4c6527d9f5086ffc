// Fuzz entry point of the skin-set reader. Built only with -DQUORVEL_FUZZ, for example with
// clang++ -std=c++20 -fsanitize=fuzzer,address -DQUORVEL_FUZZ -Isrc on this file and
// src/skins/SkinIniFile.cpp, src/skins/SkinValues.cpp and the base sources.
// Every input is parsed and every key the loader knows is read without a crash or a hang.
#ifdef QUORVEL_FUZZ
#include "skins/SkinIniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const SkinIniFile file = SkinIniFile::FromText(std::string(reinterpret_cast<const char *>(data), size));
    for (const char *key : {"Play", "Record", "TickerTapeL", "DigestRTF", "TickerTapeTextColor1", "TickerTapeFont"})
        SplitCommaText(file.ReadString("Default", key, "0"));
    return 0;
}
#endif
