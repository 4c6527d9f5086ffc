// The export job of the audio converter: a section, one job of an export of every section, or the
// whole cassette gathered with separators between its sections, to WAV, MP3 or a self-playing
// executable.
#include "conversion/MVAConv.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/ConverterKinds.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int64_t GatherPiece = 0x100000;

TACMWaveFormat PcmOf(int rate, int channels, int bits)
{
    return TACMWaveFormat::Pcm(static_cast<uint32_t>(rate), static_cast<uint16_t>(channels), static_cast<uint16_t>(bits));
}

void CopyRange(TStream &from, TStream &to, int64_t start, int64_t end, std::vector<uint8_t> &buffer)
{
    from.SetPosition(start);
    for (int64_t at = start; at < end;) {
        const int64_t n = std::min<int64_t>(end - at, static_cast<int64_t>(buffer.size()));
        from.ReadBuffer(buffer.data(), n);
        to.WriteBuffer(buffer.data(), n);
        at += n;
    }
}

} // namespace

bool TMVAConv::GatherCassette()
{
    std::unique_ptr<TFileStream> source, work;
    try {
        source = std::make_unique<TFileStream>(FInFile, fmOpenRead | fmShareDenyNone);
    } catch (const EStreamError &) {
        return Fail({10, FInFile, "191", "[DoExport]: Cannot Open File: " + FInFile});
    }
    const std::string workFile = FTempPath + "~mact0001." + LowerCase(FInKind);
    try {
        work = std::make_unique<TFileStream>(workFile, fmCreate);
    } catch (const EStreamError &) {
        return Fail({10, workFile, "192", "[DoExport]: Cannot Open File: " + workFile});
    }
    const std::optional<TCassetteDirectory> directory = TCassetteDirectory::Read(*source);
    if (!directory)
        return Fail({19, FInFile, "193", "[DoExport]: File Corruped: " + FInFile});

    MakeSeparator();
    std::unique_ptr<TFileStream> separator;
    const std::string separatorFile = FTempPath + "~macsep.msf";
    if (FileExists(separatorFile)) {
        try {
            separator = std::make_unique<TFileStream>(separatorFile, fmOpenRead);
        } catch (const EStreamError &) {
            separator.reset();
        }
    }
    // Entries that end before they start or run past the audio are not sections one can copy.
    std::vector<const TCassetteEntry *> sections;
    for (const TCassetteEntry &entry : directory->Entries)
        if (entry.Valid() && entry.Start <= entry.End && entry.End <= directory->MarkerPos)
            sections.push_back(&entry);
    const int64_t separatorBytes = separator ? std::max<int64_t>(0, separator->GetSize() - 4) : 0;
    // Pieces of up to a megabyte, but no larger than the longest stretch copied: a short lecture
    // needs no megabyte filled and freed.
    int64_t longest = separatorBytes;
    for (const TCassetteEntry *entry : sections)
        longest = std::max<int64_t>(longest, entry->End - entry->Start);
    std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<int64_t>(longest, 1, GatherPiece)));
    try {
        for (size_t i = 0; i < sections.size(); ++i) {
            CopyRange(*source, *work, sections[i]->Start, sections[i]->End, buffer);
            if (separator && i + 1 < sections.size())
                CopyRange(*separator, *work, 0, separatorBytes, buffer);
        }
    } catch (const EStreamError &) {
        return Fail({11, workFile, "192", "[DoExport]: Cannot Create File: " + workFile});
    }
    FInFile = workFile;
    FConvertor.FormatIn() = PcmOf(static_cast<int>(directory->SampleRate), directory->Channels, directory->Bits);
    return true;
}

// Converts the source to 16-bit PCM at the target's rate and channels in a work WAV file, which
// becomes the source of the MP3 pass.
bool TMVAConv::PrepareMp3Export(bool keepOutFormat)
{
    FOrigOutKind = "MP3";
    const std::string outKind = FOutKind, outFile = FOutFile, outVariant = FOutVariant;
    const TACMWaveFormat keptOut = FConvertor.FormatOut();
    FOutVariant = "WAV";
    FOutFile = FTempPath + "~mact0003.wav";
    FOutKind = "WAV";
    FConvertor.FormatOut() = PcmOf(ChangeToFreq, ChangeToChannels(), 16);
    FTitleColor = 0xFF0000;
    FTitleIndex = 1;
    FModifyReadBuffer = true;
    const bool converted = ACMConvert();
    FTitleColor = 0x0080FF;
    FTitleIndex = 13;
    FOutKind = outKind;
    FOutFile = outFile;
    FOutVariant = outVariant;
    if (!converted)
        return false;
    FConvertor.FormatIn() = FConvertor.FormatOut();
    if (keepOutFormat)
        FConvertor.FormatOut() = keptOut;
    FConvertor.FormatOut().wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    FInFile = FTempPath + "~mact0003.wav";
    FInKind = "WAV";
    return true;
}

bool TMVAConv::DoExport(const std::string &artist, const std::string &title, int track)
{
    InitialLog();
    FTagArtist = artist;
    FTagTitle = title;
    FTagTrack = track;
    FTitleFromTag = false;
    FModifyReadBuffer = false;
    FOldDirectory.reset();
    FInScope = ChangeFromType;
    FInKind = ConverterKinds::Cassette(ChangeFrom);
    bool written = false;
    const auto finish = [&] {
        FModifyReadBuffer = false;
        FTitleIndex = 13;
        FTitleColor = 0x0080FF;
        FTitleSubst.clear();
        Done(1, 1);
        return written;
    };
    if (FInKind.empty()) {
        FInFile.clear();
        return finish();
    }
    if (!FileExists(ChangeFrom)) {
        Report({18, ChangeFrom, "190", "[DoExport]: File must exists: " + ChangeFrom});
        return finish();
    }
    FInFile = ChangeFrom;
    if (FInKind == "MAC" || FInScope == "MSG" || FInScope == "ALL")
        FConvertor.FormatIn() = PcmOf(ChangeFromFreq, ChangeFromChannels(), ChangeFromBits());
    else if (FInScope == "CST" && !GatherCassette())
        return finish();

    FOutVariant = ChangeToType;
    FOutKind = ConverterKinds::ExportTarget(ChangeTo);
    const bool exeWav = FOutVariant == "EXEWAV" || FOutVariant == "EXEWAVMAIL";
    const bool exeMp3 = FOutVariant == "EXEMP3" || FOutVariant == "EXEMP3MAIL";
    // An executable needs to know which audio it carries.
    if (FOutKind == "EXE" && !exeWav && !exeMp3)
        FOutKind.clear();
    if (FOutKind.empty()) {
        FOutFile.clear();
        return finish();
    }
    FOutFile = ChangeTo;
    FRangeStart = ChangeToMessageStart;
    FRangeEnd = ChangeToMessageEnd;
    bool prepared = false;
    if (FOutKind == "WAV" || exeWav) {
        FConvertor.FormatOut() = PcmOf(ChangeToFreq, ChangeToChannels(), ChangeToBits());
    } else {
        // The encoder takes 16-bit PCM at the target's rate and channels; any other source is
        // converted to that first.
        const int keptBits = ChangeToBits();
        FToBits = 16;
        FOrigOutKind.clear();
        const TACMWaveFormat &in = FConvertor.FormatIn();
        if (static_cast<int>(in.nSamplesPerSec) != ChangeToFreq || in.wBitsPerSample != 16 ||
            in.nChannels != ChangeToChannels() || !in.IsPcm()) {
            if (!PrepareMp3Export(true))
                return finish();
            prepared = true;
        }
        if (FOutKind == "MP3")
            FToBits = keptBits;
        else
            FConvertor.FormatOut().wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    }
    if (FInScope == "ALL") {
        FTitleIndex = 18;
        FTitleSubst = ExtractFileName(FOutFile);
    }
    // A preparatory pass has already shown the source to OnModifyReadBuffer.
    FModifyReadBuffer = !prepared;
    written = ACMConvert();
    return finish();
}
