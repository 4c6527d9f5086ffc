/*
 * Works out how many frames one seam of a join may add, from the long block size in a file's
 * identification header. It reads blocks until libogg yields the first page, parses that page's
 * first packet and scales the size found.
 */
#include "conversion/OggJoinSeam.h"

#include "conversion/OggVorbisHandles.h"
#include "platform/OwnFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

} // namespace

int64_t OggJoinSeamLimit(const std::string &file, std::string *unread)
{
    const auto failed = [&](int error) {
        // An error of 0 becomes EIO, as the text for 0 would speak of success.
        if (unread)
            *unread = "The file " + file + " could not be read: " + std::strerror(error != 0 ? error : EIO) + ".";
        return int64_t(0);
    };
    // The block sizes are in the identification header, the first packet on the first page: only
    // the start of the file is read.
    errno = 0;
    std::unique_ptr<FILE, FileCloser> in(OwnFiles::OpenStream(file, "rb"));
    if (!in)
        return failed(errno);
    constexpr long Block = 4096;
    OggSync sync;
    ogg_page page;
    int found = 0;
    // Sixteen blocks are 65536 bytes, enough for the largest Ogg page of 65307 bytes at the file's
    // start.
    for (int reads = 0; reads < 16 && found != 1; ++reads) {
        char *buffer = ogg_sync_buffer(sync.get(), Block);
        // Cleared so that a failed read does not report an older error.
        errno = 0;
        const size_t n = buffer ? std::fread(buffer, 1, Block, in.get()) : 0;
        if (n == 0 && std::ferror(in.get()))
            return failed(errno);
        // An end of file without a page is no read error, so unread stays untouched.
        if (n == 0 || ogg_sync_wrote(sync.get(), static_cast<long>(n)) != 0)
            break;
        while ((found = ogg_sync_pageout(sync.get(), &page)) == -1) {
        }
    }
    if (found != 1 || !ogg_page_bos(&page))
        return 0;
    OggStream stream;
    stream.Init(ogg_page_serialno(&page));
    ogg_packet packet;
    if (ogg_stream_pagein(stream.get(), &page) != 0 || ogg_stream_packetout(stream.get(), &packet) != 1)
        return 0;
    VorbisInfo info;
    VorbisComment comment;
    if (vorbis_synthesis_headerin(info.get(), comment.get(), &packet) != 0)
        return 0;
    const int64_t longBlock = vorbis_info_blocksize(info.get(), 1);
    // A long block of 2048 gives 2048 * 3 / 2 = 3072 frames.
    return longBlock > 0 ? longBlock * 3 / 2 : 0;
}
