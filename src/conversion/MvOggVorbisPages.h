#pragma once
// A walk over every page of an Ogg file that tells whether libogg and vorbisfile can be handed the
// file: they trust what the pages claim, and pages that are each whole (their checksums right) but
// do not fit together, as happens when a file is damaged or pieced together from several, make
// their seeks and reads write out of bounds. The file is sound when:
// - nothing but pages lies between its first and last page (an unfinished page at the very end,
//   as a recording cut short leaves, is allowed: no reader ever sees it),
// - every page is of version 0 and belongs to a logical stream begun by a first page of that
//   serial number, which no page follows once the stream ended (a new first page may start it
//   again, as in a chained file),
// - the pages of each stream are numbered one after the other,
// - a page continues a packet exactly when the stream's previous page left one unfinished,
// - every page on which a packet ends carries a granule position, no page carries a negative one
//   other than "none", and within a stream they never go back.
#include <cstdint>
#include <map>
#include <string>

#include <ogg/ogg.h>

class TStream;
class TFileStream;

// The rules above, one page at a time, for a reader that takes every page of a file in its order
// (the file's checksums checked by that reader): Take is false for a page that breaks them.
class OggPageWalk {
public:
    bool Take(const ogg_page &page);

private:
    struct LogicalStream {
        long NextPage = 0;
        int64_t Granule = 0;
        bool Unfinished = false; // the last page ended inside a packet
        bool Ended = false;
    };
    std::map<int, LogicalStream> FStreams;
};

enum class TOggPages {
    None,    // not one page: no Ogg file at all
    Sound,
    Damaged, // pages that do not fit together
};

// Reads stream from its start to its end; the position is left at the end.
TOggPages CheckOggPages(TStream &stream);
// The same for an open file, remembered for the file as it stands (its device, inode, size and
// change time): a section opened again to be played, measured or cut is not read whole again,
// while a file written since is checked anew.
TOggPages CheckOggPages(TFileStream &stream);
// None also when the file cannot be read.
TOggPages CheckOggPages(const std::string &file);
inline bool OggPagesSound(TStream &stream) { return CheckOggPages(stream) == TOggPages::Sound; }
inline bool OggPagesSound(TFileStream &stream) { return CheckOggPages(stream) == TOggPages::Sound; }
inline bool OggPagesSound(const std::string &file) { return CheckOggPages(file) == TOggPages::Sound; }
