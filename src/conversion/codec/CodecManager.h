#pragma once
// The installed codec drivers and the calls the converter makes on them: format-tag details,
// format suggestion, format enumeration for the chooser, and opening streams. The default set is
// the PCM driver (widths, channels, rates), LAME (PCM to MP3), mpg123 (MP3 to PCM) and libsndfile
// (ADPCM, A-law, mu-law and float WAV data to PCM). Tests may install their own set.
#include "conversion/codec/AcmWaveFormat.h"

#include <memory>
#include <string>
#include <vector>

class CodecDriver;
class CodecStream;

class CodecManager {
public:
    // The program's one manager, holding the default drivers.
    static CodecManager &Instance();
    CodecManager();                       // the default drivers
    explicit CodecManager(std::vector<std::shared_ptr<CodecDriver>> drivers);

    const std::vector<std::shared_ptr<CodecDriver>> &Drivers() const { return FDrivers; }
    void SetDrivers(std::vector<std::shared_ptr<CodecDriver>> drivers) { FDrivers = std::move(drivers); }

    // The first driver's name for tag; AcmResult::NotPossible when no driver handles it.
    unsigned FormatTagDetails(uint16_t tag, std::string &name) const;
    // The first suggestion of any driver (or of the one driver given); NotPossible when none.
    unsigned FormatSuggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed,
                           const CodecDriver *driver = nullptr) const;
    // Every driver's formats of tag for channels and rate, without repeats.
    std::vector<TACMWaveFormat> EnumFormats(uint16_t tag, unsigned channels, unsigned rate) const;
    // Opens a stream on the given driver, or on the first driver that converts in to out.
    // NotPossible when none does.
    unsigned StreamOpen(const TACMWaveFormat &in, const TACMWaveFormat &out, std::unique_ptr<CodecStream> &stream,
                        const CodecDriver *driver = nullptr) const;

private:
    std::vector<std::shared_ptr<CodecDriver>> FDrivers;
};
