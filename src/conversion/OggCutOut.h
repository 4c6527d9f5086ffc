#pragma once
// Takes a stretch out of the middle of an Ogg Vorbis stream in one pass, without decoding. The
// output is one stream with the input's serial number and header packets: the audio packets up to
// and including the one that holds the stretch's start, then the packet before the one that holds
// its end and every packet from there on. Both parts come from the same stream, so they share its
// codebooks and need no join; the decoder overlaps the last packet of the first part with the
// first of the second, a short crossfade of at most a long block and a half of extra audio.
//
// Granule positions are counted anew from the packets written (a packet gives a quarter of the
// previous block plus a quarter of its own); the first audio page keeps the input's start trim and
// the last page the input's end trim.
//
// With the input's Walk set, every page is checked as it is read, in the same pass (see
// MvOggVorbisPages.h): its checksum, and that it follows the pages before it. A page that does not
// makes the result Failed with the input's Damaged set, and what was written is of no use.
//
// Only a single, whole logical stream in which the ends of the stretch lie at least two packets
// apart is taken this way; anything else is left to a split and a join, which the result says.
#include "conversion/OggCutter.h"

#include <cstdint>
#include <cstdio>
#include <functional>

enum class TOggCutOut {
    Done,
    Unsuited, // the input is not one the single pass handles; nothing useful was written
    Failed,   // writing failed; the reason is in the error text
};

struct TOggCutOutState {
    OggCutInput Input;             // In is set by the caller
    FILE *Out = nullptr;
    int64_t First = 0;             // the first sample taken out, as a granule position of the input
    int64_t Last = 0;              // the first sample kept after the stretch
    int64_t Samples = 0;           // the decoded length of the output, once done
    std::function<void()> OnPage;  // called after each input page
};

TOggCutOut oggcut_cut_out(TOggCutOutState &state);
