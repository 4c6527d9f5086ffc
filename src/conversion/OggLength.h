#pragma once
// The decoded length of an Ogg Vorbis file from its first pages and its last one, without reading
// what lies between: the last page's granule position less the start trim of the first audio page,
// as a decoder counts it. Only the pages read are trusted, each with its checksum checked.
#include <cstdint>
#include <string>

// The length in samples (per channel), with the stream's rate in rate when given; -1 when the
// file is not one logical Vorbis stream whose pages tell it (a chained file, damaged headers, no
// granule position where one is needed): the caller then counts another way.
int64_t OggLengthFromPages(const std::string &file, int32_t *rate = nullptr);
