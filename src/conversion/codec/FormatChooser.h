#pragma once
// The format chooser: shows the user a list of wave formats and returns the one chosen. The codec
// layer fills the request (the formats the drivers offer, filtered by tag, channels and rate, and
// the format to start on); the program installs a dialog, tests install a scripted chooser.
#include "conversion/codec/AcmWaveFormat.h"

#include <memory>
#include <string>
#include <vector>

struct FormatChooseRequest {
    std::vector<TACMWaveFormat> Formats; // what may be chosen, in list order (never empty)
    TACMWaveFormat Start;                // preselected when it is in the list
    bool Filtered = false;               // the list holds only FilterTag at FilterChannels, FilterRate
    uint16_t FilterTag = 0;
    unsigned FilterChannels = 0;
    unsigned FilterRate = 0;
};

class FormatChooser {
public:
    virtual ~FormatChooser() = default;
    // Returns AcmResult::Ok with chosen set, AcmResult::Canceled, or another AcmResult failure.
    virtual unsigned Choose(const FormatChooseRequest &request, TACMWaveFormat &chosen) = 0;

    // The chooser in use (none until the program or a test installs one); returns the old one.
    static std::shared_ptr<FormatChooser> Install(std::shared_ptr<FormatChooser> chooser);
    static std::shared_ptr<FormatChooser> Current();

    // A line describing a format for a list: "MPEG Layer-3, 64 kBit/s, 22050 Hz, Mono" or
    // "PCM, 22050 Hz, 16 Bit, Stereo".
    static std::string Describe(const TACMWaveFormat &format);
};
