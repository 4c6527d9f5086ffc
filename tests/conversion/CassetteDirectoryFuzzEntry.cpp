// Fuzz entry point of the cassette directories the converter reads from outside files (the target
// of an import, the source of a whole-cassette export): the marker search at the end of a stream,
// and the directory decoded from the bytes after it and from the input as it is.
// Built only with -DQUORVEL_FUZZ, for example with
// clang++ -std=c++20 -fsanitize=fuzzer,address -DQUORVEL_FUZZ -Isrc on this file and the
// conversion, Uc and base sources, with the flags of pkg-config Qt6Core.
#ifdef QUORVEL_FUZZ
#include "base/Classes.h"
#include "conversion/CassetteDirectory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    if (const auto directory = TCassetteDirectory::Read(stream)) {
        int64_t audio = 0;
        for (const TCassetteEntry &entry : directory->Entries)
            if (entry.Valid() && entry.Start >= 0 && entry.Start <= entry.End && entry.End <= directory->MarkerPos)
                audio += entry.End - entry.Start;
        (void)audio;
        (void)directory->ValidCount();
    }
    const std::vector<uint8_t> copy(data, data + size);
    (void)TCassetteDirectory::Parse(copy.data(), copy.size());
    return 0;
}
#endif
