#pragma once
// Positions and durations of the open document, and the seam to the Ogg Vorbis component.
#include <cstdint>
#include <string>

inline constexpr int32_t PLAY_BLOCK_SIZE = 0x40000;

namespace DocumentMath {
// Bytes of one second of PCM: rate * channels * bits / 8 (32-bit, truncating).
int32_t OneSecondBytes(int32_t sampleRate, int32_t channels, int32_t bits);
// Whole seconds of a byte span; 0 when a second has no bytes.
int64_t PcmSeconds(int64_t bytes, int32_t oneSecondBytes);
// Seconds of raw Ogg bytes at the given raw bytes per second; 0 when that is not above 0.
double VorbisRawBytesToSeconds(int64_t raw, double oneSecondRawBytes);
// Raw Ogg bytes for played PCM bytes.
int64_t PcmBytesToVorbisRawBytes(int64_t bytes, int32_t oneSecondBytes, double oneSecondRawBytes);
// Settings value RecQuality for a rate: "0".."7" for the standard rates, empty for others.
std::string RecQualityOf(int32_t sampleRate);
} // namespace DocumentMath

// What the document needs of the Ogg Vorbis component to measure a section file. The default
// implementation reads the file with the component; tests may install another one. A section
// that cannot be measured has no length (durations 0) rather than a guessed one.
class IOggSectionProbe {
public:
    virtual ~IOggSectionProbe() = default;
    virtual bool Available() const = 0;
    // Bytes and seconds of an Ogg Vorbis file; false when it cannot be read, errno then holding
    // the reason of a read the system refused (0 for a file that holds no Ogg Vorbis audio).
    virtual bool Totals(const std::string &file, int64_t &rawBytes, double &seconds) = 0;
};

namespace OggSectionProbe {
// The probe in use (never null); Install(nullptr) restores the default one.
IOggSectionProbe &Current();
void Install(IOggSectionProbe *probe);
} // namespace OggSectionProbe
