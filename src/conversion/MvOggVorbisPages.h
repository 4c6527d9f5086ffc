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
// - the first pages of the streams carried at once come before any other page of theirs: a stream
//   begun while another has passed its first page is a foreign one (the pages of another section
//   in a stream left unended, or interleaved with its own),
// - the pages of each stream are numbered one after the other,
// - a page continues a packet exactly when the stream's previous page left one unfinished,
// - every page on which a packet ends carries a granule position, no page carries a negative one
//   other than "none", and within a stream they never go back,
// - a stream begun after every earlier one ended is ended too: a file that is whole streams
//   followed by the start of another (bytes of the next section in a range that overlaps it) is
//   damaged there, as the readers cannot take that start as a link of its own.
#include "base/Classes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ogg/ogg.h>

class TStream;
class TFileStream;

// The rules above, one page at a time, for a reader that takes every page of a file in its order
// (the file's checksums checked by that reader): Take is false for a page that breaks them.
class OggPageWalk {
public:
    bool Take(const ogg_page &page);

    // The page number a page of serial must carry to be taken next.
    long NextPage(int serial) const;
    // How many streams are begun and not ended; the serial of one of them.
    int OpenStreams(int &serial) const;
    // No open stream has a packet unfinished: a page may be left out here without cutting one.
    bool AtPacketEnds() const;

private:
    struct LogicalStream {
        long NextPage = 0;
        int64_t Granule = 0;
        bool Unfinished = false; // the last page ended inside a packet
        bool Ended = false;
    };
    std::map<int, LogicalStream> FStreams;
    bool FLinkHasPages = false; // a page other than a first one was taken since the streams last all ended
};

enum class TOggPages {
    None,    // not one page: no Ogg file at all
    Sound,
    Damaged, // pages that do not fit together
};

// Reads stream from its start to its end; the position is left at the end. A read that fails
// raises EReadError with the system's reason.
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

// The pages of a damaged file that can still be read, as a stream of their own: the pages before
// each damaged stretch, then the pages of the same stream after it, from the first packet that
// starts on one of them, numbered on from the last page kept (their checksums set again). Bytes
// that are no page, pages that do not fit, and the pieces of packets cut by the damage are left
// out, so that the pages the readers are handed fit together as those of a sound file do; so are
// the start of a stream after whole ones that is never ended, and the pages of a foreign stream
// among those of the one stream open. A stream the damage leaves unended ends with its last whole
// packet: that page is marked as its last, as a file that ends there has it.
// Offsets of the view map to offsets of the file (stretches left out have none of their own).
class TOggPageView : public TStream {
public:
    // The view of stream's sound pages; nullptr when the damage leaves no page after the first
    // ones, or when it lies where more than one logical stream is open (pages of several streams
    // cannot be told apart once one of them has lost some). Reads stream from its start; a read
    // that fails raises EReadError.
    static std::unique_ptr<TOggPageView> OfSoundPages(TStream &stream);

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    int64_t GetSize() override { return FSize; }
    std::string FileNameForErrors() const override { return FFile.FileNameForErrors(); }

    int64_t FileOffset(int64_t viewOffset) const;
    // A file offset inside a stretch left out maps to the view offset of the next page kept.
    int64_t ViewOffset(int64_t fileOffset) const;
    // The file bytes left out of the view.
    int64_t BytesLeftOut() const { return FFileSize - FSize; }

private:
    // A stretch of the view: file bytes, or a page header of the view's own (Header its index).
    struct Piece {
        int64_t ViewStart, FileStart, Length;
        int Header;
    };
    // A page numbered anew: its number and checksum, header bytes 18 to 25.
    struct Renumbered {
        int64_t ViewStart;
        unsigned char Bytes[8];
    };
    TOggPageView(TStream &file, int64_t fileSize);
    void Add(int64_t fileStart, int64_t length);
    void Truncate(int64_t size);
    // Makes the page at viewStart, the view's last, the end of its stream: the pieces of a packet
    // it leaves unfinished are left out. Nothing when no packet ends on it.
    void EndStreamAt(int64_t viewStart);

    TStream &FFile;
    std::vector<Piece> FPieces;
    std::vector<Renumbered> FRenumbered;
    std::vector<std::vector<unsigned char>> FHeaders;
    int64_t FSize = 0, FFileSize = 0, FPosition = 0;
};
