#pragma once
// Cuts an Ogg Vorbis file into two at a sample position and joins Ogg Vorbis files end to end,
// without decoding: whole packets move from input pages to output pages and only their granule
// positions, page framing and end marks change. libvorbis is used for the three header packets and
// for the block size of each audio packet. Files are C-runtime handles opened in binary mode by the
// caller, who also closes them; input is read in blocks of 4096 bytes unless the state asks for more.
//
// Each state keeps its own error text and progress reporter. Every message is followed by a line
// feed; a message repeated in a row is written once with a count, and the text is capped so that a
// badly damaged input cannot make it grow without bound.
#include "conversion/MvOggVorbisPages.h"
#include "conversion/OggVorbisHandles.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The messages a cut or a join appends, each followed by a line feed.
class OggCutErrors {
public:
    static constexpr size_t Cap = 4096;
    void Clear();
    void Append(const char *message);
    // Appends message for a read or write of a file that failed, keeping errno (the failed call's)
    // as the system's reason.
    void AppendFailedCall(const char *message);
    // Keeps error (not 0) as the system's reason of the failure, unless one was kept before.
    void NoteSystemError(int error);
    const std::string &Text() const { return FText; }
    // The errno of the first read or write that failed, 0 when none did.
    int SystemError() const { return FSystemError; }

private:
    std::string FText;
    int FSystemError = 0;
    std::string FLast;
    int FRepeats = 0;
    size_t FLineStart = 0;
    bool FFull = false;
};

// Reading and bookkeeping shared by a cut and a join: the input sync and stream, the first file's
// stream set-up, and the block size of the previous packet.
struct OggCutInput {
    FILE *In = nullptr;
    OggSync Sync;
    OggStream Stream;
    VorbisInfo Info;
    OggPacketCopy Headers[3];
    long PrevBlock = 0;
    std::function<void(int)> OnRead;   // the byte count of each read
    long Block = 4096;                 // the bytes asked for by each read
    OggCutErrors Errors;
    // Where set, the pages read are checked as they come (see MvOggVorbisPages.h); a page that
    // breaks the rules, or bytes that are no page between two pages, set Damaged.
    OggPageWalk *Walk = nullptr;
    bool Damaged = false;

    // The block size of an audio packet by its first byte, which holds the packet type bit and
    // the mode number (at most six bits); learnt from Info once its headers are read, so that a
    // packet's size is looked up instead of parsed.
    std::array<long, 256> BlockSizes {};
    bool BlockSizesKnown = false;

    // A page granule no stream of this program reaches: the page is treated as damaged.
    static bool BadGranule(int64_t g) { return g < -1 || g > (int64_t(1) << 60); }
    // Reads up to Block more bytes into the sync state; 0 at the end of the input or on a read error.
    long ReadMore();
    // The block size of an audio packet of Info's stream, or a negative libvorbis error.
    long BlockSize(const ogg_packet &packet);
    // Samples a decoder produces for this audio packet; the first audio packet produces none.
    int64_t PacketSamples(ogg_packet &packet);
    // Reads the three header packets of In into headers and parses them into info.
    // 0 or -1 with the messages appended.
    int ReadHeaders(vorbis_info *info, OggPacketCopy *headers);
    // Starts reading a further file: empties the sync state and forgets the input stream.
    void Restart();
    // The next page of the input, reading on as needed: 1, 0 at the end, -1 for skipped bytes.
    int NextPage(ogg_page &page);
    // The next page of the input stream, put into Stream: 1, or 0 at the end of the input. Bytes
    // that are no page, pages of another stream and pages with an impossible granule are noted as
    // "Page error. Corrupt input.", skipped, and set lost.
    int NextStreamPage(ogg_page &page, bool &lost);
    // Takes the packets of the pages put in, with the samples each gives; a damaged one is noted
    // with message and skipped, and sets lost. The packets stay valid until the next page goes in.
    void TakePackets(std::vector<ogg_packet> &packets, std::vector<int64_t> &samples, const char *message,
                     bool &lost);
};

// Writes the pages the stream yields (all pending with force), counting them in pages when given;
// -1 on a short write.
int WriteOggPages(ogg_stream_state *stream, FILE *out, bool force, int *pages = nullptr);
// Puts the three header packets into a new output stream at granule 0, the first marked as the
// beginning of the stream.
void SubmitHeaders(OggPacketCopy (&headers)[3], ogg_stream_state *stream);

struct TOggCutState {
    OggCutInput Input;
    int SecondsFlag = 0;
    int64_t CutPoint = 0;
    int64_t InitialGranule = 0;   // samples of the cut packet that lie after the cut
    int Serial = 0;
    OggPacketCopy History[3];     // [0] before the last, [1] last written to the first part, [2] cut packet
    FILE *Out1 = nullptr;
    FILE *Out2 = nullptr;
    int64_t CutPageGranule = 0;
    bool CutPageEos = false;
    bool SecondStarted = false;   // the first audio page of the second part is out
    std::vector<std::pair<OggPacketCopy, int64_t>> Leftover;   // cut page packets after the cut, with their samples
    std::function<void()> OnPagesWritten;
};

struct TOggJoinState {
    OggCutInput Input;
    int64_t GranuleOffset = 0;     // the granule position reached in the output so far
    int64_t PacketCounter = 0;
    int OutputSerial = 0;
    bool Last = false;
    FILE *First = nullptr;
    FILE *Second = nullptr;
    FILE *Output = nullptr;
    bool FirstCopied = false;
    OggPacketCopy Pending;         // the last packet read, written once the next one is known
};

std::unique_ptr<TOggCutState> oggcut_new_split();
// The reporter is called after each batch of pages written.
void oggcut_register_split(TOggCutState &state, std::function<void()> reporter);
// Either output may be null: that part is not written (without a second part the input is read
// only up to the page holding the cut).
void oggcut_set_files(TOggCutState &state, FILE *in, FILE *out1, FILE *out2);
void oggcut_set_cutpoint(TOggCutState &state, int64_t cutpoint, int seconds);
// 0, or -1 with the reasons in the error text.
int oggcut_split(TOggCutState &state);

std::unique_ptr<TOggJoinState> oggcut_new_join();
// The reporter is called with the byte count of each input read.
void oggcut_register_join(TOggJoinState &state, std::function<void(int)> reporter);
// When output and second are the same handle the two inputs are swapped.
void oggcut_set_join_files(TOggJoinState &state, FILE *first, FILE *second, FILE *output, bool last);
// Appends one file to the output (and the first file too on the first step of a run). The output
// stream state is the caller's and is kept across the steps of one run. 0, or -1.
int oggcut_join_step(TOggJoinState &state, OggStream &output);

const std::string &oggcut_error_text(const TOggCutState &state);
const std::string &oggcut_error_text(const TOggJoinState &state);
