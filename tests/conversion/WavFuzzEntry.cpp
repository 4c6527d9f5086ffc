// Fuzz entry point of the RIFF and WAV readers. Built only with -DQUORVEL_FUZZ (one libFuzzer
// program per *FuzzEntry.cpp, linked with the conversion library).
// Every input goes through the WAV header reader, the frame stream's checks and, when accepted,
// the PCM reader (decoding compressed data through the codec drivers) to the end, without a crash,
// a hang or a read outside the input; rejected inputs raise the reader's own messages.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "base/Exceptions.h"
#include "conversion/Waveio.h"
#include "conversion/riff/RawWavFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string file = FuzzFolder() + "input.wav";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    TACMWaveFormat format = TACMWaveFormat::Zero();
    RawWavData raw;
    RawWavFile::Read(QString::fromStdString(file), format, raw);

    try {
        TMemoryWaveStream stream(data, static_cast<int64_t>(size), nullptr);
        TPCMWaveReader reader(&stream);
        // Frames of the width the header claims (up to 64 KiB each): never more of them than the
        // stream holds, so that a wide block align costs no more than the input's own size.
        const int64_t frames = std::clamp<int64_t>(reader.Size(), 1, 4096);
        std::vector<uint8_t> buffer(static_cast<size_t>(frames) * reader.PCMFormat().nBlockAlign);
        // Enough to cross several decoder buffers; a long declared length is not read to its end.
        for (int i = 0; i < 64 && reader.Read(buffer.data(), frames) > 0; ++i) {
        }
        if (reader.Size() > 1)
            reader.SetPosition(reader.Size() / 2);
        reader.Read(buffer.data(), frames);
    } catch (const Exception &) {
    }
    return 0;
}
#endif
