#include "recorder/DocumentAudio.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"

#include <algorithm>
#include <cerrno>

namespace DocumentMath {

int32_t OneSecondBytes(int32_t sampleRate, int32_t channels, int32_t bits)
{
    return static_cast<int32_t>(static_cast<int64_t>(sampleRate) * channels * bits / 8);
}

int64_t PcmSeconds(int64_t bytes, int32_t oneSecondBytes)
{
    return oneSecondBytes > 0 ? bytes / oneSecondBytes : 0;
}

double VorbisRawBytesToSeconds(int64_t raw, double oneSecondRawBytes)
{
    return oneSecondRawBytes > 0 ? static_cast<double>(raw) / oneSecondRawBytes : 0.0;
}

int64_t PcmBytesToVorbisRawBytes(int64_t bytes, int32_t oneSecondBytes, double oneSecondRawBytes)
{
    if (oneSecondBytes <= 0)
        return 0;
    return static_cast<int64_t>(oneSecondRawBytes * (static_cast<double>(bytes) / oneSecondBytes));
}

std::string RecQualityOf(int32_t sampleRate)
{
    static const int32_t rates[] = {11025, 22050, 32000, 44100, 48000, 88200, 96000, 192000};
    for (int i = 0; i < 8; ++i)
        if (rates[i] == sampleRate)
            return std::to_string(i);
    return std::string();
}

} // namespace DocumentMath

namespace {
// Measures section files with the Ogg Vorbis component.
class VorbisProbe : public IOggSectionProbe {
public:
    bool Available() const override { return true; }
    bool Totals(const std::string &file, int64_t &rawBytes, double &seconds) override
    {
        rawBytes = 0;
        seconds = 0;
        int error = 0;
        {
            TMvOggVorbis reader;
            try {
                if (reader.PrepareDecode(file)) {
                    seconds = static_cast<double>(reader.TotalInSeconds());
                    error = reader.DecodeReadError();
                    reader.FinishDecode();
                }
            } catch (const Exception &e) {
                error = ErrorCodeOf(e);
            }
        }
        // The whole file's bytes, header pages included: positions and section ends count them,
        // so a short section, whose headers weigh much, still shows its true length.
        if (error == 0)
            rawBytes = std::max<int64_t>(0, FileSizeOf(file));
        // A read the system refused is told in errno (set last, past the reader's close); a file
        // that holds no Ogg Vorbis audio leaves it 0.
        errno = error;
        return error == 0 && rawBytes > 0 && seconds > 0;
    }
};
VorbisProbe vorbis;
IOggSectionProbe *installed = nullptr;
} // namespace

namespace OggSectionProbe {
IOggSectionProbe &Current() { return installed ? *installed : vorbis; }
void Install(IOggSectionProbe *probe) { installed = probe; }
} // namespace OggSectionProbe
