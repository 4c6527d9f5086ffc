#pragma once
// Ogg Vorbis streams written one after the other into one file: a chained Ogg file, which players
// read as one piece of audio whose format may change from one stream (link) to the next. Streams
// of differing set-ups (channels, rate, block sizes, codebooks) cannot be joined into one stream
// without encoding them again; chained, each keeps its own set-up.
#include <cstdint>
#include <optional>
#include <string>

class TStream;

// What a join of two streams needs to be equal in both.
struct TOggStreamSetup {
    int Channels = 0;
    long Rate = 0;
    int ShortBlock = 0;
    int LongBlock = 0;
    std::string Codebooks; // the set-up header's bytes
    bool operator==(const TOggStreamSetup &) const = default;
};

// The set-up of the first Ogg Vorbis stream of file; nothing when its three headers cannot be read.
std::optional<TOggStreamSetup> ReadOggStreamSetup(const std::string &file);

// Appends the pages of the Ogg file source to out, each of its streams under a serial number of
// its own taken from nextSerial (which counts on), so that no two links of the chained file share
// one. Bytes between pages are left out. False when source cannot be read or holds no page, or
// out took no more (error then holds the errno of the write, ENOSPC for a short one).
bool AppendOggLink(const std::string &source, TStream &out, uint32_t &nextSerial, int &error);
