#include "conversion/OggCutOut.h"

#include "conversion/OggChecksum.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The output side: the stream, the block size of the last packet written and the running count of
// samples a decoder produces.
struct Output {
    explicit Output(int serial) : Stream(serial) {}
    OggStream Stream;
    long PrevBlock = 0;
    int64_t Running = 0;
    int64_t PacketNo = 3;
};

// Where a packet goes, with the samples it gives in the output.
struct Planned {
    ogg_packet Packet;
    int64_t Samples;
};

int64_t OutputSamples(OggCutInput &in, Output &out, const ogg_packet &packet)
{
    const long size = in.BlockSize(packet);
    if (size <= 0)
        return 0;
    const int64_t samples = out.PrevBlock > 0 ? (out.PrevBlock + size) / 4 : 0;
    out.PrevBlock = size;
    return samples;
}

// The page checksum (polynomial 0x04C11DB7, no reflection, no initial or final value) is linear in
// the page's bytes: changing some bytes changes it by the checksum of the changes alone, followed
// by as many zero bytes as the page has after them. That is worked out in steps of powers of two
// instead of over the whole page.
constexpr uint32_t CrcPolynomial = 0x04C11DB7u;

// a times b modulo the polynomial, over GF(2).
uint32_t CrcMultiply(uint32_t a, uint32_t b)
{
    uint32_t r = 0;
    for (int i = 31; i >= 0; --i) {
        r = (r & 0x80000000u) ? (r << 1) ^ CrcPolynomial : r << 1;
        if ((b >> i) & 1u)
            r ^= a;
    }
    return r;
}

// The checksum of bytes followed by zeros zero bytes.
uint32_t CrcOf(const unsigned char *bytes, size_t count, size_t zeros)
{
    uint32_t crc = OggChecksumUpdate(0, bytes, count);
    // Each zero byte multiplies by x^8: by x^(8 * 2^i) for each bit i set in the count.
    static const auto powers = [] {
        std::array<uint32_t, 64> p {};
        p[0] = 0x100u;
        for (size_t i = 1; i < p.size(); ++i)
            p[i] = CrcMultiply(p[i - 1], p[i - 1]);
        return p;
    }();
    for (size_t i = 0; zeros > 0; zeros >>= 1, ++i)
        if (zeros & 1u)
            crc = CrcMultiply(crc, powers[i]);
    return crc;
}

// Sets a page's granule position and number and mends its checksum to match.
void Renumber(ogg_page &page, int64_t granule, long number)
{
    // Bytes 6 to 13 hold the granule position, 18 to 21 the page number, 22 to 25 the checksum.
    unsigned char change[16] = {};
    for (int i = 0; i < 8; ++i) {
        const auto b = static_cast<unsigned char>(static_cast<uint64_t>(granule) >> (8 * i));
        change[i] = page.header[6 + i] ^ b;
        page.header[6 + i] = b;
    }
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<unsigned char>(static_cast<uint32_t>(number) >> (8 * i));
        change[12 + i] = page.header[18 + i] ^ b;
        page.header[18 + i] = b;
    }
    const size_t after = static_cast<size_t>(page.header_len) + static_cast<size_t>(page.body_len) - 22;
    uint32_t crc = CrcOf(change, sizeof change, after);
    for (int i = 0; i < 4; ++i)
        page.header[22 + i] ^= static_cast<unsigned char>(crc >> (8 * i));
}

// The pages of the input as they stand, each checked by the caller where it asks for that.
// Anything that is not a whole page where one should start ends the reading.
class PageReader {
public:
    PageReader(FILE *in, const std::function<void(int)> &onRead, OggCutErrors &errors)
        : FIn(in), FOnRead(onRead), FErrors(errors)
    {
        Reserve(Capacity);
    }
    // Bytes read ahead before the reader took over.
    void Take(const unsigned char *bytes, size_t count)
    {
        Reserve(count);
        std::memcpy(FBuffer.get(), bytes, count);
        FPos = 0;
        FEnd = count;
    }
    // 1 with the next page, 0 at the end of the input, -1 for bytes that are no page.
    int Next(ogg_page &page)
    {
        if (!Fill(27))
            return FEnd == FPos ? 0 : -1;
        const unsigned char *p = FBuffer.get() + FPos;
        if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0)
            return -1;
        const size_t headerLen = 27 + size_t {p[26]};
        if (!Fill(headerLen))
            return -1;
        p = FBuffer.get() + FPos;
        size_t bodyLen = 0;
        for (size_t i = 27; i < headerLen; ++i)
            bodyLen += p[i];
        if (!Fill(headerLen + bodyLen))
            return -1;
        unsigned char *start = FBuffer.get() + FPos;
        page.header = start;
        page.header_len = static_cast<long>(headerLen);
        page.body = start + headerLen;
        page.body_len = static_cast<long>(bodyLen);
        FPos += headerLen + bodyLen;
        return 1;
    }

private:
    // Each read asks for Block bytes, which the file's buffer passes straight through; the buffer
    // holds one read besides the largest page. It is never cleared: only bytes read are looked at,
    // and memory the process has not touched yet costs a page fault for every 4 KB it gets.
    static constexpr size_t Block = size_t {256} << 10;
    static constexpr size_t Capacity = Block + 65536;
    void Reserve(size_t count)
    {
        if (count <= FCapacity)
            return;
        auto bigger = std::make_unique_for_overwrite<unsigned char[]>(count);
        if (FEnd > FPos)
            std::memcpy(bigger.get(), FBuffer.get() + FPos, FEnd - FPos);
        FEnd -= FPos;
        FPos = 0;
        FBuffer = std::move(bigger);
        FCapacity = count;
    }
    // At least count bytes from the read position on; false at the end of the input.
    bool Fill(size_t count)
    {
        while (FEnd - FPos < count) {
            if (FPos > 0) {
                std::memmove(FBuffer.get(), FBuffer.get() + FPos, FEnd - FPos);
                FEnd -= FPos;
                FPos = 0;
            }
            Reserve(FEnd + Block);
            const size_t n = std::fread(FBuffer.get() + FEnd, 1, Block, FIn);
            if (n == 0) {
                if (std::ferror(FIn))
                    FErrors.NoteSystemError(errno != 0 ? errno : EIO);
                return false;
            }
            FEnd += n;
            if (FOnRead)
                FOnRead(static_cast<int>(n));
        }
        return true;
    }
    FILE *FIn;
    const std::function<void(int)> &FOnRead;
    OggCutErrors &FErrors;
    std::unique_ptr<unsigned char[]> FBuffer;
    size_t FCapacity = 0;
    size_t FPos = 0;
    size_t FEnd = 0;
};

} // namespace

TOggCutOut oggcut_cut_out(TOggCutOutState &s)
{
    OggCutInput &in = s.Input;
    in.Errors.Clear();
    in.PrevBlock = 0;
    s.Samples = 0;
    if (s.First <= 0 || s.Last <= s.First || in.ReadHeaders(in.Info.get(), in.Headers) != 0)
        return TOggCutOut::Unsuited;
    // The audio pages: from what the header reading read ahead on.
    PageReader reader(in.In, in.OnRead, in.Errors);
    ogg_sync_state *sync = in.Sync.get();
    reader.Take(sync->data + sync->returned, static_cast<size_t>(sync->fill - sync->returned));
    const int serial = in.Stream.get()->serialno;
    Output out(serial);
    SubmitHeaders(in.Headers, out.Stream.get());
    auto write = [&](bool force) {
        if (WriteOggPages(out.Stream.get(), s.Out, force) == 0)
            return true;
        in.Errors.AppendFailedCall("Error writing output file");
        return false;
    };
    if (!write(true))
        return TOggCutOut::Failed;

    enum { Head, Gap, Tail } phase = Head;
    OggPacketCopy before;        // in the gap: the last packet passed over
    int64_t inputRunning = 0;    // input granule position at the end of the last page read
    int64_t startOffset = 0;     // granule position where the decoded audio starts (trim at the start)
    bool firstAudioPage = true;
    bool ended = false;
    bool lost = false;
    ogg_page page;
    std::vector<ogg_packet> packets;
    std::vector<int64_t> samples;
    std::vector<Planned> planned;
    // While the output stream holds nothing and its pages can match the input's one for one, a
    // page of either part goes out as it came in, with only its number and granule position set
    // anew: no packet is copied again. pageNo is then the number of the output's next page.
    bool aligned = true;
    long pageNo = out.Stream.get()->pageno;
    while (!ended) {
        // No end of stream (a recording cut short), or bytes that are no page: page is not set.
        const int r = reader.Next(page);
        if (r <= 0)
            return TOggCutOut::Unsuited;
        if (in.Walk && !(OggPageChecksumRight(page) && in.Walk->Take(page))) {
            in.Damaged = true;
            in.Errors.Append("Page error. Corrupt input.");
            return TOggCutOut::Failed;
        }
        const int64_t g = ogg_page_granulepos(&page);
        if (ogg_page_serialno(&page) != serial || OggCutInput::BadGranule(g)
            || ogg_stream_pagein(in.Stream.get(), &page) != 0)
            return TOggCutOut::Unsuited;
        ended = ogg_page_eos(&page) != 0;
        in.TakePackets(packets, samples, "Bitstream error", lost);
        if (lost)
            return TOggCutOut::Unsuited;
        if (s.OnPage)
            s.OnPage();
        if (packets.empty()) {
            if (ended)
                return TOggCutOut::Unsuited;
            continue;
        }
        if (g < 0)
            return TOggCutOut::Unsuited;
        int64_t pageSamples = 0;
        for (int64_t n : samples)
            pageSamples += n;
        // Where each packet ends in the input: counted back from the page's granule, except on the
        // last page, whose granule leaves out the padding after the end.
        int64_t position = ended ? inputRunning : g - pageSamples;
        if (firstAudioPage) {
            startOffset = g - pageSamples;
            out.Running = startOffset;
        }
        planned.clear();
        int64_t plannedSamples = 0;
        const auto startPhase = phase;
        auto plan = [&](ogg_packet &p) {
            const int64_t n = OutputSamples(in, out, p);
            planned.push_back({p, n});
            plannedSamples += n;
        };
        for (size_t i = 0; i < packets.size(); ++i) {
            position += samples[i];
            if (ended)
                position = std::min(position, g);
            switch (phase) {
            case Head:
                // The packet that holds the first sample taken out ends the first part.
                if (position > s.First) {
                    if (position > s.Last)
                        return TOggCutOut::Unsuited;
                    phase = Gap;
                }
                plan(packets[i]);
                break;
            case Gap:
                if (position > s.Last) {
                    // The packet before the one holding the first sample kept leads it in.
                    if (before.Empty())
                        return TOggCutOut::Unsuited;
                    ogg_packet lead = before.View();
                    plan(lead);
                    plan(packets[i]);
                    phase = Tail;
                } else {
                    before.Assign(packets[i]);
                }
                break;
            case Tail:
                plan(packets[i]);
                break;
            }
        }
        if (ended && phase != Tail)
            return TOggCutOut::Unsuited;
        // The last page trims the output's end by as much as it trimmed the input's.
        int64_t trim = 0;
        if (ended)
            trim = std::clamp<int64_t>(inputRunning + pageSamples - g, 0, plannedSamples);
        const int segments = page.header[26];
        const bool whole = segments > 0 && page.header[27 + segments - 1] < 255;
        const bool consistent = plannedSamples == pageSamples
                                && (ended ? trim == inputRunning + pageSamples - g
                                          : firstAudioPage || inputRunning + pageSamples == g);
        if (aligned && whole && consistent && startPhase == phase && phase != Gap && !ogg_page_continued(&page)) {
            const int64_t granule = out.Running + plannedSamples - trim;
            if (granule != g || pageNo != ogg_page_pageno(&page))
                Renumber(page, granule, pageNo);
            ++pageNo;
            out.Running = granule;
            out.PacketNo += static_cast<int64_t>(planned.size());
            firstAudioPage = false;
            inputRunning = g;
            if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), s.Out)
                    != static_cast<size_t>(page.header_len)
                || std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), s.Out)
                       != static_cast<size_t>(page.body_len)) {
                in.Errors.AppendFailedCall("Error writing output file");
                return TOggCutOut::Failed;
            }
            continue;
        }
        if (aligned)
            out.Stream.get()->pageno = pageNo;
        const int64_t limit = ended ? out.Running + plannedSamples - trim : INT64_MAX;
        inputRunning = g;
        for (size_t i = 0; i < planned.size(); ++i) {
            ogg_packet &p = planned[i].Packet;
            out.Running = std::max(out.Running, std::min(out.Running + planned[i].Samples, limit));
            p.granulepos = out.Running;
            p.packetno = out.PacketNo++;
            p.b_o_s = 0;
            p.e_o_s = ended && i + 1 == planned.size() ? 1 : 0;
            ogg_stream_packetin(out.Stream.get(), &p);
        }
        // A decoder trims a stream's start by the granule of its first audio page against that
        // page's samples: the output's first audio page ends where the input's did. A page that
        // ends with a whole packet is written out whole, so that the next may go as it came.
        if (!write(firstAudioPage || ended || whole))
            return TOggCutOut::Failed;
        aligned = whole;
        pageNo = out.Stream.get()->pageno;
        firstAudioPage = false;
    }
    // Anything after the end: a chained stream, or bytes a split leaves alone.
    if (reader.Next(page) != 0)
        return TOggCutOut::Unsuited;
    s.Samples = out.Running - std::max<int64_t>(startOffset, 0);
    return TOggCutOut::Done;
}
