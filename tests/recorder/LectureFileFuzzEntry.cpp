// Fuzz entry point of the lecture-file reader. Built only with -DQUORVEL_FUZZ, for example with
// clang++ -std=c++20 -fsanitize=fuzzer,address -DQUORVEL_FUZZ -Isrc on this file and the
// recorder, base and platform sources, with the flags of pkg-config Qt6Core.
// Every input is checked and, when accepted, split into working files, without a crash, a hang or
// a write outside the working folder.
#ifdef QUORVEL_FUZZ
#include "recorder/LectureContainer.h"
#include "recorder/WorkingFiles.h"

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    const std::string file = folder + "input.kiv";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                  static_cast<std::streamsize>(size));
    LectureContainer::TReadInfo info;
    if (LectureContainer::Validate(file, &info)) {
        const std::array<std::string, 3> parts = {folder + "s.rtf", folder + "d.rtf", folder + "n.rtf"};
        LectureContainer::Read(file, folder, parts, nullptr, &info);
        WorkingFiles::DeleteAll(folder);
    }
    return 0;
}
#endif
