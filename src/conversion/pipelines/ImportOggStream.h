#pragma once
// What an import needs to know of an Ogg Vorbis file before it takes it: whether it is one whole
// Ogg Vorbis stream, its rate, channels and length, its TITLE comment, and the stream set-up
// (identification and set-up headers) that decides whether its pages can be joined with another
// stream's without re-encoding.
#include <cstdint>
#include <string>
#include <vector>

struct TOggStreamFacts {
    bool Valid = false;        // opens as Ogg Vorbis and holds audio
    int32_t Rate = 0;
    int32_t Channels = 0;
    int32_t Links = 0;         // logical streams one after the other
    int64_t Samples = 0;       // per channel
    std::string Title;         // the first TITLE comment (UTF-8), empty when none
    long BlockSizes[2] = {0, 0};
    std::vector<unsigned char> Setup; // the third header packet as stored

    // True when the pages of other can follow this stream's in one stream: one link each, the
    // same rate, channels, block sizes and set-up packet.
    bool Joinable(const TOggStreamFacts &other) const;
};

TOggStreamFacts ReadOggStreamFacts(const std::string &file);
