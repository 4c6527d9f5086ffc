/*
 * Feeds file bytes through libogg and hands whole Vorbis packets to a cut or a join. ReadHeaders
 * comes first: it opens Stream on the first page's serial and fills the info on which block sizes
 * depend. After that NextStreamPage puts one page into Stream and TakePackets empties it, one page
 * at a time, while PrevBlock carries the overlap from packet to packet. Failures are gathered in
 * Errors, and the output helpers at the end submit headers and write finished pages.
 */
#include "conversion/OggCutter.h"

#include <cerrno>
#include <cstring>

void OggCutErrors::Clear()
{
    FText.clear();
    FLast.clear();
    FRepeats = 0;
    FLineStart = 0;
    FFull = false;
    FSystemError = 0;
}

void OggCutErrors::NoteSystemError(int error)
{
    // The first reason wins, since later failures are often only consequences of it.
    if (FSystemError == 0)
        FSystemError = error;
}

void OggCutErrors::AppendFailedCall(const char *message)
{
    // errno is taken before Append, whose string work may change it.
    NoteSystemError(errno);
    Append(message);
}

void OggCutErrors::Append(const char *message)
{
    if (FFull)
        return;
    // FLineStart marks where the last line begins, so the line is cut off and rewritten: a second
    // equal message gives "(2 times)", a third "(3 times)".
    if (FLast == message) {
        // The same message again: one line counts the repeats.
        ++FRepeats;
        FText.resize(FLineStart);
        FText += FLast + " (" + std::to_string(FRepeats + 1) + " times)\n";
        return;
    }
    FLast = message;
    FRepeats = 0;
    // The 32 spare bytes leave room for the repeat count added later, at most 20 characters with a
    // ten-digit number, so rewriting the last line cannot pass Cap.
    if (FText.size() + FLast.size() + 32 > Cap) {
        FText += "...\n";
        FFull = true;
        return;
    }
    FLineStart = FText.size();
    FText += FLast + "\n";
}

long OggCutInput::ReadMore()
{
    char *buffer = ogg_sync_buffer(Sync.get(), Block);
    if (!buffer || !In)
        return 0;
    const size_t n = std::fread(buffer, 1, Block, In);
    // A read that failed ends the input as its end does; the system's reason is kept.
    if (n == 0 && std::ferror(In))
        Errors.NoteSystemError(errno != 0 ? errno : EIO);
    // Called for an empty read too, with 0 bytes, which leaves the sync state as it was.
    if (ogg_sync_wrote(Sync.get(), static_cast<long>(n)) != 0)
        return 0;
    if (OnRead && n > 0)
        OnRead(static_cast<int>(n));
    return static_cast<long>(n);
}

namespace {

// The block sizes of Info's audio packets by their first byte; none when a packet's first byte
// does not tell its size (the mode number would go on into the second byte).
bool LearnBlockSizes(vorbis_info *info, std::array<long, 256> &sizes)
{
    // Each byte is tried with two opposite second bytes; if the sizes differ, the mode number
    // reaches past the first byte and the table cannot be used. Odd values have the packet type
    // bit set, so their entries hold a negative libvorbis error rather than a size.
    for (int b = 0; b < 256; ++b) {
        unsigned char bytes[2][2] = {{static_cast<unsigned char>(b), 0x00}, {static_cast<unsigned char>(b), 0xFF}};
        long size[2];
        for (int i = 0; i < 2; ++i) {
            ogg_packet packet {};
            packet.packet = bytes[i];
            packet.bytes = 2;
            size[i] = vorbis_packet_blocksize(info, &packet);
        }
        if (size[0] != size[1])
            return false;
        sizes[static_cast<size_t>(b)] = size[0];
    }
    return true;
}

} // namespace

long OggCutInput::BlockSize(const ogg_packet &packet)
{
    // An empty packet has no first byte to look up, so libvorbis judges it.
    if (BlockSizesKnown && packet.bytes > 0)
        return BlockSizes[packet.packet[0]];
    return vorbis_packet_blocksize(Info.get(), const_cast<ogg_packet *>(&packet));
}

// Neighbouring blocks overlap, and a decoder finishes a quarter of their summed sizes: 256
// followed by 2048 gives (256 + 2048) / 4 = 576. Each call moves PrevBlock on, so call it once per
// packet and in stream order. A packet without a valid size gives 0 and leaves PrevBlock alone.
int64_t OggCutInput::PacketSamples(ogg_packet &packet)
{
    const long size = BlockSize(packet);
    if (size <= 0)
        return 0;
    const int64_t samples = PrevBlock > 0 ? (PrevBlock + size) / 4 : 0;
    PrevBlock = size;
    return samples;
}

int OggCutInput::ReadHeaders(vorbis_info *info, OggPacketCopy *headers)
{
    // The table belongs to Info alone. Headers parsed into another info, as a join does for a
    // further file, leave it in force.
    if (info == Info.get())
        BlockSizesKnown = false;
    VorbisComment comment;
    ogg_page page;
    // The first page has to appear within the first few blocks.
    int found = 0;
    for (int reads = 0; reads < 4 && found != 1; ++reads) {
        if (ReadMore() <= 0)
            break;
        // A result of -1 means bytes were skipped to find a page start; the search goes on in what
        // is already buffered.
        while ((found = ogg_sync_pageout(Sync.get(), &page)) == -1) {
        }
    }
    if (found != 1) {
        Errors.Append("Input not ogg.");
        return -1;
    }
    if (Walk && !Walk->Take(page)) {
        Damaged = true;
        Errors.Append("Page error. Corrupt input.");
        return -1;
    }
    Stream.Init(ogg_page_serialno(&page));
    if (ogg_stream_pagein(Stream.get(), &page) < 0) {
        Errors.Append("Error in first page");
        return -1;
    }
    ogg_packet packet;
    if (ogg_stream_packetout(Stream.get(), &packet) != 1) {
        Errors.Append("Error in first packet");
        return -1;
    }
    if (vorbis_synthesis_headerin(info, comment.get(), &packet) < 0) {
        Errors.Append("Error in primary header: not vorbis?");
        return -1;
    }
    // Copied because the packet points into Stream's storage, which the next page put in may move
    // or overwrite.
    headers[0].Assign(packet);
    int count = 1;
    while (count < 3) {
        // 1 is a whole packet, 0 asks for another page, and a negative result is a gap in the
        // data, which is fatal within the headers.
        const int r = ogg_stream_packetout(Stream.get(), &packet);
        if (r == 1) {
            if (vorbis_synthesis_headerin(info, comment.get(), &packet) < 0) {
                Errors.Append("Secondary header corrupt");
                return -1;
            }
            headers[count++].Assign(packet);
            continue;
        }
        if (r < 0) {
            Errors.Append("Secondary header corrupt");
            return -1;
        }
        const int p = ogg_sync_pageout(Sync.get(), &page);
        if (Walk && (p < 0 || (p == 1 && !Walk->Take(page)))) {
            Damaged = true;
            Errors.Append("Page error. Corrupt input.");
            return -1;
        }
        if (p == 1) {
            // Pages of other streams are dropped here without a message.
            if (ogg_page_serialno(&page) == Stream.get()->serialno && ogg_stream_pagein(Stream.get(), &page) < 0) {
                Errors.Append("Secondary header corrupt");
                return -1;
            }
        } else if (p == 0 && ReadMore() <= 0) {
            Errors.Append("EOF in headers");
            return -1;
        }
    }
    if (info == Info.get())
        BlockSizesKnown = LearnBlockSizes(info, BlockSizes);
    return 0;
}

// The caller sets In; the file is not rewound. PrevBlock, Info and the errors stay, so the first
// packet of a joined file is counted as overlapping the last block of the file before it.
void OggCutInput::Restart()
{
    ogg_sync_reset(Sync.get());
    Stream.Clear();
}

int OggCutInput::NextPage(ogg_page &page)
{
    for (;;) {
        // The page points into the sync buffer and holds only until the next read.
        const int r = ogg_sync_pageout(Sync.get(), &page);
        if (r == 1)
            return 1;
        if (r < 0)
            return -1;
        if (ReadMore() <= 0)
            return 0;
    }
}

int OggCutInput::NextStreamPage(ogg_page &page, bool &lost)
{
    for (;;) {
        const int r = NextPage(page);
        if (r == 0)
            return 0;
        // The granule is tested before the page goes in, so a rejected page leaves nothing in
        // Stream.
        if (r == 1 && ogg_page_serialno(&page) == Stream.get()->serialno && !BadGranule(ogg_page_granulepos(&page))
            && ogg_stream_pagein(Stream.get(), &page) == 0)
            return 1;
        Errors.Append("Page error. Corrupt input.");
        lost = true;
    }
}

void OggCutInput::TakePackets(std::vector<ogg_packet> &packets, std::vector<int64_t> &samples, const char *message,
                              bool &lost)
{
    packets.clear();
    samples.clear();
    ogg_packet packet;
    int p;
    // Emptying the stream here means the next page starts with at most an unfinished packet. After
    // a gap libogg carries on with the packets behind it, hence the continue.
    while ((p = ogg_stream_packetout(Stream.get(), &packet)) != 0) {
        if (p < 0) {
            Errors.Append(message);
            lost = true;
            continue;
        }
        packets.push_back(packet);
        // Pushed in step with packets, so samples[i] belongs to packets[i].
        samples.push_back(PacketSamples(packet));
    }
}

int WriteOggPages(ogg_stream_state *stream, FILE *out, bool force, int *pages)
{
    ogg_page page;
    // Flush gives out whatever is pending, while pageout waits until libogg considers a page full
    // or the stream ends.
    while (force ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        if (pages)
            ++*pages;
        if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) != static_cast<size_t>(page.header_len)
            || std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) != static_cast<size_t>(page.body_len))
            return -1;
    }
    return 0;
}

void SubmitHeaders(OggPacketCopy (&headers)[3], ogg_stream_state *stream)
{
    // Numbers 0 to 2 are used here, so audio packets go on from 3. Flush the pages afterwards,
    // since Vorbis audio has to begin on a fresh page.
    for (int i = 0; i < 3; ++i) {
        ogg_packet p = headers[i].View();
        p.b_o_s = i == 0 ? 1 : 0;
        p.e_o_s = 0;
        p.granulepos = 0;
        p.packetno = i;
        ogg_stream_packetin(stream, &p);
    }
}
