#pragma once
// The conversion pass of the audio converter (ACMConvert) as one object: the files it holds open
// while it runs, and the steps that open, convert and finish them. Whatever is not finished when
// the pass ends early is put back or removed.
#include "conversion/CassetteOutput.h"
#include "conversion/MVAConv.h"
#include "conversion/SafeTargetFile.h"
#include "conversion/riff/RiffFile.h"

#include <QByteArray>
#include <QFile>
#include <memory>
#include <string>
#include <vector>

namespace MVAConvPass {
inline bool IsExeMp3(const std::string &variant) { return variant == "EXEMP3" || variant == "EXEMP3MAIL"; }
inline bool IsExeWav(const std::string &variant) { return variant == "EXEWAV" || variant == "EXEWAVMAIL"; }
} // namespace MVAConvPass

class TMVAConvPass {
public:
    explicit TMVAConvPass(TMVAConv &conv) : C(conv), Kind(conv.FOutKind), Variant(conv.FOutVariant) {}
    ~TMVAConvPass() { Abandon(); }
    bool Run();

private:
    bool Fail(const TConverterReport &report, int second = -1, const std::string &note = {})
    {
        Abandon();
        return C.Fail(report, second, note);
    }
    // The convertor has shown its box and its exception has ended the job.
    bool FailSilently()
    {
        Abandon();
        return false;
    }
    void Abandon();
    // A write into the output failed: message and code, and why when the disk ran full.
    // error: errno of the refused write (0: not known, the folder is asked).
    bool FailWrite(int message, const char *code, const char *log, int error = 0);

    bool ChooseFormat();
    bool OpenWavOutput();
    bool OpenOutput();
    bool FindRange();
    bool ConvertRange();
    int64_t ReadInput(uint8_t *data, int64_t count);
    bool Write(const uint8_t *data, int64_t count);
    bool FlushOutput();
    void Progress(int64_t position, const char *logLabel, const char *code, int64_t size);
    bool CloseWav(const char *dataCode, const char *riffCode, const char *flushCode, const char *dataLog,
                  const char *riffLog);
    bool WriteInfoFrame();
    bool FinishMp3File(bool unicodeTag);
    bool BuildExecutable(const std::string &audioFile, const QByteArray &header, const char *openCode,
                         const char *audioCode, const char *progressLabel, const char *progressCode);
    bool Complete();

    TMVAConv &C;
    const std::string Kind, Variant;
    bool Mp3Out = false, WavOut = false, CassetteOut = false;
    std::unique_ptr<TSafeTargetFile> Out;
    std::unique_ptr<RiffFile> Riff;
    RiffChunk RiffChunk_, DataChunk;
    TCassetteOutput Cassette;
    QFile Input;
    std::vector<uint8_t> ReadAhead, Pending;
    size_t ReadAt = 0, ReadFill = 0; // read-ahead bytes handed on, and held
    int64_t Start = 0, End = 0;
    int64_t Written = 0; // converted bytes handed to the output
    uint32_t ChosenBlockSize = 0, ChosenAvgBytes = 0;
    std::vector<uint8_t> InfoFrame; // an MP3 output's info frame, for its reserved first frame
    bool ProgressFailed = false;
};
