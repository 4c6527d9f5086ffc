// Fuzz entry point of the Ogg Vorbis reader, decoder and cutter. Built only with -DQUORVEL_FUZZ,
// for example with clang++ -std=c++20 -fsanitize=fuzzer,address -DQUORVEL_FUZZ -Isrc on this file
// and the conversion and base sources, with the flags of pkg-config Qt6Core Qt6Gui vorbisfile
// vorbisenc soxr. Every input is measured from its pages, opened and decoded (also after jumps), cut in two, joined with
// itself and has a stretch taken out of its middle, without a crash, a hang or unbounded memory.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggLength.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string folder = FuzzFolder();
    const std::string file = folder + "input.ogg";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                  static_cast<std::streamsize>(size));
    OggLengthFromPages(file);
    TMvOggVorbis ogg;
    ogg.FileName = file;
    ogg.SetBits(size % 2 ? 8 : 16);
    ogg.ConvertPCMOnDecode = size % 3 == 0;
    ogg.SampleRate = 22050;
    ogg.Channels = 1;
    try {
        if (ogg.PrepareDecode(file)) {
            std::vector<uint8_t> buffer(8192);
            for (int round = 0; round < 2; ++round) {
                int64_t total = 0;
                int32_t r;
                while ((r = ogg.Decode(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0 && total < (64 << 20))
                    total += r;
                ogg.JumpInPCMSamples(ogg.TotalInPCMSamples() / 2);
                ogg.JumpInRawBytes(static_cast<int64_t>(size / 3));
            }
            ogg.FinishDecode();
        }
    } catch (const EInvalidFile &) {
    }
    ogg.Split_vcut(folder + "a.ogg", folder + "b.ogg", 1 + static_cast<int64_t>(size) * 7);
    TStringList list;
    list.Add(file);
    list.Add(folder + "b.ogg");
    list.Add(file);
    ogg.Merge(list, folder + "m.ogg");
    // A stretch taken out of the middle in one pass, its ends drawn from the input.
    int64_t samples = 0;
    const auto first = static_cast<int64_t>(size) * 3;
    ogg.FileCutOut(file, folder + "c.ogg", first, first + 1 + static_cast<int64_t>(size > 0 ? data[size / 2] : 0) * 64, samples);
    return 0;
}
#endif
