#pragma once
// TMVAConv: the audio converter. It exports a byte range of a cassette (one section, the whole
// cassette with separators between its sections, or one job of an export of every section) to a
// WAV file, an MP3 file or a self-playing executable, and imports a WAV or MP3 file into a
// cassette as a new section. The host fills the properties and calls DoExport or DoImport; the
// component reports everything through its events and keeps a debug log, "MvMAC.log", beside its
// work files in a private folder.
//
// Events fire synchronously on the caller's thread. A pass that writes its file fires
// OnConversionDone(0xE000D, 0xBF79B) once, after the completion notice; DoExport and DoImport
// always end with OnConversionDone(1, 1), and a failure fires (1, 1) only, never a notice or the
// success pair. A host that starts further work on the success pair posts itself a message and
// does it after the call has returned; DoExport and DoImport also return whether the file was
// written, so one completion per job is easy to give.
//
// Files the user keeps are never emptied by a failure: an export is written beside its target
// and renamed over it when complete; an import puts the cassette back as it was.
#include "conversion/AudioInfo.h"
#include "conversion/CassetteDirectory.h"
#include "conversion/ConverterReport.h"
#include "conversion/MvACMConvertor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using TExceptionRaisedEvent = std::function<void(void *sender, const std::string &text, const std::string &no)>;
using TConversionBeginEvent =
    std::function<void(void *sender, int64_t min, int64_t max, int titleIndex, const std::string &titleSubst, uint32_t color)>;
using TConversionProgressEvent = std::function<void(void *sender, int64_t progress)>;
using TConversionDoneEvent = std::function<void(void *sender, int wPar, int lPar)>;
using TModifyReadBufferEvent = std::function<void(void *sender, void *buffer, int bufLen)>;

namespace MVAConvDone {
inline constexpr int SuccessW = 0xE000D, SuccessL = 0xBF79B;
} // namespace MVAConvDone

class TMVAConv {
public:
    // workFolder: where the log and the work files live (the private folder of ConverterWorkFolder
    // when empty); appPath: the folder holding the self-playing stub "Message.src" (the program's
    // folder when empty). Both are kept with a trailing "/".
    explicit TMVAConv(const std::string &workFolder = "", const std::string &appPath = "");
    ~TMVAConv();
    TMVAConv(const TMVAConv &) = delete;
    TMVAConv &operator=(const TMVAConv &) = delete;

    // Properties.
    std::string ChangeFrom;
    std::string ChangeFromType;   // "MSG", "CST" or "ALL"
    int ChangeFromFreq = 11025;
    int ChangeFromChannels() const { return FFromChannels; }
    void SetFromChannels(int value) { FFromChannels = value == 2 ? 2 : 1; }
    int ChangeFromBits() const { return FFromBits; }
    void SetFromBits(int value) { FFromBits = value == 16 ? 16 : 8; }
    std::string ChangeTo;
    std::string ChangeToType;     // "WAV", "MP3", "EXEWAV", "EXEWAVMAIL", "EXEMP3", "EXEMP3MAIL"
    int ChangeToFreq = 11025;
    int ChangeToChannels() const { return FToChannels; }
    void SetToChannels(int value) { FToChannels = value == 2 ? 2 : 1; }
    int ChangeToBits() const { return FToBits; }
    void SetToBits(int value) { FToBits = value == 16 ? 16 : 8; }
    int64_t ChangeToMessageStart = 0;
    int64_t ChangeToMessageEnd = 0;
    std::string SeparatorWAV;
    bool DoChooseMP3Format = true;
    int MCCFileVersion = 1;
    bool WideOrUnicode = false;   // kept for hosts that set it; paths are always UTF-8 here

    // Events.
    TExceptionRaisedEvent OnException;
    TConversionBeginEvent OnConversionBegin;
    TConversionProgressEvent OnConversionProgress;
    TNotifyEvent OnConversionEnd;
    TConversionDoneEvent OnConversionDone;
    TModifyReadBufferEvent OnModifyReadBuffer;

    // The 30 message texts; a host may read or replace them.
    std::vector<std::string> Messages;

    // The jobs; true when the target was written.
    bool DoExport(const std::string &artist, const std::string &title, int track);
    bool DoImport();

    // One conversion pass over the conversion state below; true when the output was finished.
    bool ACMConvert();
    // Converts SeparatorWAV into the separator work file "~macsep.msf" in the cassette's format.
    void MakeSeparator();
    // A WAV file's format and the first bytes of its data (at most 1024); nullopt after a reported
    // failure ("101" to "106").
    std::optional<std::vector<uint8_t>> ReadRawWavFile(const std::string &fileName, TACMWaveFormat &format);
    int ChooseMP3Format();
    void InitialLog();
    // Appends a line to the debug log; a message is cut to 254 bytes.
    void WriteLog(const std::string &msg);
    void RaiseException(const std::string &exceptionText, const std::string &exceptionNo);
    // Copies entries 22 to 29 of Messages into the convertor's message list.
    void SetACMMessages();
    static uint32_t mmioFourCC(char c0, char c1, char c2, char c3);

    TACMConvertor &Convertor() { return FConvertor; }
    TAudioInfo &AudioInfo() { return FAudioInfo; }
    const std::string &TempPath() const { return FTempPath; }
    const std::string &AppPath() const { return FAppPath; }
    std::string LogFileName() const { return FTempPath + "MvMAC.log"; }
    // The work files the destructor removes.
    static const std::vector<std::string> &WorkFileNames();

    // Conversion state read by ACMConvert.
    std::string FInFile, FOutFile, FInKind, FOutKind, FInScope, FOutVariant, FOrigInKind, FOrigOutKind;
    std::string FSourceFile = " ";
    int64_t FRangeStart = 0, FRangeEnd = 0;
    std::optional<TCassetteDirectory> FOldDirectory;   // the directory of an existing cassette target
    std::string FTagArtist, FTagTitle;
    int FTagTrack = 0;
    bool FTitleFromTag = false;
    bool FMP3CodecFound = false;
    int FTitleIndex = 13;
    uint32_t FTitleColor = 0x0080FF;
    std::string FTitleSubst;
    bool FModifyReadBuffer = false;

private:
    friend class TMVAConvPass;

    // Reports a failure or notice: OnException with the text (and, when second is given, that
    // entry after a line break; then note, why a write failed, when given) and the code, and the
    // log line.
    void Report(const TConverterReport &report, int second = -1, const std::string &note = {});
    // Report, then OnConversionDone(1, 1); returns false.
    bool Fail(const TConverterReport &report, int second = -1, const std::string &note = {});
    // OnConversionDone, after the end event of a pass that began and has not ended.
    void Done(int wPar, int lPar);
    void Begin(int64_t min, int64_t max, int titleIndex, const std::string &subst, uint32_t color);
    bool IsWorkWav(const std::string &path) const;
    // OnConversionEnd once for the pass that began last; nothing when it has ended already.
    void End();

    // Export and import steps.
    bool PrepareMp3Export(bool keepOutFormat);
    bool GatherCassette();
    bool DecodeCompressedWav();

    bool FPassOpen = false; // OnConversionBegin fired, OnConversionEnd not yet
    int FFromChannels = 1, FFromBits = 8, FToChannels = 1, FToBits = 8;
    std::string FAppPath, FTempPath;
    TAudioInfo FAudioInfo;
    TACMConvertor FConvertor;
};
