// The conversion pass of the audio converter: a byte range of one input file is read in blocks of
// 1024 bytes, converted by the conversion stream and written to one output: a WAV or MP3 file, a
// self-playing executable, the separator's raw PCM, or a cassette.
#include "conversion/MVAConvPass.h"

#include "conversion/DiskFull.h"
#include "conversion/riff/RawWavFile.h"
#include "platform/OwnFiles.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <exception>

using namespace MVAConvPass;

namespace {

// Input bytes given to the convertor at a time, and the step between two progress events.
constexpr int64_t BlockSize = 1024;
// The pass reads its input and writes its output in large pieces; the conversion itself still
// goes block by block.
constexpr size_t IoPiece = 1 << 20;
// 12 bytes of RIFF header, 24 of a 16-byte fmt chunk with its own header, and 8 of the data
// chunk's header.
constexpr int64_t CanonicalWavHeader = 44;

// What a failed format choice reports: message, second message (-1 none), code and log line.
struct ChooserFailure {
    int Message, Second;
    const char *Code, *Log;
};

// Results 2 to 6 pick rows 0 to 4, so 6 gives code "116" with message 8 as its second text. Any
// other value falls back to the first row. The table is static, so the returned pointer stays
// valid.
const ChooserFailure *ChooserFailureOf(int result)
{
    static const ChooserFailure table[] = {
        {3, -1, "112", "[ACMConvert]: ACMERR_NOTPOSSIBLE: The buffer identified by the pwfx member of the "
                       "ACMFORMATCHOOSE structure is too small to contain the selected format."},
        {4, -1, "113", "[ACMConvert]: MMSYSERR_INVALFLAG: At least one flag is invalid."},
        {5, -1, "114", "[ACMConvert]: MMSYSERR_INVALHANDLE: The specified handle is invalid."},
        {6, -1, "115", "[ACMConvert]: MMSYSERR_INVALPARAM: At least one parameter is invalid."},
        {7, 8, "116", "[ACMConvert]: MMSYSERR_NODRIVER: A suitable driver is not available to provide valid "
                      "format selections."},
    };
    return result >= 2 && result <= 6 ? &table[result - 2] : &table[0];
}

} // namespace


// Gives up the pass without finishing its output. Riff works on the file that Out owns, so it is
// released before Out.
void TMVAConvPass::Abandon()
{
    C.FConvertor.SetActive(false);
    Riff.reset();
    Out.reset();
    Cassette.Abandon();
    Input.close();
}

bool TMVAConvPass::ChooseFormat()
{
    const int result = C.ChooseMP3Format();
    // Cancelling is the user's decision, not an error: it is logged and completes the job with (1,
    // 1), but no message goes to OnException.
    if (result == 1) {
        C.WriteLog("[ACMConvert]: ACMERR_CANCELED: The user chose the Cancel button or the Close command on the "
                   "System menu to close the dialog box.");
        Abandon();
        C.Done(1, 1);
        return false;
    }
    if (result != 0) {
        const ChooserFailure *failure = ChooserFailureOf(result);
        return Fail({failure->Message, "", failure->Code, failure->Log}, failure->Second);
    }
    const TACMWaveFormat &f = C.FConvertor.FormatOut();
    const std::pair<const char *, uint32_t> fields[] = {
        {"nAvgBytesPerSec", f.nAvgBytesPerSec}, {"nChannels", f.nChannels},       {"nSamplesPerSec", f.nSamplesPerSec},
        {"nBlockAlign", f.nBlockAlign},         {"wbitspersample", f.wBitsPerSample}, {"cbSize", f.cbSize},
        {"wID", f.wID()},                       {"dwFlags", f.fdwFlags()},         {"nBlockSize", f.nBlockSize()},
        {"nFramesPerBlock", f.nFramesPerBlock()}, {"nCodecDelay", f.nCodecDelay()}};
    for (const auto &[label, value] : fields)
        C.WriteLog(std::string("[ACMConvert]: ") + label + ": " + std::to_string(value));
    // Taken only after a successful choice; with DoChooseMP3Format off this method does not run
    // and neither value is set here.
    ChosenBlockSize = f.nBlockSize();
    ChosenAvgBytes = f.nAvgBytesPerSec;
    return true;
}

// Writes everything that precedes the audio: the RIFF chunk, fmt, fact for a format other than
// PCM, and the data chunk's header. The RIFF and data chunks are still open on return, which is
// why they are members while fmt and fact are locals. FormatOut must be final before the call,
// since it is written into the file here.
bool TMVAConvPass::OpenWavOutput()
{
    // An executable's audio first goes to a work file. Failures still name the user's target,
    // while the added note concerns the file really being written.
    const std::string file = Kind == "EXE" ? C.FTempPath + "~macwtmp.wav" : C.FOutFile;
    const auto failure = [&](const char *code, const std::string &log) {
        return Fail({0, C.FOutFile, code, log}, 9, WriteFailureNote(file));
    };
    Out = std::make_unique<TSafeTargetFile>(file);
    if (!Out->Open())
        return failure("120", "[ACMConvert]: Unable to open mmio Output file " + C.FOutFile);
    Riff = std::make_unique<RiffFile>(Out->File());
    const TACMWaveFormat &format = C.FConvertor.FormatOut();
    RiffChunk_ = {};
    RiffChunk_.Id = RiffId;
    RiffChunk_.FormType = FourCC('W', 'A', 'V', 'E');
    if (Riff->CreateChunk(RiffChunk_, true) != RiffStatus::Ok)
        return failure("121", "[ACMConvert]: Error creating wave chunk.");
    RiffChunk fmt;
    fmt.Id = FourCC('f', 'm', 't', ' ');
    if (Riff->CreateChunk(fmt) != RiffStatus::Ok)
        return failure("122", "[ACMConvert]: Error creating fmt chunk.");
    const std::vector<uint8_t> bytes = format.FmtChunkBytes(!format.IsPcm());
    if (Riff->Write(bytes.data(), static_cast<int64_t>(bytes.size())) != static_cast<int64_t>(bytes.size()))
        return failure("123", "[ACMConvert]: Error writing wave format.");
    if (Riff->Ascend(fmt) != RiffStatus::Ok)
        return failure("124", "[ACMConvert]: Cannot ascend fmt chunk.");
    if (!format.IsPcm()) {
        RiffChunk fact;
        fact.Id = FourCC('f', 'a', 'c', 't');
        if (Riff->CreateChunk(fact) != RiffStatus::Ok)
            return failure("125", "[ACMConvert]: Error creating fact chunk.");
        // Four zero bytes hold the place of the sample count, which is not known before the
        // conversion has run.
        const uint8_t zeros[4] = {};
        if (Riff->Write(zeros, 4) != 4)
            return failure("126", "[ACMConvert]: Error writing fact garbage.");
        if (Riff->Ascend(fact) != RiffStatus::Ok)
            return failure("127", "[ACMConvert]: Cannot ascend fact chunk.");
    }
    DataChunk = {};
    DataChunk.Id = FourCC('d', 'a', 't', 'a');
    if (Riff->CreateChunk(DataChunk) != RiffStatus::Ok)
        return failure("128", "[ACMConvert]: Error creating data chunk.");
    return true;
}

// Opens the outputs that have no RIFF structure. Mp3Out is tested before Kind because it also
// covers an executable, whose Kind is "EXE". For a cassette Out stays empty and the audio goes
// through Cassette instead, as CassetteOut records for FlushOutput.
bool TMVAConvPass::OpenOutput()
{
    if (Mp3Out) {
        // An executable's MP3 audio is gathered in a work file; the executable is made from it.
        Out = std::make_unique<TSafeTargetFile>(Kind == "EXE" ? C.FTempPath + "~mact0001.mp3" : C.FOutFile);
        if (!Out->Open())
            return Fail({10, C.FOutFile, "140", "[ACMConvert]: Export: Cannot Open Output File: " + C.FOutFile}, -1,
                        WriteFailureNote(Out->Target()));
        return true;
    }
    if (Kind == "MSF") {
        Out = std::make_unique<TSafeTargetFile>(C.FOutFile);
        if (!Out->Open())
            return Fail({11, C.FOutFile, "150", "[ACMConvert]: ImportMSF: Cannot Create File: " + C.FOutFile}, -1,
                        WriteFailureNote(C.FOutFile));
        return true;
    }
    if (Kind == "MAC" || Kind == "MDC" || Kind == "MCC") {
        CassetteOut = true;
        const TACMWaveFormat &f = C.FConvertor.FormatOut();
        // Channel counts other than 2 become 1, and sample sizes other than 16 become 8, so the
        // cassette gets only these values.
        const TCassetteFormat format{f.nChannels == 2 ? 2 : 1, f.wBitsPerSample == 16 ? 16 : 8, f.nSamplesPerSec,
                                     C.MCCFileVersion};
        const TCassetteKind kind = Kind == "MAC" ? TCassetteKind::MAC : Kind == "MDC" ? TCassetteKind::MDC : TCassetteKind::MCC;
        const TCassetteDirectory *existing = C.FOldDirectory ? &*C.FOldDirectory : nullptr;
        TConverterReport failure;
        // Cassette.Open fills in the report itself; the note is added only when that report
        // carries a system error.
        if (!Cassette.Open(kind, C.FOutFile, format, existing, failure))
            return Fail(failure, -1, failure.Error != 0 ? WriteFailureNote(C.FOutFile, failure.Error) : std::string());
    }
    return true;
}

// Sets Start and End as byte offsets in the input, End not included, and moves the file to Start.
// It begins with the whole file and narrows that by kind, so a kind without a rule of its own is
// converted from first byte to last.
bool TMVAConvPass::FindRange()
{
    const int64_t size = Input.size();
    const std::string &in = C.FInKind;
    Start = 0;
    End = size;
    if (in == "WAV") {
        // The audio of a WAV source is its data chunk, wherever it lies; a file whose chunks
        // cannot be read is taken as a canonical header and its data.
        TACMWaveFormat format;
        RawWavData data;
        if (RawWavFile::Read(QString::fromStdString(C.FInFile), format, data) == 0) {
            Start = data.DataOffset;
            End = data.DataOffset + data.DataSize;
        } else {
            // A file shorter than the header gives an empty range: with 30 bytes both Start and
            // End are 30.
            Start = std::min(CanonicalWavHeader, size);
        }
    }
    if ((in == "MDC" || in == "MCC") && (C.FInScope == "MSG" || C.FInScope == "ALL")) {
        Start = C.FRangeStart;
        End = C.FRangeEnd;
    }
    if (in == "MAC") {
        Start = C.FRangeStart;
        End = C.FRangeEnd;
    }
    // An MP3 file goes to the decoder from its first frame: the ID3v2 tags before it are passed
    // over here, so that a tag claiming more than the file holds costs the decoder nothing and
    // does not swallow the audio after it.
    if (in == "MDC" && C.FOrigInKind == "MP3" && C.FAudioInfo.FirstFrame() > 0)
        Start = std::min<int64_t>(C.FAudioInfo.FirstFrame(), size);
    // A range that ends before it starts becomes empty, so ConvertRange reads nothing and its
    // first position is not past End.
    End = std::max(Start, End);
    // ReadInput reads on from the file's current position, so the range must be found before the
    // first read.
    return Input.seek(Start);
}

// Copies count bytes from the read-ahead buffer, refilling it whenever ReadAt has caught up with
// ReadFill. Fewer bytes come back only when the file ends or a read fails, and the caller treats
// both as an error.
int64_t TMVAConvPass::ReadInput(uint8_t *data, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        if (ReadAt == ReadFill) {
            // The input is read ahead in pieces of up to IoPiece, no larger than what the range
            // still holds (a short file takes a small buffer); the buffer is kept from piece to
            // piece rather than made and cleared again for each.
            const int64_t left = std::max<int64_t>(End - Input.pos(), count - done);
            // A range of 3,000,000 bytes is read as two pieces of 1,048,576 and one of 902,848.
            // The lower bound of 1 keeps the request from being empty.
            const auto piece = static_cast<size_t>(std::clamp<int64_t>(left, 1, static_cast<int64_t>(IoPiece)));
            if (ReadAhead.size() < piece)
                ReadAhead.resize(piece);
            const int64_t got = Input.read(reinterpret_cast<char *>(ReadAhead.data()), static_cast<int64_t>(piece));
            // A failed read counts as 0 bytes, leaving ReadAt and ReadFill equal, so old buffer
            // content is never handed out as new input.
            ReadFill = static_cast<size_t>(std::max<int64_t>(0, got));
            ReadAt = 0;
            if (got <= 0)
                break;
        }
        const size_t n = std::min(ReadFill - ReadAt, static_cast<size_t>(count - done));
        std::memcpy(data + done, ReadAhead.data() + ReadAt, n);
        ReadAt += n;
        done += static_cast<int64_t>(n);
    }
    return done;
}

// Gathers converted audio and passes it on once at least IoPiece bytes are waiting. Written
// includes bytes not yet flushed. False means that a flush failed and has already been reported,
// so callers just return.
bool TMVAConvPass::Write(const uint8_t *data, int64_t count)
{
    Written += count;
    Pending.insert(Pending.end(), data, data + count);
    return Pending.size() < IoPiece || FlushOutput();
}

bool TMVAConvPass::FlushOutput()
{
    const auto count = static_cast<int64_t>(Pending.size());
    bool written = true;
    // Riff is asked before Out because a WAV output has both, and its audio has to pass through
    // the chunk writer. A write that stores fewer bytes than asked counts as failed.
    if (CassetteOut)
        written = Cassette.WriteAudio(Pending.data(), count);
    else if (Riff)
        written = Riff->Write(Pending.data(), count) == count;
    else
        written = Out && Out->File().write(reinterpret_cast<const char *>(Pending.data()), count) == count;
    // Read straight after the write, since later library calls may change errno.
    const int error = written ? 0 : errno; // the refused write's reason
    // Emptied after a failure too, so the refused bytes are not tried again.
    Pending.clear();
    if (written)
        return true;
    if (CassetteOut)
        return FailWrite(13, Kind == "MAC" ? "164" : "165", "[ACMConvert]: Disk Write Error", error);
    if (Riff)
        return FailWrite(13, "162", "[ACMConvert]: Disk Write Error", error);
    if (Kind == "MSF")
        return FailWrite(13, "163", "[ACMConvert]: MSF: Disk Write Error", error);
    return FailWrite(13, Mp3Out ? "161" : "164", "[ACMConvert]: Disk Write Error", error);
}

// Ends the pass after a refused write and returns false for the caller to pass on. A cassette has
// no Out, so its note is made from the target's own name.
bool TMVAConvPass::FailWrite(int message, const char *code, const char *log, int error)
{
    // Asked before the output is given up, which frees what it took of the disk.
    const std::string note = WriteFailureNote(Out ? Out->TempName() : C.FOutFile, error);
    Abandon();
    return C.Fail({message, "", code, log}, -1, note);
}

void TMVAConvPass::Progress(int64_t position, const char *logLabel, const char *code, int64_t size)
{
    if (!C.OnConversionProgress)
        return;
    try {
        C.OnConversionProgress(&C, position);
    } catch (const std::exception &) {
        // A failing listener never stops the pass; it is told once, not at every block.
        if (!ProgressFailed)
            C.Report({14, "", code,
                      std::string("[ACMConvert]: ") + logLabel + ": Done = " + std::to_string(position) +
                          ", Size = " + std::to_string(size)});
        ProgressFailed = true;
    }
}

// Sends the range through the convertor block by block: 2500 bytes go in as 1024, 1024 and 452.
// The amount that comes out need not match what went in, so progress is counted in input bytes.
// The tail from Finish is written before the last flush, and only then is the end event fired.
bool TMVAConvPass::ConvertRange()
{
    TACMConvertor &conv = C.FConvertor;
    C.Begin(Start, End, C.FTitleIndex, C.FTitleSubst, C.FTitleColor);
    int64_t position = Start;
    while (position < End) {
        const int64_t n = std::min(BlockSize, End - position);
        const int64_t got = ReadInput(conv.InBuffer(), n);
        // The listener may change the bytes in place, and does so before they are converted. It is
        // given the count really read, which can be less than n just before a read error.
        if (C.FModifyReadBuffer && C.OnModifyReadBuffer && got > 0)
            C.OnModifyReadBuffer(&C, conv.InBuffer(), static_cast<int>(got));
        // The range was fixed beforehand, so a short read means that the input could not deliver
        // what was expected.
        if (got < n)
            return Fail({12, "", "160", "[ACMConvert]: Disk Read Error"});
        const uint32_t m = conv.Convert(static_cast<uint32_t>(n));
        // No output alone is not a failure, as a codec may hold back input until it has a full
        // frame. It becomes one when the convertor is no longer active as well.
        if (m == 0 && !conv.Active())
            return FailSilently();
        if (!Write(conv.OutBuffer(), m))
            return false;
        position += n;
        Progress(position, "OnConversionProgress(1)", "166", End);
    }
    // Fetches what the convertor still holds after the last block; without it the end of the sound
    // would be missing.
    const uint32_t tail = conv.Finish();
    if (tail == 0 && !conv.Active())
        return FailSilently();
    if (!Write(conv.OutBuffer(), tail) || !FlushOutput())
        return false;
    // Taken while the convertor is still active, before SetActive(false) closes it.
    InfoFrame = conv.InfoFrame();
    C.End();
    conv.SetActive(false);
    return true;
}

// Runs the pass in an order the steps depend on: the codec check comes before the format dialog,
// the format is settled before a WAV header records it, and the convertor is opened before any
// input is read. Each step that returns false has already told its failure, so nothing is reported
// twice.
bool TMVAConvPass::Run()
{
    // "EXE" alone does not tell which audio the program carries; its variant decides between MP3
    // and WAV. The separator and cassette kinds leave both flags false.
    Mp3Out = Kind == "MP3" || IsExeMp3(Variant);
    WavOut = Kind == "WAV" || (Kind == "EXE" && IsExeWav(Variant));
    // FOrigOutKind also stops a pass whose own output is not MP3 but whose job names MP3 as its
    // original output kind.
    if ((Mp3Out || C.FOrigOutKind == "MP3") && !C.FMP3CodecFound)
        return Fail({2, "", "110", "[ACMConvert]: NO CODECS! EXIT"});
    if ((C.FInKind == "MP3" || C.FOrigInKind == "MP3") && !C.FMP3CodecFound)
        return Fail({2, "", "111", "[ACMConvert]: NO CODECS! EXIT"});
    if (Mp3Out && C.DoChooseMP3Format && !ChooseFormat())
        return false;
    if (WavOut && !OpenWavOutput())
        return false;

    TACMConvertor &conv = C.FConvertor;
    // Closed before its settings change and then opened anew, so this pass does not continue a
    // stream left from an earlier one.
    conv.SetActive(false);
    conv.SetInputBufferSize(BlockSize);
    conv.SetWriteInfoFrame(Mp3Out);
    conv.SetActive(true);
    if (!conv.Active())
        return FailSilently();

    Input.setFileName(QString::fromStdString(C.FInFile));
    // Unbuffered, because ReadInput keeps its own large read-ahead buffer and a second one would
    // only copy the data again.
    if (!OwnFiles::OpenQFile(Input, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Fail({10, C.FInFile, "130", "[ACMConvert]: Cannot Open Input File: " + C.FInFile});
    // Opened after the input, so a missing source file is found before these outputs are touched.
    // A WAV output is already open by now.
    if (!WavOut && !OpenOutput())
        return false;
    if (!FindRange())
        return Fail({12, "", "160", "[ACMConvert]: Disk Read Error"});
    if (!ConvertRange())
        return false;
    return Complete();
}

bool TMVAConv::ACMConvert()
{
    // A new pass object for each call, so buffers, counters and flags start afresh; what must last
    // between passes is kept in TMVAConv.
    TMVAConvPass pass(*this);
    return pass.Run();
}
