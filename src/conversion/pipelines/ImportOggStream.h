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
    int32_t Streams = 0;       // logical streams carried at once (more than one: multiplexed)
    int64_t Samples = 0;       // per channel
    std::string Title;         // the first TITLE comment (UTF-8), empty when none
    long BlockSizes[2] = {0, 0};
    std::vector<unsigned char> Setup; // the third header packet as stored

    // True when the pages of other can follow this stream's in one stream: one stream and one
    // link each, the same rate, channels, block sizes and set-up packet.
    bool Joinable(const TOggStreamFacts &other) const;
};

TOggStreamFacts ReadOggStreamFacts(const std::string &file);

// Writes into target the pages of the first Vorbis stream of a file that carries several streams
// at once, up to that stream's last page: one plain Ogg Vorbis stream, which the decoder reads
// (it does not follow one stream among others). False when the file holds no Vorbis stream or
// target cannot be written.
bool ExtractFirstVorbisStream(const std::string &file, const std::string &target);
