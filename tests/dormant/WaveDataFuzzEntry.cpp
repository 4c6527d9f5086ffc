// Fuzz entry point of the wave-sound component's stored data ("Data": embedded flag, file name,
// sound bytes), of a wave file the component takes in, and of the wave reader that plays those
// bytes, built by scripts/fuzz.sh. Accepted
// data is written back, and what was written must read back and write the same bytes again;
// nothing may crash or allocate more than the input holds.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "base/Exceptions.h"
#include "dormant/LeBytes.h"
#include "dormant/RbWave.h"
#include "dormant/WaveSound.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The wave reader on the input as a whole file.
    WaveSound::ParseWave(bytes);
    // The input as a wave file the component is given by name.
    {
        const std::string file = FuzzFolder() + "input.wav";
        FuzzWrite(file, bytes.toStdString());
        TRbWaveData loaded;
        loaded.Embedded = true;
        loaded.LoadWaveFile(file);
        if (loaded.Bytes() && *loaded.Bytes() != bytes)
            std::abort(); // a wave file is taken whole
    }

    TRbWaveData wave;
    LeReader in(bytes);
    try {
        wave.ReadWaveData(in);
    } catch (const Exception &) {
        if (wave.Size() != 0)
            std::abort(); // refused data leaves no bytes behind
        return 0;
    }
    if (wave.Bytes())
        WaveSound::ParseWave(*wave.Bytes());
    QByteArray out;
    LeWriter writer(out);
    wave.WriteWaveData(writer);
    TRbWaveData back;
    LeReader again(out);
    back.ReadWaveData(again);
    QByteArray twice;
    LeWriter writer2(twice);
    back.WriteWaveData(writer2);
    if (!again.AtEnd() || twice != out || back.FileName != wave.FileName)
        std::abort(); // what was written reads back and writes the same bytes again
    return 0;
}
#endif
