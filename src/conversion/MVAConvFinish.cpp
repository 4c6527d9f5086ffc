// The end of a conversion pass: the output finished by its kind (a WAV or MP3 file, a
// self-playing executable made of the stub and the audio, the separator, a cassette), then the
// completion notice and the done event.
#include "conversion/MVAConvPass.h"

#include "base/SysUtils.h"
#include "conversion/Id3v2Tag.h"
#include "platform/OwnFiles.h"

#include <cerrno>
#include <QString>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

using namespace MVAConvPass;

namespace {

constexpr int64_t AppendBlockSize = 0x80000;

void PutLE32(QByteArray &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An ID3v1 field: ISO-8859-1, "?" for what it cannot show, cut at a whole character.
std::string Id3v1Text(const std::string &utf8, size_t width)
{
    return QString::fromStdString(utf8).left(static_cast<qsizetype>(width)).toLatin1().toStdString();
}

// The ID3v2 tag before the audio: the whole title and artist in UTF-16, as long as they are.
void SaveUnicodeTag(const std::string &file, const std::string &title, const std::string &artist)
{
    TID3v2Tag tag;
    for (const auto &[id, text] : {std::pair{"TIT2", &title}, std::pair{"TPE1", &artist}}) {
        if (text->empty())
            continue;
        auto frame = std::make_unique<TTextFrame>();
        frame->SetId(id);
        frame->SetUnicodeText(QString::fromStdString(*text).toStdU16String());
        tag.Frames().Add(std::move(frame));
    }
    if (tag.Frames().GetCount() == 0)
        return;
    tag.UpdateSize();
    tag.SaveToFile(file);
}

} // namespace

bool TMVAConvPass::CloseWav(const char *dataCode, const char *riffCode, const char *flushCode, const char *dataLog,
                            const char *riffLog)
{
    bool ok = true;
    const auto step = [&](bool done, const char *code, const char *log) {
        if (!done) {
            C.Report({15, "", code, log});
            ok = false;
        }
    };
    step(Riff->Ascend(DataChunk) == RiffStatus::Ok, dataCode, dataLog);
    step(Riff->Ascend(RiffChunk_) == RiffStatus::Ok, riffCode, riffLog);
    step(Riff->Flush(), flushCode, "[ACMConvert]: Cannot Flush.");
    Riff.reset();
    return ok;
}

// Puts the encoder's info frame over the frame it reserved at the start of the MP3 data, so that
// players trim the encoder's delay and padding. The reserved frame has the same version, layer,
// bit rate and sampling rate (the joint-stereo bits may differ); a file whose first frame is not
// such a frame is left as it is.
bool TMVAConvPass::WriteInfoFrame()
{
    QFile &file = Out->File();
    if (InfoFrame.empty() || !file.flush() || file.size() < static_cast<int64_t>(InfoFrame.size()))
        return true;
    char header[3];
    if (!file.seek(0) || file.read(header, 3) != 3)
        return false;
    if (std::memcmp(header, InfoFrame.data(), 3) != 0)
        return file.seek(file.size());
    const auto size = static_cast<int64_t>(InfoFrame.size());
    return file.seek(0) && file.write(reinterpret_cast<const char *>(InfoFrame.data()), size) == size &&
           file.seek(file.size());
}

// Completes the MP3 file just written: its info frame, the ID3v1 tag with title, artist (also as
// album) and track, and for an MP3 file of its own (not the audio of a self-playing executable,
// whose player expects a frame first) an ID3v2 tag that keeps the title and artist whole (the
// titles are UTF-8).
bool TMVAConvPass::FinishMp3File(bool unicodeTag)
{
    if (!WriteInfoFrame() || !Out->File().flush())
        return false;
    const std::string file = Out->TempName();
    TID3v1Tag &tag = C.FAudioInfo.ID3v1();
    try {
        C.FAudioInfo.LoadFromFile(file);
        tag.SetField(TID3v1Tag::fiTitle, Id3v1Text(C.FTagTitle, 30));
        tag.SetField(TID3v1Tag::fiArtist, Id3v1Text(C.FTagArtist, 30));
        tag.SetField(TID3v1Tag::fiAlbum, Id3v1Text(C.FTagArtist, 30));
        tag.SetField(TID3v1Tag::fiComment, "");
        tag.SetField(TID3v1Tag::fiYear, "");
        tag.SetTrack(C.FTagTrack);
        tag.SetGenreID(-1);
        tag.SaveToFile(file);
        if (unicodeTag)
            SaveUnicodeTag(file, C.FTagTitle, C.FTagArtist);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// Writes the executable: the stub, then header, then the audio file with progress; the target is
// replaced only when all of it is written, and it is made executable.
bool TMVAConvPass::BuildExecutable(const std::string &audioFile, const QByteArray &header, const char *openCode,
                                   const char *audioCode, const char *progressLabel, const char *progressCode)
{
    const std::string stubName = C.FAppPath + "Message.src";
    QFile stub(QString::fromStdString(stubName));
    if (!stub.open(QIODevice::ReadOnly))
        return Fail({10, stubName, openCode, "[ACMConvert]: Cannot Open File: " + stubName});
    TSafeTargetFile exe(C.FOutFile);
    if (!exe.Open())
        return Fail({10, C.FOutFile, openCode, "[ACMConvert]: Cannot Open File: " + C.FOutFile});
    QFile audio(QString::fromStdString(audioFile));
    if (!OwnFiles::OpenQFile(audio, QIODevice::ReadOnly))
        return Fail({10, audioFile, audioCode, "[ACMConvert]: Cannot Open File: " + audioFile});
    QFile &file = exe.File();
    bool written = true;
    while (written && !stub.atEnd()) {
        const QByteArray block = stub.read(AppendBlockSize);
        written = !block.isEmpty() && file.write(block) == block.size();
    }
    written = written && file.write(header) == header.size();
    const int64_t size = audio.size();
    C.Begin(0, size, 5, "", 0xFF0000);
    for (int64_t position = 0; written && position < size;) {
        const QByteArray block = audio.read(std::min(AppendBlockSize, size - position));
        written = !block.isEmpty() && file.write(block) == block.size();
        position += block.size();
        Progress(position, progressLabel, progressCode, size);
    }
    C.End();
    audio.close();
    DeleteFile(audioFile);
    if (!written || !exe.Commit(0755))
        return FailWrite(13, "161", "[ACMConvert]: Disk Write Error");
    return true;
}

bool TMVAConvPass::Complete()
{
    if (Kind == "EXE" && IsExeWav(Variant)) {
        if (!CloseWav("170", "171", "172", "[ACMConvert]: Cannot ascend data chunk.", "[ACMConvert]: Cannot ascend wave chunk."))
            return FailWrite(15, "183", "[ACMConvert]: Failed to write WAV file");
        const std::string work = Out->TempName();
        Out->File().close();
        const bool built = BuildExecutable(work, {}, "173", "174", "OnConversionProgress(2)", "175");
        Out.reset();
        if (!built)
            return false;
    } else if (Kind == "EXE" && IsExeMp3(Variant)) {
        if (!FinishMp3File(false))
            return FailWrite(13, "161", "[ACMConvert]: Disk Write Error");
        // The play time, the first frame's bit rate and its rate, all 0 without a frame.
        uint32_t playTime = 0, kbps = 0, frameRate = 0;
        if (C.FAudioInfo.FrameHdr().GetOk()) {
            playTime = static_cast<uint32_t>(std::max(0, C.FAudioInfo.Duration()));
            kbps = static_cast<uint32_t>(std::max(0, C.FAudioInfo.FrameHdr().GetKBitRate()));
            frameRate = static_cast<uint32_t>(std::max(0, C.FAudioInfo.FrameHdr().GetSamplingRate()));
        }
        QByteArray header("UUUU");
        for (uint32_t word : {static_cast<uint32_t>(C.ChangeToFreq), playTime, kbps, frameRate, ChosenBlockSize,
                              ChosenAvgBytes})
            PutLE32(header, word);
        const std::string work = Out->TempName();
        Out->File().close();
        const bool built = BuildExecutable(work, header, "176", "177", "OnConversionProgress(3)", "178");
        Out.reset();
        if (!built)
            return false;
    } else if (Kind == "WAV") {
        if (!CloseWav("179", "181", "182", "[ACMConvert]: Cannot ascend chunk.", "[ACMConvert]: Cannot ascend chunk.") ||
            !Out->Commit())
            return FailWrite(15, "183", "[ACMConvert]: Failed to write WAV file", errno);
    } else if (Kind == "MP3") {
        if (!FinishMp3File(true) || !Out->Commit())
            return FailWrite(13, "161", "[ACMConvert]: Disk Write Error", errno);
    } else if (Kind == "MSF") {
        if (!Out->Commit())
            return FailWrite(13, "163", "[ACMConvert]: MSF: Disk Write Error", errno);
        Input.close();
        return true;
    } else if (CassetteOut) {
        // An imported file that gave no audio at all (an MP3 whose tag claims more than the file
        // holds, a WAV whose blocks decode to nothing) adds no empty section.
        const bool imported = C.FInKind == "WAV" || C.FOrigInKind == "MP3";
        if (imported && Written < std::max<int64_t>(C.FConvertor.FormatOut().nBlockAlign, 1))
            return Fail({19, ExtractFileName(C.FSourceFile), "195", "[DoImport]: File Corrupted: " + C.FSourceFile});
        const std::string name = ImportedSectionName(C.FTitleFromTag, C.FTagTitle, C.FSourceFile);
        if (!Cassette.Finish(MakeConverterTitle(name, Now())))
            return FailWrite(13, Kind == "MAC" ? "164" : "165", "[ACMConvert]: Disk Write Error", errno);
    }
    Input.close();
    if (C.IsWorkWav(C.FOutFile))
        return true;
    const bool everySection = (C.FInKind == "MDC" || C.FInKind == "MCC") && C.FInScope == "ALL";
    if (!everySection && C.ChangeToType.find("MAIL") == std::string::npos) {
        if (CassetteOut) {
            const std::string name = ExtractFileName(C.FSourceFile);
            C.Report({16, name, "184", "[ACMConvert]: Conversion Done! File " + name + " imported!"});
        } else {
            const std::string name = ExtractFileName(C.FOutFile);
            C.Report({17, name, "185", "[ACMConvert]: Conversion Done! File " + name + " created!"});
        }
    }
    C.Done(MVAConvDone::SuccessW, MVAConvDone::SuccessL);
    return true;
}

