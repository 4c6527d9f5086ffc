/*
 * Sets up the converter's folders, keeps its debug log, routes its events and prepares the
 * separator recording. Failures go through Fail, which closes an open pass, tells the text and
 * code and then fires the completion event, so a host hears these in one order. FPassOpen ties
 * Begin to End, so that a pass is ended once whichever path closes it. InitialLog has to run
 * before a job that involves MP3, because it looks up the codec that ACMConvert later requires.
 */
#include "conversion/MVAConv.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/ConverterWorkFolder.h"
#include "conversion/codec/CodecManager.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/riff/RawWavFile.h"
#include "conversion/riff/RiffFile.h"
#include "platform/OwnFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <utility>

namespace {

constexpr size_t LogLineLimit = 254;

} // namespace

TMVAConv::TMVAConv(const std::string &workFolder, const std::string &appPath)
    : Messages(ConverterMessageTexts())
{
    FTempPath = workFolder.empty() ? ConverterWorkFolder() : IncludeTrailingPathDelimiter(workFolder);
    std::string app = appPath;
    // The program's folder can be asked for only while an application object exists; without one
    // the path stays empty.
    if (app.empty() && QCoreApplication::instance())
        app = QCoreApplication::applicationDirPath().toStdString();
    FAppPath = app.empty() ? std::string() : IncludeTrailingPathDelimiter(app);
    // An error raised by the convertor ends the open pass and completes the job with the failure
    // pair. The handler holds this, which stays valid because the class cannot be copied.
    FConvertor.OnException = [this](void *) { Done(1, 1); };
}

TMVAConv::~TMVAConv()
{
    // With no folder the bare names would be looked up in the current directory, so nothing is
    // deleted.
    if (FTempPath.empty())
        return;
    for (const std::string &name : WorkFileNames())
        if (FileExists(FTempPath + name))
            DeleteFile(FTempPath + name);
}

const std::vector<std::string> &TMVAConv::WorkFileNames()
{
    static const std::vector<std::string> names = {"~macwtmp.wav", "~mact0001.wav", "~mact0002.wav",
                                                   "~mact0003.wav", "~mact0001.mac", "~mact0001.mdc",
                                                   "~mact0001.mcc", "~macsep.msf",   "~mact0001.mp3"};
    return names;
}

uint32_t TMVAConv::mmioFourCC(char c0, char c1, char c2, char c3) { return FourCC(c0, c1, c2, c3); }

void TMVAConv::WriteLog(const std::string &msg)
{
    if (FTempPath.empty())
        return;
    // Opened and closed for each line, so the log is complete up to the last message. A log that
    // cannot be opened is passed over without an error.
    QFile log(QString::fromStdString(LogFileName()));
    if (!OwnFiles::OpenQFile(log, QIODevice::WriteOnly | QIODevice::Append))
        return;
    std::string line = msg.substr(0, std::min(msg.size(), LogLineLimit));
    line += "\r\n";
    log.write(line.data(), static_cast<qint64>(line.size()));
}

void TMVAConv::InitialLog()
{
    DeleteFile(LogFileName());
    WriteLog("Captain's log :)");
    WriteLog("");
    std::string name;
    // ACMConvert refuses MP3 work while this is false, which is also its value before the first
    // call.
    FMP3CodecFound = CodecManager::Instance().FormatTagDetails(WAVE_FORMAT_MPEGLAYER3, name) == AcmResult::Ok;
    WriteLog(FMP3CodecFound ? "[InitialLog]: " + name + " (Codec)" : "[InitialLog]: No MP3 Codec Found!");
    FOrigInKind.clear();
    FOrigOutKind.clear();
}

void TMVAConv::RaiseException(const std::string &exceptionText, const std::string &exceptionNo)
{
    if (OnException)
        OnException(this, exceptionText, exceptionNo);
}

void TMVAConv::Report(const TConverterReport &report, int second, const std::string &note)
{
    std::string text = ConverterReportText(report, Messages);
    if (second >= 0 && static_cast<size_t>(second) < Messages.size())
        text += "\r\n" + Messages[static_cast<size_t>(second)];
    if (!note.empty())
        text += "\r\n" + note;
    RaiseException(text, report.Code);
    WriteLog(note.empty() ? report.Log : report.Log + " (" + note + ")");
}

// Done calls End again, which does nothing by then because the pass is already marked closed.
bool TMVAConv::Fail(const TConverterReport &report, int second, const std::string &note)
{
    // The progress of the pass goes before the failure is told.
    End();
    Report(report, second, note);
    Done(1, 1);
    return false;
}

void TMVAConv::Done(int wPar, int lPar)
{
    End();
    if (OnConversionDone)
        OnConversionDone(this, wPar, lPar);
}

void TMVAConv::Begin(int64_t min, int64_t max, int titleIndex, const std::string &subst, uint32_t color)
{
    FPassOpen = true;
    if (OnConversionBegin)
        OnConversionBegin(this, min, max, titleIndex, subst, color);
}

void TMVAConv::End()
{
    // The flag is cleared before the event fires, so a listener that leads back here does not
    // cause a second end event.
    if (!std::exchange(FPassOpen, false))
        return;
    if (OnConversionEnd)
        OnConversionEnd(this);
}

void TMVAConv::SetACMMessages()
{
    // A host that shortened the list leaves the convertor's own texts as they are.
    if (Messages.size() < 30)
        return;
    QStringList &list = FConvertor.Messages();
    list.clear();
    for (size_t i = 22; i < 30; ++i)
        list.append(QString::fromStdString(Messages[i]));
}

std::optional<std::vector<uint8_t>> TMVAConv::ReadRawWavFile(const std::string &fileName, TACMWaveFormat &format)
{
    RawWavData data;
    const int code = RawWavFile::Read(QString::fromStdString(fileName), format, data);
    if (code == 0)
        return data.Head;
    Fail({0, fileName, std::to_string(code), RawWavFile::LogText(code) + fileName}, 1);
    return std::nullopt;
}

int TMVAConv::ChooseMP3Format()
{
    // The result is 0 for a chosen format and 1 for a cancelled choice; other values are failures
    // that the pass turns into messages.
    const int result = FConvertor.ChooseFormatOut(false, static_cast<unsigned>(ChangeToFreq), ChangeToChannels(), false);
    const TACMWaveFormat &f = FConvertor.FormatOut();
    WriteLog("[ChooseMP3Format]: wID: " + std::to_string(f.wID()));
    WriteLog("[ChooseMP3Format]: dwFlags: " + std::to_string(f.fdwFlags()));
    WriteLog("[ChooseMP3Format]: nBlockSize: " + std::to_string(f.nBlockSize()));
    WriteLog("[ChooseMP3Format]: nFramesPerBlock: " + std::to_string(f.nFramesPerBlock()));
    WriteLog("[ChooseMP3Format]: nCodecDelay: " + std::to_string(f.nCodecDelay()));
    return result;
}

// Borrows the conversion state that the main job uses: the formats, files and kinds are saved,
// replaced for one ACMConvert pass and put back whether it succeeds or not.
void TMVAConv::MakeSeparator()
{
    const std::string separator = FTempPath + "~macsep.msf";
    if (SeparatorWAV.empty() || !FileExists(SeparatorWAV)) {
        DeleteFile(separator);
        return;
    }
    const TACMWaveFormat keptIn = FConvertor.FormatIn(), keptOut = FConvertor.FormatOut();
    if (!ReadRawWavFile(SeparatorWAV, FConvertor.FormatIn())) {
        // The read fills the convertor's input format directly, so a failure has to put it back.
        // The output format has not been touched yet.
        FConvertor.FormatIn() = keptIn;
        DeleteFile(separator);
        return;
    }
    const std::string outFile = FOutFile, outKind = FOutKind, outVariant = FOutVariant, inFile = FInFile,
                      inKind = FInKind, inScope = FInScope;
    FConvertor.FormatOut() = TACMWaveFormat::Pcm(static_cast<uint32_t>(ChangeFromFreq),
                                                 static_cast<uint16_t>(ChangeFromChannels()),
                                                 static_cast<uint16_t>(ChangeFromBits()));
    FInFile = SeparatorWAV;
    FInKind = FInScope = "WAV";
    FOutFile = separator;
    FOutKind = FOutVariant = "MSF";
    FModifyReadBuffer = false;
    FTitleColor = 0x0000FF;
    FTitleIndex = 14;
    // A failed pass must not leave an earlier separator behind to be taken for the new one.
    if (!ACMConvert())
        DeleteFile(separator);
    // The title index and colour return to their defaults, not to saved values, and
    // FModifyReadBuffer stays off.
    FTitleColor = 0x0080FF;
    FTitleIndex = 13;
    FConvertor.FormatIn() = keptIn;
    FConvertor.FormatOut() = keptOut;
    FOutFile = outFile;
    FOutKind = outKind;
    FOutVariant = outVariant;
    FInFile = inFile;
    FInKind = inKind;
    FInScope = inScope;
}

bool TMVAConv::IsWorkWav(const std::string &path) const
{
    // Compared as text, so another spelling of the same path is not recognised.
    for (const char *name : {"~mact0001.wav", "~mact0002.wav", "~mact0003.wav"})
        if (path == FTempPath + name)
            return true;
    return false;
}
