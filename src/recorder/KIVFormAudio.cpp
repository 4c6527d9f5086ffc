// Document properties, positions and access to the working audio.
#include "app/KIVMainForm.h"

#include <QLineEdit>

#include "controls/LrRichEdit.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentAudio.h"
#include "recorder/LectureFile.h"
#include "recorder/LectureContainer.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

bool TKIVForm::CassTypeIsVorbis()
{
    FCassTypeIsVorbis = false;
    if (FCassType == ctOgg) {
        FCassTypeIsVorbis = true;
    } else if (FCassType == ctUnknown) {
        if (FileExists(CurrentKIVFile)) {
            try {
                TFileStream file(CurrentKIVFile, fmOpenRead | fmShareDenyNone);
                uint8_t head[8] = {};
                const int64_t got = file.Read(head, 8);
                FCassTypeIsVorbis = IsOggDocumentHead(head, got);
                if (FCassTypeIsVorbis && std::string(reinterpret_cast<char *>(head), 4) != "OggS")
                    FOggQuality = DecodeFormatWord(GetLE32(head + 4), FNewOggQuality).OggQuality;
            } catch (const std::exception &) {
                FCassTypeIsVorbis = false;
            }
        } else {
            FCassTypeIsVorbis = ReadSetting("NewFileType") == "OGG";
        }
    }
    return FCassTypeIsVorbis;
}

int64_t TKIVForm::GetMessageStart() { return CassTypeIsVorbis() ? 0 : FMessageStart; }

void TKIVForm::SetMessageStart(int64_t value) { FMessageStart = value; }

int64_t TKIVForm::GetMessageEnd()
{
    if (CassTypeIsVorbis())
        return FMessageNumber > 0 ? GetFileSizeByName(SectionTempFileName(FMessageNumber)) : 0;
    return FMessageEnd;
}

void TKIVForm::SetMessageEnd(int64_t value) { FMessageEnd = value; }

void TKIVForm::SetCurrentPos(int64_t value)
{
    FCurrentPosBase = value;
    FCurrentPosDelta = 0;
    FOggReadPos = value;
}

void TKIVForm::SetOpenCassPos(int64_t value)
{
    FOpenCassPos = value;
    FLastWaveOutPos = 0;
    if (CassTypeIsVorbis())
        FOpenCassSeconds = VorbisRawBytesToSeconds(value - GetMessageStart());
    else
        FOpenCassSeconds = OneSecondBytes() > 0 ? static_cast<double>(value - GetMessageStart()) / OneSecondBytes() : 0.0;
}

int32_t TKIVForm::OneSecondBytes() const { return DocumentMath::OneSecondBytes(FSampleRate, CassChannels, CassBits); }

int64_t TKIVForm::MessageDuration()
{
    if (CassTypeIsVorbis())
        return static_cast<int64_t>(VorbisRawBytesToSeconds(GetMessageEnd()));
    return DocumentMath::PcmSeconds(GetMessageEnd() - GetMessageStart(), OneSecondBytes());
}

int64_t TKIVForm::MessagePosition()
{
    if (CassTypeIsVorbis())
        return static_cast<int64_t>(VorbisRawBytesToSeconds(GetCurrentPos()));
    return DocumentMath::PcmSeconds(GetCurrentPos() - GetMessageStart(), OneSecondBytes());
}

double TKIVForm::VorbisOneSecondRawBytes()
{
    if (!FVorbisRawBytesStale)
        return FVorbisOneSecondRawBytes;
    IOggSectionProbe &probe = OggSectionProbe::Current();
    FVorbisOneSecondRawBytes = 0.0;
    if (!probe.Available())
        return 0.0; // stays stale: measured once the Ogg component can
    CloseCassetteStream();
    int64_t raw = 0;
    double seconds = 0;
    if (probe.Totals(GetFTmpCassetteFileName(), raw, seconds) && seconds != 0) {
        FVorbisOneSecondRawBytes = static_cast<double>(raw) / seconds;
        FVorbisRawBytesStale = false;
    }
    OpenCassetteStream(GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
    return FVorbisOneSecondRawBytes;
}

double TKIVForm::VorbisRawBytesToSeconds(int64_t raw)
{
    return DocumentMath::VorbisRawBytesToSeconds(raw, VorbisOneSecondRawBytes());
}

int64_t TKIVForm::PcmBytesToVorbisRawBytes(int64_t bytes)
{
    return DocumentMath::PcmBytesToVorbisRawBytes(bytes, OneSecondBytes(), VorbisOneSecondRawBytes());
}

int64_t TKIVForm::GetStreamPosition64(TStream &stream) const { return stream.Seek(0, soCurrent); }

int64_t TKIVForm::SeekStream64(TStream &stream, int origin, int64_t offset) const
{
    return stream.Seek(offset, static_cast<TSeekOrigin>(origin));
}

int64_t TKIVForm::GetStreamSize64(TStream &stream) const
{
    const int64_t position = stream.Seek(0, soCurrent);
    const int64_t size = stream.Seek(0, soEnd);
    stream.Seek(position, soBeginning);
    return size;
}

void TKIVForm::OpenFooterStream()
{
    if (!CassTypeIsVorbis())
        return;
    FTmpFooterFileName = WorkingFiles::Footer(FTempFolder);
    CloseCassetteStream();
    OpenCassetteStream(FTmpFooterFileName, fmOpenReadWrite | fmShareDenyWrite);
}

void TKIVForm::OpenSectionStream()
{
    if (!FCassTypeIsVorbis)
        return;
    CloseCassetteStream();
    OpenCassetteStream(GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
}

void TKIVForm::WriteAudioData(const void *data, int64_t length)
{
    if (CassTypeIsVorbis())
        throw Exception("Recording into Ogg Vorbis documents is not available in this build.");
    if (!FCassetteStream)
        throw EWriteError(SWriteError);
    FCassetteStream->WriteBuffer(data, length);
}

int64_t TKIVForm::ReadAudioData(void *buffer, int64_t count)
{
    if (CassTypeIsVorbis() || !FCassetteStream)
        return 0; // Ogg playback joins with the Ogg Vorbis component
    return FCassetteStream->Read(buffer, count);
}

void TKIVForm::PrepareNextPlayBlock(bool)
{
    if (CassTypeIsVorbis() || !FCassetteStream)
        return;
    const int64_t left = GetMessageEnd() - FCassetteStream->GetPosition();
    FPlayBlockSize = left <= PLAY_BLOCK_SIZE ? static_cast<int32_t>(std::max<int64_t>(left, 0)) : PLAY_BLOCK_SIZE;
}

bool TKIVForm::IsAudioEmpty() const { return !FCassetteIn || FSectionCount <= 0; }

bool TKIVForm::IsTextEmpty() const
{
    if (!FCassetteIn)
        return true;
    // The texts in the controls; the date field does not count. Trailing blanks and control
    // characters are no text.
    auto blank = [](const QString &text) {
        for (QChar c : text)
            if (c.unicode() > 0x20)
                return false;
        return true;
    };
    for (const QLineEdit *field : {edClass, edSubject, edProfessor})
        if (field && !blank(field->text()))
            return false;
    for (const TLrRichEdit *edit : {reDigest, reNotes})
        if (edit && !blank(edit->toPlainText()))
            return false;
    return true;
}

void TKIVForm::RefreshDocumentTicker(const std::string &name)
{
    const std::string prefix = mnameTextColor4 + name + "|";
    if (FSectionCount <= 0) {
        SetTickerText(prefix + mnameTextColor1 + " (empty)");
        return;
    }
    const bool ogg = CassTypeIsVorbis();
    const std::string file = ogg ? WorkingFiles::Footer(FTempFolder) : WorkingFiles::Cassette(FTempFolder);
    try {
        std::optional<SectionDirectory> directory;
        if (ogg) {
            TMemoryStream m;
            m.LoadFromFile(file);
            directory = SectionDirectory::ParseFooter(m.Data().data(), m.Data().size());
        } else {
            TFileStream stream(file, fmOpenRead | fmShareDenyNone);
            directory = SectionDirectory::ReadFrom(stream, stream.GetSize(), DIRECTORY_SCAN_LIMIT);
        }
        if (!directory)
            return;
        const int index = directory->IndexOfNumber(FMessageNumber);
        if (index < 0)
            return;
        SetTickerText(SectionTickerText(prefix, mnameTextColor3, FMessageNumber,
                                        TitleText(directory->Entries[static_cast<size_t>(index)].Title)));
    } catch (const std::exception &) {
    }
}
