#pragma once
// A codec driver: a named provider of conversions between wave formats. The codec manager keeps
// the installed drivers in order and asks them one after another.
#include "conversion/codec/AcmWaveFormat.h"

#include <memory>
#include <string>
#include <vector>

class CodecStream;

class CodecDriver {
public:
    virtual ~CodecDriver() = default;
    virtual std::string Name() const = 0;
    // The driver's name for a format tag it handles, or empty when it does not handle the tag.
    virtual std::string FormatTagName(uint16_t tag) const = 0;
    // Whether a stream from in to out can be opened (the open "query").
    virtual bool CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &out) const = 0;
    // Fills out with the format this driver would convert in to. With tagFixed, out's format tag
    // is kept and the rest chosen; otherwise the driver chooses the tag too. False when it cannot.
    virtual bool Suggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed) const = 0;
    // The formats of the given tag the driver can produce for the given channels and rate (0 for
    // any), in the order a chooser lists them.
    virtual std::vector<TACMWaveFormat> EnumFormats(uint16_t tag, unsigned channels, unsigned rate) const = 0;
    // Opens a stream; nullptr with result set (AcmResult) when it cannot.
    virtual std::unique_ptr<CodecStream> Open(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                              unsigned &result) const = 0;
};
