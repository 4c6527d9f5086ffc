#include "conversion/OggCutter.h"

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

std::unique_ptr<TOggCutState> oggcut_new_split()
{
    return std::make_unique<TOggCutState>();
}

void oggcut_register_split(TOggCutState &state, std::function<void()> reporter)
{
    state.OnPagesWritten = std::move(reporter);
}

void oggcut_set_files(TOggCutState &state, FILE *in, FILE *out1, FILE *out2)
{
    state.Input.In = in;
    state.Out1 = out1;
    state.Out2 = out2;
}

void oggcut_set_cutpoint(TOggCutState &state, int64_t cutpoint, int seconds)
{
    state.CutPoint = std::clamp<int64_t>(cutpoint, 0, int64_t(1) << 60);
    state.SecondsFlag = seconds;
}

const std::string &oggcut_error_text(const TOggCutState &state)
{
    return state.Input.Errors.Text();
}

namespace {

// Writes what the stream has ready; progress is reported when pages went out. A part that is not
// wanted (no file) is never put into its stream, so there is nothing to write.
int Write(TOggCutState &s, OggStream &stream, FILE *out, bool force)
{
    if (!out)
        return 0;
    int pages = 0;
    if (WriteOggPages(stream.get(), out, force, &pages) != 0)
        return -1;
    if (pages > 0 && s.OnPagesWritten)
        s.OnPagesWritten();
    return 0;
}

// One packet of the first part, and the pages it completes.
int PutFirst(TOggCutState &s, OggStream &out, ogg_packet &packet)
{
    if (!s.Out1)
        return 0;
    ogg_stream_packetin(out.get(), &packet);
    return Write(s, out, s.Out1, false);
}

void Remember(TOggCutState &s, const ogg_packet &packet)
{
    if (!s.History[1].Empty())
        s.History[0] = std::move(s.History[1]);
    s.History[1].Assign(packet);
}

// The audio before the cut point goes to stream 1; the page holding the cut stays in the input
// stream with the packets after the cut packet. Granules follow the input's pages, so the first
// part keeps any trim at the start of the input.
int FirstPart(TOggCutState &s, OggStream &out)
{
    OggCutInput &in = s.Input;
    int64_t running = 0;
    bool reached = false;
    bool lost = false;   // a page or packet was lost since the last page written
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
        if (g > s.CutPoint) {
            reached = true;
            break;
        }
        lost = false;
        in.TakePackets(packets, samples, "Bitstream error, continuing", lost);
        for (size_t i = 0; i < packets.size(); ++i) {
            running += samples[i];
            packets[i].granulepos = g >= 0 ? std::min(running, g) : running;
            Remember(s, packets[i]);
            if (PutFirst(s, out, packets[i]) != 0)
                return -1;
        }
        // Without a first part the progress follows the pages read.
        if (!s.Out1 && s.OnPagesWritten)
            s.OnPagesWritten();
        // A decoder trims a stream's start by the granule of its first audio page against that
        // page's samples, so the first part's first audio page ends where the input's did.
        if (!packets.empty() && !firstPageDone) {
            firstPageDone = true;
            if (Write(s, out, s.Out1, true) != 0)
                return -1;
        }
        if (g >= 0)
            running = g;
        if (ogg_page_eos(&page)) {
            in.Errors.Append("Found EOS before cut point.");
            break;
        }
    }
    if (!reached) {
        in.Errors.Append("Cutpoint not within stream. Second file will be empty");
        Write(s, out, s.Out1, true);
        return -1;
    }
    s.CutPageGranule = ogg_page_granulepos(&page);
    s.CutPageEos = ogg_page_eos(&page) != 0;
    in.TakePackets(packets, samples, "Bitstream error, continuing", lost);
    int64_t sum = 0;
    for (int64_t n : samples)
        sum += n;
    // Where the page starts in the decoded audio: its granule less its samples, unless the page
    // is the last one, whose granule leaves out the padding after the end.
    if (!s.CutPageEos || lost)
        running = s.CutPageGranule - sum;
    size_t i = 0;
    for (; i < packets.size(); ++i) {
        running += samples[i];
        if (s.CutPageEos)
            running = std::min(running, s.CutPageGranule);
        if (running <= s.CutPoint) {
            packets[i].granulepos = std::max<int64_t>(running, 0);
            packets[i].e_o_s = 0;
            Remember(s, packets[i]);
            if (PutFirst(s, out, packets[i]) != 0)
                return -1;
            continue;
        }
        s.History[2].Assign(packets[i]);
        packets[i].granulepos = s.CutPoint;
        packets[i].e_o_s = 1;
        if (s.Out1)
            ogg_stream_packetin(out.get(), &packets[i]);
        break;
    }
    if (s.History[2].Empty() && s.CutPageEos) {
        // The cut is at the very end: nothing is left for the second part.
        in.Errors.Append("Cutpoint not within stream. Second file will be empty");
        Write(s, out, s.Out1, true);
        return -1;
    }
    for (size_t k = i + 1; k < packets.size(); ++k) {
        s.Leftover.emplace_back();
        s.Leftover.back().first.Assign(packets[k]);
        s.Leftover.back().second = samples[k];
    }
    if (s.History[1].Empty() || s.History[2].Empty()) {
        if (s.History[0].Empty() || s.History[1].Empty()) {
            in.Errors.Append("Unhandled special case: first file too short?");
            return -1;
        }
        s.History[2] = std::move(s.History[1]);
        s.History[1] = std::move(s.History[0]);
        s.History[0] = OggPacketCopy();
    }
    if (Write(s, out, s.Out1, true) != 0)
        return -1;
    s.InitialGranule = std::max<int64_t>(running - s.CutPoint, 0);
    return 0;
}

// The first audio page of the second part: the two saved packets, so that its granule tells a
// decoder how much of the cut packet to drop.
int WriteFirstAudioPage(TOggCutState &s, OggStream &out)
{
    int pages = 0;
    if (WriteOggPages(out.get(), s.Out2, true, &pages) != 0)
        return -1;
    if (pages > 1)
        s.Input.Errors.Append("ERROR: First two audio packets did not fit into one\n"
                              "       ogg page. File may not decode correctly.");
    if (s.OnPagesWritten)
        s.OnPagesWritten();
    return 0;
}

// Writes the held packet to stream 2 and holds the next one, so that the last packet of the
// output can be marked as the end of the stream.
int Pass(TOggCutState &s, OggStream &out, OggPacketCopy &held, const ogg_packet *next)
{
    if (!held.Empty()) {
        ogg_packet p = held.View();
        p.e_o_s = next ? 0 : 1;
        ogg_stream_packetin(out.get(), &p);
        const int written = s.SecondStarted ? Write(s, out, s.Out2, next == nullptr) : WriteFirstAudioPage(s, out);
        s.SecondStarted = true;
        if (written != 0)
            return -1;
    }
    if (next)
        held.Assign(*next);
    else
        held = OggPacketCopy();
    return 0;
}

int SecondPart(TOggCutState &s, OggStream &out)
{
    OggCutInput &in = s.Input;
    ogg_packet first = s.History[1].View();
    first.granulepos = 0;
    first.b_o_s = first.e_o_s = 0;
    first.packetno = 3;
    ogg_stream_packetin(out.get(), &first);
    OggPacketCopy held = std::move(s.History[2]);
    held.Granule = s.InitialGranule;
    held.PacketNo = 4;
    held.Bos = held.Eos = false;
    int64_t running = s.InitialGranule;
    int64_t packetNo = 5;
    // Packets are placed by the samples they give, never past the page's granule nor back.
    auto place = [&](ogg_packet &p, int64_t n, int64_t limit) {
        running = std::max(running, std::min(running + n, limit));
        p.granulepos = running;
        p.packetno = packetNo++;
        p.b_o_s = p.e_o_s = 0;
        return Pass(s, out, held, &p);
    };
    for (auto &[copy, n] : s.Leftover) {
        ogg_packet p = copy.View();
        if (place(p, n, s.CutPageGranule - s.CutPoint) != 0)
            return -1;
    }
    s.Leftover.clear();
    bool eos = s.CutPageEos;
    bool lost = false;
    ogg_page page;
    std::vector<ogg_packet> packets;
    std::vector<int64_t> samples;
    while (!eos && in.NextStreamPage(page, lost) == 1) {
        const int64_t g = ogg_page_granulepos(&page);
        eos = ogg_page_eos(&page) != 0;
        in.TakePackets(packets, samples, "Bitstream error", lost);
        for (size_t i = 0; i < packets.size(); ++i)
            if (place(packets[i], samples[i], g >= 0 ? g - s.CutPoint : INT64_MAX) != 0)
                return -1;
    }
    return Pass(s, out, held, nullptr);
}

} // namespace

int oggcut_split(TOggCutState &s)
{
    OggCutInput &in = s.Input;
    in.Errors.Clear();
    if (in.ReadHeaders(in.Info.get(), in.Headers) != 0) {
        in.Errors.Append("Error reading headers");
        return -1;
    }
    if (s.SecondsFlag)
        s.CutPoint = std::min<int64_t>(s.CutPoint, int64_t(1) << 40) * in.Info.get()->rate;
    s.Serial = in.Stream.get()->serialno;
    std::minstd_rand random(static_cast<unsigned>(std::time(nullptr)));
    int serial2 = static_cast<int>(random());
    if (serial2 == s.Serial)
        ++serial2;
    OggStream out1(s.Serial);
    OggStream out2(serial2);
    if (s.Out1)
        SubmitHeaders(in.Headers, out1.get());
    if (Write(s, out1, s.Out1, true) != 0) {
        in.Errors.AppendFailedCall("Error writing first output file");
        return -1;
    }
    if (s.Out2)
        SubmitHeaders(in.Headers, out2.get());
    if (Write(s, out2, s.Out2, true) != 0) {
        in.Errors.AppendFailedCall("Error writing second output file");
        return -1;
    }
    if (FirstPart(s, out1) != 0) {
        in.Errors.AppendFailedCall("Error writing first output file");
        return -1;
    }
    // Without a second part the input after the cut page is not read at all.
    if (!s.Out2)
        return 0;
    if (SecondPart(s, out2) != 0) {
        in.Errors.AppendFailedCall("Error writing second output file");
        return -1;
    }
    return 0;
}
