// The import job of the audio converter: a WAV or MP3 file appended to a cassette as a new
// section (or made into a new cassette).
#include "conversion/MVAConv.h"

#include "base/SysUtils.h"
#include "conversion/ConverterKinds.h"
#include "conversion/Waveio.h"
#include "conversion/riff/RawWavFile.h"

#include <algorithm>
#include <exception>

namespace {

constexpr int64_t DecodeFrames = 4000;

} // namespace

// Decodes a compressed WAV source (ADPCM, A-law, ...) to PCM in a work WAV file.
bool TMVAConv::DecodeCompressedWav()
{
    const std::string workFile = FTempPath + "~mact0003.wav";
    try {
        TFileWaveStream source(QString::fromStdString(FInFile), nullptr);
        TPCMWaveReader reader(&source);
        const TACMWaveFormat pcm = reader.PCMFormat();
        TFileWaveStream work(QString::fromStdString(workFile), &pcm);
        Begin(0, reader.Size(), 5, "", 0xFF0000);
        // The buffer holds DecodeFrames frames of whatever width the PCM has.
        std::vector<uint8_t> buffer(static_cast<size_t>(DecodeFrames * std::max<int>(1, pcm.nBlockAlign)));
        int64_t written = 0;
        for (int64_t n; (n = reader.Read(buffer.data(), DecodeFrames)) > 0;) {
            if (work.Write(buffer.data(), n) != n)
                throw Exception("Error writing to file.");
            written += n;
            if (OnConversionProgress)
                OnConversionProgress(this, written);
        }
        End();
        work.Close();
        FConvertor.FormatIn() = pcm;
    } catch (const std::exception &) {
        DeleteFile(workFile);
        return Fail({20, "", "195", "[DoImport]: File Format not Supported!"});
    }
    FInFile = workFile;
    FInKind = "WAV";
    return true;
}

bool TMVAConv::DoImport()
{
    InitialLog();
    FAudioInfo.ID3v1() = TID3v1Tag();
    FTitleFromTag = false;
    FModifyReadBuffer = false;
    FTagTitle.clear();
    FOldDirectory.reset();
    FOrigInKind.clear();
    FInScope = ChangeFromType;
    FInKind = ConverterKinds::ImportSource(ChangeFrom);
    const auto end = [&](bool written) {
        FTitleColor = 0x0080FF;
        FTitleIndex = 13;
        Done(1, 1);
        return written;
    };
    if (FInKind.empty()) {
        FInFile.clear();
        return end(false);
    }
    if (!FileExists(ChangeFrom)) {
        Report({18, ChangeFrom, "194", "[DoImport]: File must exists: " + ChangeFrom});
        return end(false);
    }
    FInFile = FSourceFile = ChangeFrom;
    const TConverterReport unsupported{20, "", "195", "[DoImport]: File Format not Supported!"};
    const TConverterReport damaged{19, ExtractFileName(ChangeFrom), "195", "[DoImport]: File Corrupted: " + ChangeFrom};
    TACMWaveFormat &in = FConvertor.FormatIn();
    if (FInKind == "WAV") {
        in = TACMWaveFormat::Zero();
        // A file that is no readable WAV file gets one report: the format is not supported (the
        // reader's own reason goes to the log only).
        RawWavData data;
        if (const int code = RawWavFile::Read(QString::fromStdString(FInFile), in, data); code != 0) {
            WriteLog(RawWavFile::LogText(code) + FInFile);
            FInFile.clear();
            Report(code == 107 ? damaged : unsupported);
            return end(false);
        }
        // A header whose data holds not one whole block gives no audio: nothing is added.
        if (data.DataSize < in.nBlockAlign) {
            FInFile.clear();
            Report(damaged);
            return end(false);
        }
    } else {
        in.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
        const std::string name = ExtractFileName(FInFile);
        try {
            FAudioInfo.LoadFromFile(FInFile);
        } catch (const std::exception &) {
            Report({21, name, "196", "[DoImport]: Cannot read from file: " + name});
            return end(false);
        }
        FTitleFromTag = true;
        FTagTitle = FAudioInfo.ID3v1().Found() ? FAudioInfo.ID3v1().Title() : std::string();
        // A file without one MPEG frame holds no audio to import.
        const TMpegFrameHdr &frame = FAudioInfo.FrameHdr();
        if (!frame.GetOk() || frame.GetKBitRate() <= 0 || frame.GetSamplingRate() <= 0) {
            FInFile.clear();
            Report(unsupported);
            return end(false);
        }
        const uint32_t kbps = static_cast<uint32_t>(frame.GetKBitRate());
        const uint32_t rate = static_cast<uint32_t>(frame.GetSamplingRate());
        in.nChannels = frame.GetChannelMode() == 3 ? 1 : 2;
        in.nSamplesPerSec = rate;
        in.nAvgBytesPerSec = kbps * 1000 / 8;
        in.nBlockAlign = 1;
        in.wBitsPerSample = 0;
        in.cbSize = 12;
        in.SetMp3Fields(1, 2, static_cast<uint16_t>(144000 * kbps / rate), 1, 1393);
    }

    FOutVariant = ChangeToType;
    FOutKind = ConverterKinds::Cassette(ChangeTo);
    if (FOutKind.empty()) {
        FOutFile.clear();
        return end(false);
    }
    FOutFile = ChangeTo;
    // The directory of an existing cassette is read before any decoding, so that a corrupt target
    // is reported at once.
    if ((FOutKind == "MDC" || FOutKind == "MCC") && FileExists(FOutFile)) {
        TConverterReport failure;
        FOldDirectory = ReadImportTarget(FOutFile, failure);
        if (!FOldDirectory) {
            Report(failure);
            return end(false);
        }
    }
    if (FInKind == "MP3" || in.wFormatTag == WAVE_FORMAT_MPEGLAYER3) {
        // The MPEG audio is decoded straight into the cassette's format by the one pass: an MP3
        // file is read whole from its first byte, the MPEG data of a WAV file from its data chunk.
        FOrigInKind = "MP3";
        if (FInKind == "MP3") {
            FInKind = "MDC";
            FInScope = "CST";
        }
    } else if (!in.IsPcm() && !DecodeCompressedWav()) {
        return end(false);
    }
    FConvertor.FormatOut() = TACMWaveFormat::Pcm(static_cast<uint32_t>(ChangeToFreq), static_cast<uint16_t>(ChangeToChannels()),
                                                 static_cast<uint16_t>(ChangeToBits()));
    FTitleColor = 0xFF0000;
    FTitleIndex = 15;
    return end(ACMConvert());
}
