/*
 * Answers format questions and opens streams by asking the installed drivers in list order. The
 * first driver that succeeds wins, so the order of FDrivers decides which one serves a conversion
 * that several offer. EnumFormats alone gathers from every driver.
 */
#include "conversion/codec/CodecManager.h"

#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecDriver.h"
#include "conversion/codec/CodecStream.h"
#include "conversion/codec/LameDriver.h"
#include "conversion/codec/Mpg123Driver.h"
#include "conversion/codec/PcmDriver.h"
#include "conversion/codec/SndfileDriver.h"

#include <algorithm>

CodecManager &CodecManager::Instance()
{
    static CodecManager manager;
    return manager;
}

CodecManager::CodecManager()
    : FDrivers{std::make_shared<PcmDriver>(), std::make_shared<LameDriver>(), std::make_shared<Mpg123Driver>(),
               std::make_shared<SndfileDriver>()}
{
}

CodecManager::CodecManager(std::vector<std::shared_ptr<CodecDriver>> drivers) : FDrivers(std::move(drivers)) {}

// Each driver asked overwrites name, so it ends up empty when none of them knows the tag.
unsigned CodecManager::FormatTagDetails(uint16_t tag, std::string &name) const
{
    for (const auto &d : FDrivers) {
        name = d->FormatTagName(tag);
        if (!name.empty())
            return AcmResult::Ok;
    }
    return AcmResult::NotPossible;
}

unsigned CodecManager::FormatSuggest(const TACMWaveFormat &in, TACMWaveFormat &out, bool tagFixed,
                                     const CodecDriver *driver) const
{
    for (const auto &d : FDrivers) {
        if (driver && d.get() != driver)
            continue;
        // Every driver gets a fresh copy of the caller's out, whose tag matters when tagFixed is
        // set; a failed attempt cannot leave traces in it.
        TACMWaveFormat candidate = out;
        if (d->Suggest(in, candidate, tagFixed)) {
            out = candidate;
            return AcmResult::Ok;
        }
    }
    return AcmResult::NotPossible;
}

std::vector<TACMWaveFormat> CodecManager::EnumFormats(uint16_t tag, unsigned channels, unsigned rate) const
{
    std::vector<TACMWaveFormat> all;
    for (const auto &d : FDrivers)
        for (const auto &f : d->EnumFormats(tag, channels, rate))
            if (std::find(all.begin(), all.end(), f) == all.end())
                all.push_back(f);
    return all;
}

unsigned CodecManager::StreamOpen(const TACMWaveFormat &in, const TACMWaveFormat &out,
                                  std::unique_ptr<CodecStream> &stream, const CodecDriver *driver) const
{
    // Any stream the caller still held is destroyed first, even if no new one opens.
    stream.reset();
    for (const auto &d : FDrivers) {
        // A driver named by the caller is not asked CanConvert but goes straight to Open, so its
        // own failure code can be returned.
        if ((driver && d.get() != driver) || (!driver && !d->CanConvert(in, out)))
            continue;
        unsigned result = AcmResult::NotPossible;
        stream = d->Open(in, out, result);
        if (stream)
            return AcmResult::Ok;
        // A result of 0 without a stream becomes NotPossible, so Ok never comes with a null
        // stream. With no driver named, a failed open just moves on to the next.
        if (driver)
            return result ? result : AcmResult::NotPossible;
    }
    return AcmResult::NotPossible;
}
