#include "conversion/OggCutter.h"

#include <cerrno>

#include <algorithm>
#include <utility>
#include <vector>

std::unique_ptr<TOggJoinState> oggcut_new_join()
{
    return std::make_unique<TOggJoinState>();
}

void oggcut_register_join(TOggJoinState &state, std::function<void(int)> reporter)
{
    state.Input.OnRead = std::move(reporter);
}

void oggcut_set_join_files(TOggJoinState &state, FILE *first, FILE *second, FILE *output, bool last)
{
    if (output == second)
        std::swap(first, second);
    state.First = first;
    state.Second = second;
    state.Output = output;
    state.Last = last;
}

const std::string &oggcut_error_text(const TOggJoinState &state)
{
    return state.Input.Errors.Text();
}

namespace {

// Writes the held packet and holds the next one. Without a next packet every page is flushed, and
// the held packet ends the stream when eos is set; a part that is not the last thus ends on a page
// boundary, so the output's length tells where each part ends.
int Pass(TOggJoinState &s, OggStream &out, const ogg_packet *next, bool eos = true)
{
    if (!s.Pending.Empty()) {
        ogg_packet p = s.Pending.View();
        p.e_o_s = !next && eos ? 1 : 0;
        ogg_stream_packetin(out.get(), &p);
        if (WriteOggPages(out.get(), s.Output, next == nullptr) != 0) {
            if (std::ferror(s.Output))
                s.Input.Errors.NoteSystemError(errno);
            return -1;
        }
    }
    if (next)
        s.Pending.Assign(*next);
    else
        s.Pending = OggPacketCopy();
    return 0;
}

// One audio packet of the output, numbered on from the headers.
int Emit(TOggJoinState &s, OggStream &out, ogg_packet &packet, int64_t granule)
{
    packet.granulepos = granule;
    packet.b_o_s = packet.e_o_s = 0;
    packet.packetno = s.PacketCounter++;
    return Pass(s, out, &packet);
}

// The whole first file. Its page granules are kept (so a trim at its start still works), and
// every packet carries the running granule, also those in the middle of a page.
int CopyFirst(TOggJoinState &s, OggStream &out)
{
    OggCutInput &in = s.Input;
    s.PacketCounter = 3;
    int64_t running = 0;
    int64_t written = 0;
    bool lost = false;
    bool firstPageDone = false;
    ogg_page page;
    std::vector<ogg_packet> packets;
    std::vector<int64_t> samples;
    for (;;) {
        if (in.NextStreamPage(page, lost) == 0) {
            in.Errors.Append("Setting eos: update sync returned 0");
            break;
        }
        const int64_t g = ogg_page_granulepos(&page);
        const bool eos = ogg_page_eos(&page) != 0;
        in.TakePackets(packets, samples, "Bitstream error, continuing", lost);
        for (size_t i = 0; i < packets.size(); ++i) {
            running += samples[i];
            written = std::max(written, !eos && g >= 0 ? std::min(running, g) : running);
            if (Emit(s, out, packets[i], written) != 0)
                return -1;
        }
        if (eos)
            break;
        // A decoder trims a stream's start only by the granule of its first audio page, against
        // the samples of that page's packets: the output's first audio page ends where the
        // file's did (the second piece of a cut starts with such a trim).
        if (!packets.empty() && !firstPageDone) {
            firstPageDone = true;
            if (Pass(s, out, nullptr, false) != 0)
                return -1;
        }
        if (g >= 0)
            running = std::max(g, written);
    }
    s.GranuleOffset = std::max(running, written);
    return 0;
}

bool SameSetup(OggCutInput &in, VorbisInfo &info, OggPacketCopy (&headers)[3])
{
    const vorbis_info *a = in.Info.get();
    const vorbis_info *b = info.get();
    return a->channels == b->channels && a->rate == b->rate
           && vorbis_info_blocksize(in.Info.get(), 0) == vorbis_info_blocksize(info.get(), 0)
           && vorbis_info_blocksize(in.Info.get(), 1) == vorbis_info_blocksize(info.get(), 1)
           && in.Headers[2].Data == headers[2].Data;
}

// A further file. Its packets continue the output's granules by the samples a decoder produces for
// them; only the end of the last file is trimmed by its own last page.
int AppendFile(TOggJoinState &s, OggStream &out)
{
    OggCutInput &in = s.Input;
    in.In = s.Second;
    in.Restart();
    VorbisInfo info;
    OggPacketCopy headers[3];
    if (in.ReadHeaders(info.get(), headers) != 0)
        return -1;
    if (!SameSetup(in, info, headers)) {
        in.Errors.Append("Stream set-up differs from the first file.");
        return -1;
    }
    int64_t running = s.GranuleOffset;
    int64_t previousGranule = -1;   // of the file's last audio page read; -1 before the first
    bool firstPacket = true;
    bool lost = false;
    ogg_page page;
    std::vector<ogg_packet> packets;
    std::vector<int64_t> samples;
    while (in.NextStreamPage(page, lost) == 1) {
        const int64_t g = ogg_page_granulepos(&page);
        const bool eos = ogg_page_eos(&page) != 0;
        in.TakePackets(packets, samples, "Bitstream error", lost);
        int64_t pageSamples = 0, localSamples = 0;
        for (int64_t n : samples) {
            pageSamples += n;
            // On its own, a stream's first audio packet gives no samples; here it overlaps the
            // end of the previous file.
            localSamples += firstPacket ? 0 : n;
            firstPacket = false;
        }
        int64_t limit = INT64_MAX;
        if (eos && s.Last && g >= 0) {
            // The last page drops what the file's own decoder would drop at its end.
            const int64_t decodedEnd = std::max<int64_t>(previousGranule, 0) + localSamples;
            limit = running + pageSamples - std::clamp<int64_t>(decodedEnd - g, 0, pageSamples);
        }
        for (size_t i = 0; i < packets.size(); ++i) {
            running = std::max(running, std::min(running + samples[i], limit));
            if (Emit(s, out, packets[i], running) != 0)
                return -1;
        }
        if (g >= 0 && !packets.empty())
            previousGranule = g;
        if (eos)
            break;
    }
    s.GranuleOffset = running;
    return 0;
}

} // namespace

int oggcut_join_step(TOggJoinState &s, OggStream &out)
{
    OggCutInput &in = s.Input;
    in.Errors.Clear();
    if (s.First != s.Output) {
        in.In = s.First;
        in.Restart();
        in.PrevBlock = 0;
        s.Pending = OggPacketCopy();
        if (in.ReadHeaders(in.Info.get(), in.Headers) != 0) {
            in.Errors.Append("Error reading headers");
            return -1;
        }
        s.OutputSerial = in.Stream.get()->serialno;
        out.Init(s.OutputSerial);
        SubmitHeaders(in.Headers, out.get());
        if (WriteOggPages(out.get(), s.Output, true) != 0 || CopyFirst(s, out) != 0) {
            if (std::ferror(s.Output))
                in.Errors.NoteSystemError(errno);
            in.Errors.Append("Error reading first input file");
            return -1;
        }
    }
    if (AppendFile(s, out) != 0) {
        in.Errors.Append("Error reading second input file");
        return -1;
    }
    if (s.Last) {
        if (Pass(s, out, nullptr) != 0) {
            in.Errors.Append("Error reading second input file");
            return -1;
        }
        out.Clear();
    } else if (s.Pending.Empty() ? WriteOggPages(out.get(), s.Output, true) != 0 : Pass(s, out, nullptr, false) != 0) {
        if (std::ferror(s.Output))
            in.Errors.NoteSystemError(errno);
        in.Errors.Append("Error reading second input file");
        return -1;
    }
    return 0;
}
