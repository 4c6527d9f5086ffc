// Fuzz entry point of the ID3 tags: an ID3v2 tag with its frames, read from a file, from a stream
// and from a buffer of exactly the input's size, written back, and an ID3v1 tag from the input's end.
// Built only with -DQUORVEL_FUZZ, for example with
// clang++ -std=c++20 -fsanitize=fuzzer,address -DQUORVEL_FUZZ -Isrc on this file and the
// conversion and base sources, with the flags of pkg-config Qt6Core.
// Frames whose sizes lie are never read or written outside their buffers.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "base/Classes.h"
#include "conversion/Id3v1Tag.h"
#include "conversion/Id3v2Tag.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input as a file of its own, read the way an MP3 file is opened.
    const std::string file = FuzzFolder() + "input.mp3";
    FuzzWrite(file, std::string(reinterpret_cast<const char *>(data), size));
    TID3v2Tag fromFile;
    fromFile.LoadFromFile(file);
    TID3v1Tag v1FromFile;
    v1FromFile.LoadFromFile(file);

    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    stream.SetPosition(0);
    TID3v2Tag tag;
    tag.LoadFromStream(stream, static_cast<int64_t>(size));
    if (tag.Ok()) {
        TMemoryStream out;
        tag.SaveToStream(out);
        tag.UpdateSize();
        std::vector<uint8_t> small(size / 2);
        tag.Save(small.data(), small.size());
    }
    // The frames straight from a heap copy of exactly the input.
    const std::vector<uint8_t> copy(data, data + size);
    tag.Load(copy.data(), copy.size());

    TID3v1Tag v1;
    v1.Load(copy.data(), copy.size());
    stream.SetPosition(0);
    v1.LoadFromStream(stream, static_cast<int64_t>(size));
    if (v1.Found()) {
        uint8_t buffer[ID3V1_TAG_SIZE];
        v1.Save(buffer, sizeof buffer);
    }
    return 0;
}
#endif
