#include "conversion/OggLength.h"

#include "conversion/OggCutter.h"
#include "platform/OwnFiles.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The granule position of the last page of stream serial that carries one, from the file's tail;
// -1 when the tail holds no such page or a page of another stream (a chained file).
int64_t lastGranule(FILE *in, int serial)
{
    if (std::fseek(in, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(in);
    // A page is at most 65307 bytes: twice that holds the last whole page, and the window grows
    // for a tail of bytes that are no page.
    for (long window = 2 * 65536; window < 8 * 65536 * 2; window *= 2) {
        const long start = size > window ? size - window : 0;
        if (std::fseek(in, start, SEEK_SET) != 0)
            return -1;
        OggSync sync;
        char *buffer = ogg_sync_buffer(sync.get(), size - start);
        if (!buffer || std::fread(buffer, 1, static_cast<size_t>(size - start), in) != static_cast<size_t>(size - start)
            || ogg_sync_wrote(sync.get(), size - start) != 0)
            return -1;
        int64_t granule = -1;
        bool first = start == 0; // the window holds the file's first page
        ogg_page page;
        for (long r; (r = ogg_sync_pageseek(sync.get(), &page)) != 0;) {
            if (r < 0)
                continue;
            // Another stream, or the stream begun again: a chained file.
            if (ogg_page_serialno(&page) != serial || (ogg_page_bos(&page) && !first))
                return -1;
            first = false;
            const int64_t g = ogg_page_granulepos(&page);
            if (OggCutInput::BadGranule(g))
                return -1;
            if (g >= 0)
                granule = g;
        }
        if (granule >= 0 || start == 0)
            return granule;
    }
    return -1;
}

} // namespace

int64_t OggLengthFromPages(const std::string &file, int32_t *rate)
{
    const std::unique_ptr<FILE, int (*)(FILE *)> handle(OwnFiles::OpenStream(file, "rb"), &std::fclose);
    if (!handle)
        return -1;
    auto input = std::make_unique<OggCutInput>();
    OggCutInput &in = *input;
    in.In = handle.get();
    if (in.ReadHeaders(in.Info.get(), in.Headers) != 0)
        return -1;
    const int serial = in.Stream.get()->serialno;
    // The first audio page: its granule position less the samples of its packets is where the
    // decoded audio starts (a stream cut from another may start past zero).
    int64_t startOffset = -1;
    ogg_page page;
    std::vector<ogg_packet> packets;
    std::vector<int64_t> samples;
    while (startOffset < 0) {
        if (in.NextPage(page) != 1 || ogg_page_serialno(&page) != serial
            || ogg_stream_pagein(in.Stream.get(), &page) != 0)
            return -1;
        bool lost = false;
        in.TakePackets(packets, samples, "", lost);
        if (lost)
            return -1;
        if (packets.empty())
            continue;
        const int64_t g = ogg_page_granulepos(&page);
        if (g < 0 || OggCutInput::BadGranule(g))
            return -1;
        int64_t pageSamples = 0;
        for (const int64_t n : samples)
            pageSamples += n;
        startOffset = g > pageSamples ? g - pageSamples : 0;
    }
    const int64_t last = lastGranule(in.In, serial);
    if (last < startOffset)
        return -1;
    if (rate)
        *rate = static_cast<int32_t>(in.Info.get()->rate);
    return last - startOffset;
}
