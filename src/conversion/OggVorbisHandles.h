/*
 * Ties the lifetime of libogg and libvorbis structures to C++ objects. The wrappers hand out raw
 * pointers for library calls and cannot be copied, because two copies would free the same library
 * memory. OggPacketCopy is the exception: it owns its bytes in a vector, so it copies freely and
 * outlives the stream its packet came from.
 */
#pragma once
// Owners of the libogg and libvorbis structures: each one is initialised once and cleared by its
// destructor, so no early return or exception leaves library memory behind.
#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstdint>
#include <vector>

class OggSync {
public:
    OggSync() { ogg_sync_init(&FState); }
    ~OggSync() { ogg_sync_clear(&FState); }
    OggSync(const OggSync &) = delete;
    OggSync &operator=(const OggSync &) = delete;
    ogg_sync_state *operator->() { return &FState; }
    ogg_sync_state *get() { return &FState; }

private:
    ogg_sync_state FState {};
};

// A stream that can be opened late and reopened. Until Init it is zeroed and not open, and its
// destructor then leaves the library alone.
class OggStream {
public:
    OggStream() = default;
    explicit OggStream(int serial) { Init(serial); }
    ~OggStream() { Clear(); }
    OggStream(const OggStream &) = delete;
    OggStream &operator=(const OggStream &) = delete;
    void Init(int serial)
    {
        // Frees the buffers of an earlier stream before the state is set up anew.
        Clear();
        ogg_stream_init(&FState, serial);
        FInit = true;
    }
    void Clear()
    {
        // FInit pairs each clear with one Init, so repeated calls do nothing.
        if (FInit)
            ogg_stream_clear(&FState);
        FInit = false;
    }
    bool IsOpen() const { return FInit; }
    ogg_stream_state *get() { return &FState; }

private:
    ogg_stream_state FState {};
    bool FInit = false;
};

// Stream parameters and codec set-up, filled by vorbis_synthesis_headerin from the header packets.
// A VorbisDsp set up from it keeps a pointer to it, so it has to live longer.
class VorbisInfo {
public:
    VorbisInfo() { vorbis_info_init(&FInfo); }
    ~VorbisInfo() { vorbis_info_clear(&FInfo); }
    VorbisInfo(const VorbisInfo &) = delete;
    VorbisInfo &operator=(const VorbisInfo &) = delete;
    vorbis_info *get() { return &FInfo; }
    const vorbis_info *get() const { return &FInfo; }

private:
    vorbis_info FInfo {};
};

class VorbisComment {
public:
    VorbisComment() { vorbis_comment_init(&FComment); }
    ~VorbisComment() { vorbis_comment_clear(&FComment); }
    VorbisComment(const VorbisComment &) = delete;
    VorbisComment &operator=(const VorbisComment &) = delete;
    vorbis_comment *get() { return &FComment; }

private:
    vorbis_comment FComment {};
};

// The dsp state and its block; cleared block first. Init* report the library's result.
class VorbisDsp {
public:
    VorbisDsp() = default;
    ~VorbisDsp()
    {
        // The block refers to the dsp state, so it goes first. Each part is cleared only if its
        // own set-up succeeded.
        if (FBlockInit)
            vorbis_block_clear(&FBlock);
        if (FDspInit)
            vorbis_dsp_clear(&FDsp);
    }
    VorbisDsp(const VorbisDsp &) = delete;
    VorbisDsp &operator=(const VorbisDsp &) = delete;
    // Use one Init call per object, for encoding or for decoding; a second would overwrite state
    // that has not been cleared.
    bool InitAnalysis(vorbis_info *info)
    {
        FDspInit = vorbis_analysis_init(&FDsp, info) == 0;
        return FDspInit && InitBlock();
    }
    bool InitSynthesis(vorbis_info *info)
    {
        FDspInit = vorbis_synthesis_init(&FDsp, info) == 0;
        return FDspInit && InitBlock();
    }
    vorbis_dsp_state *dsp() { return &FDsp; }
    vorbis_block *block() { return &FBlock; }

private:
    // Needs FDsp ready. If it fails, the destructor still clears the dsp state.
    bool InitBlock()
    {
        FBlockInit = vorbis_block_init(&FDsp, &FBlock) == 0;
        return FBlockInit;
    }
    vorbis_dsp_state FDsp {};
    vorbis_block FBlock {};
    bool FDspInit = false;
    bool FBlockInit = false;
};

// An owned copy of one packet, with its flags and granule position.
struct OggPacketCopy {
    std::vector<unsigned char> Data;
    int64_t Granule = 0;
    int64_t PacketNo = 0;
    bool Bos = false;
    bool Eos = false;
    // Doubles as the mark for "no packet held", so a copied packet of zero bytes counts as none.
    bool Empty() const { return Data.empty(); }
    void Assign(const ogg_packet &p)
    {
        // p must not be a View of this same copy, as its bytes would be replaced while being read.
        Data.assign(p.packet, p.packet + p.bytes);
        Granule = p.granulepos;
        PacketNo = p.packetno;
        Bos = p.b_o_s != 0;
        Eos = p.e_o_s != 0;
    }
    // A packet record pointing at this copy's bytes (valid while the copy lives).
    ogg_packet View()
    {
        // Flags and numbers are values, so changing them in the view, as SubmitHeaders does,
        // leaves the copy as it was. A later Assign may move the bytes and end the view.
        ogg_packet p {};
        p.packet = Data.data();
        p.bytes = static_cast<long>(Data.size());
        p.granulepos = Granule;
        p.packetno = PacketNo;
        p.b_o_s = Bos ? 1 : 0;
        p.e_o_s = Eos ? 1 : 0;
        return p;
    }
};
