/*
 * Walks the pages of an Ogg file, either to read the setup of its first Vorbis stream or to append
 * its pages to an output under new serial numbers. Both uses hand ForEachPage a callback that
 * leaves its outcome in captured variables, because the walk's own result tells only whether the
 * file opened. The caller keeps nextSerial between appends, so that the links of a chain get
 * different serials.
 */
#include "conversion/OggChain.h"

#include "base/Classes.h"
#include "conversion/OggVorbisHandles.h"
#include "platform/OwnFiles.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace oggchain {

constexpr long ReadPiece = 65536;

struct FileCloser {
    void operator()(std::FILE *f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Hands each whole page of file to visit(page) in order until visit returns false; false when the
// file cannot be opened.
template <typename Visit>
bool ForEachPage(const std::string &file, Visit visit)
{
    FilePtr in(OwnFiles::OpenStream(file, "rb"));
    if (!in)
        return false;
    OggSync sync;
    for (;;) {
        ogg_page page;
        // Positive is the size of a whole page, negative the number of bytes skipped, zero a call
        // for more data. The page points into the sync buffer, so a visitor must copy what it
        // keeps beyond its call.
        const long n = ogg_sync_pageseek(sync.get(), &page);
        if (n > 0) {
            if (!visit(page))
                return true;
            continue;
        }
        if (n < 0)
            continue; // bytes that are no page
        char *buffer = ogg_sync_buffer(sync.get(), ReadPiece);
        const size_t got = buffer ? std::fread(buffer, 1, ReadPiece, in.get()) : 0;
        if (got == 0)
            return true;
        ogg_sync_wrote(sync.get(), static_cast<long>(got));
    }
}

} // namespace oggchain

using oggchain::ForEachPage;

// Feeds the pages of the first stream that begins in the file to libvorbis until its three header
// packets are in. A file ending before the third, or a packet refused as a header, gives nullopt.
std::optional<TOggStreamSetup> ReadOggStreamSetup(const std::string &file)
{
    VorbisInfo info;
    VorbisComment comment;
    OggStream stream;
    std::string codebooks;
    int headers = 0;
    bool failed = false;
    const bool opened = ForEachPage(file, [&](ogg_page &page) {
        if (!stream.IsOpen()) {
            if (!ogg_page_bos(&page))
                return true;
            stream.Init(ogg_page_serialno(&page));
        }
        if (ogg_page_serialno(&page) != stream.get()->serialno)
            return true; // a page of another stream multiplexed with the first
        ogg_stream_pagein(stream.get(), &page);
        ogg_packet packet;
        int got;
        // The count is tested first, so no packet is taken after the third header. Zero means that
        // the packet continues on a later page.
        while (headers < 3 && (got = ogg_stream_packetout(stream.get(), &packet)) != 0) {
            if (got < 0 || vorbis_synthesis_headerin(info.get(), comment.get(), &packet) != 0) {
                failed = true;
                return false;
            }
            // The third header carries the codebooks; it is copied because the packet's memory
            // belongs to the stream.
            if (++headers == 3)
                codebooks.assign(reinterpret_cast<const char *>(packet.packet), static_cast<size_t>(packet.bytes));
        }
        return headers < 3;
    });
    if (!opened || failed || headers < 3)
        return std::nullopt;
    TOggStreamSetup setup;
    setup.Channels = info.get()->channels;
    setup.Rate = info.get()->rate;
    setup.ShortBlock = vorbis_info_blocksize(info.get(), 0);
    setup.LongBlock = vorbis_info_blocksize(info.get(), 1);
    setup.Codebooks = std::move(codebooks);
    return setup;
}

bool AppendOggLink(const std::string &source, TStream &out, uint32_t &nextSerial, int &error)
{
    error = 0;
    std::map<int, uint32_t> serials;
    std::vector<unsigned char> header;
    bool any = false;
    const auto put = [&](const void *data, long size) {
        const int64_t wrote = out.Write(data, size);
        // A short write sets no errno, so it is reported as a full disk.
        if (wrote != size)
            error = wrote < 0 ? errno : ENOSPC;
        return wrote == size;
    };
    const bool opened = ForEachPage(source, [&](ogg_page &page) {
        // A serial is used up only by a stream not met before: with nextSerial 3, source serials
        // 7, 9, 7 become 3, 4, 3, and nextSerial ends at 5.
        const auto found = serials.try_emplace(ogg_page_serialno(&page), nextSerial);
        if (found.second)
            ++nextSerial;
        const uint32_t serial = found.first->second;
        header.assign(page.header, page.header + page.header_len);
        // The serial number lies in bytes 14 to 17 of the page header, lowest byte first.
        for (int i = 0; i < 4; ++i)
            header[14 + static_cast<size_t>(i)] = static_cast<unsigned char>(serial >> (8 * i));
        ogg_page copy {header.data(), page.header_len, page.body, page.body_len};
        // The checksum covers the header too, so it must be set after the new serial.
        ogg_page_checksum_set(&copy);
        any = true;
        return put(copy.header, copy.header_len) && put(copy.body, copy.body_len);
    });
    // A source without a single page fails with error left at 0.
    return opened && any && error == 0;
}
