// The main window's reading and writing of the section directory.
#include "app/KIVMainForm.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "platform/Dialogs.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentAudio.h"
#include "recorder/SectionDirectory.h"
#include "recorder/TransportButtons.h"
#include "recorder/WorkingFiles.h"

namespace {
// The panel at rest on a document without a current section: recording is offered, playing only
// where the directory holds (deleted) entries.
void sectionlessButtons(bool play)
{
    TransportButtons::DisableAll();
    PlayButtonState = play ? sbsEnabled : sbsDisabled;
    RecButtonState = MoreButtonState = ExitButtonState = sbsEnabled;
}
} // namespace

void TKIVForm::OfferOnlyWhatTheDocumentCanDo()
{
    // Compressed audio plays and records through the Ogg Vorbis component; without it the panel
    // offers neither rather than buttons that do nothing.
    if (CassTypeIsVorbis() && !OggSectionProbe::Current().Available()) {
        TransportButtons::DisableAll();
        MoreButtonState = ExitButtonState = sbsEnabled;
    }
}

uint32_t TKIVForm::DocumentFormatWord()
{
    if (CassTypeIsVorbis())
        return MakeOggFormatWord(FOggQuality, static_cast<uint32_t>(FSampleRate));
    return MakePcmFormatWord(CassChannels, CassBits, static_cast<uint32_t>(FSampleRate));
}

bool TKIVForm::SeekFooterMagic(TStream &stream, uint32_t &word)
{
    uint8_t bytes[4] = {};
    if (CassTypeIsVorbis()) {
        stream.Seek(0, soBeginning);
        word = stream.Read(bytes, 4) == 4 ? GetLE32(bytes) : 0;
        return word == DIRECTORY_MAGIC;
    }
    const int64_t size = stream.GetSize();
    const int64_t pos = FindDirectoryMagic(stream, size, DIRECTORY_SCAN_LIMIT, true);
    if (pos < 0) {
        word = 0;
        return false;
    }
    stream.Seek(pos + 4, soBeginning);
    word = DIRECTORY_MAGIC;
    return true;
}

bool TKIVForm::ReadCassetteFooter()
{
    const bool ogg = CassTypeIsVorbis();
    if (ogg)
        OpenFooterStream();
    else if (!FCassetteStream)
        OpenCassetteStream(GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
    SetCurrentPos(0);
    FCassetteLocked = false;

    std::optional<SectionDirectory> directory;
    int64_t directoryPos = 0;
    if (FCassetteStream) {
        try {
            TStream &stream = *FCassetteStream;
            const int64_t size = stream.GetSize();
            if (ogg) {
                std::vector<uint8_t> bytes(static_cast<size_t>(size));
                stream.Seek(0, soBeginning);
                stream.ReadBuffer(bytes.data(), size);
                directory = SectionDirectory::ParseFooter(bytes.data(), bytes.size());
                if (directory && !IsAcceptedSampleRate(directory->FormatWord & 0xFFFF))
                    directory.reset();
            } else {
                directory = SectionDirectory::ReadFrom(stream, size, DIRECTORY_SCAN_LIMIT, &directoryPos);
            }
        } catch (const std::exception &) {
            directory.reset();
        }
    }

    if (!directory) {
        // The working directory is damaged. The document goes on as an empty one, but under a
        // new default name, so that the next save cannot write over the lecture file it came from.
        Dialogs::MessageBox(this,
                            QString::fromStdString("File " + ExtractFileName(CurrentKIVFile) +
                                                   " is corrupt. Select another Lecture file."),
                            QString(), mbOK, TMsgDlgType::mtError);
        CloseCassetteStream();
        FSampleRate = FPlayRate = 44100;
        SetCurrentKIVFile(DefaultFileName());
        FTickerDocText = mnameTextColor4 + ExtractFileName(CurrentKIVFile) + "|";
        FClearNotesOnNew = false;
        InitEmptyCassette();
        FClearNotesOnNew = true;
        LoadNotes();
        return false;
    }

    const TFormatInfo format = DecodeFormatWord(directory->FormatWord, FNewOggQuality);
    CassChannels = format.Channels;
    CassBits = format.Bits;
    FSampleRate = FPlayRate = static_cast<int32_t>(format.SampleRate);
    FOggQuality = format.OggQuality;

    FCassetteLocked = directory->HasIrregularEntry();
    // Ranges that leave the audio lock the document too; they are clamped for playing.
    const int64_t audioEnd = ogg ? INT64_MAX : directoryPos;
    if (!ogg && !directory->RangesWithin(audioEnd))
        FCassetteLocked = true;
    FSectionCount = directory->SectionCount();
    const int first = directory->FirstLiveIndex();
    if (FSectionCount > 0 && first >= 0) {
        const TSectionEntry &entry = directory->Entries[static_cast<size_t>(first)];
        FMessageNumber = entry.Number;
        int64_t start = entry.Start, end = entry.End;
        if (!ogg) {
            end = std::min(end, audioEnd);
            start = std::min(start, end);
        }
        SetMessageStart(start);
        SetMessageEnd(end);
        SetCassetteIn(true);
        LoadNotes();
        SetCurrentPos(GetMessageStart());
        const std::string title = TitleText(entry.Title);
        FSectionName = SectionNameOf(title);
        SetTickerText(SectionTickerText(FTickerDocText, mnameTextColor3, FMessageNumber, title));
        TransportButtons::RecordingStopped();
    } else {
        FMessageNumber = 0;
        SetMessageStart(0);
        SetMessageEnd(0);
        SetCurrentPos(0);
        FSectionName.clear();
        SetCassetteIn(true);
        LoadNotes();
        SetTickerText(FTickerDocText + mnameTextColor1 + " (empty)");
        sectionlessButtons(!directory->Entries.empty());
    }
    FVorbisRawBytesStale = true;
    ShowCounter(MessageDuration(), 0, true);
    SetMessageCaption(std::to_string(FMessageNumber) + "/" + std::to_string(FSectionCount));
    TransportButtons::SetSectionStates(FMessageNumber, FSectionCount);
    OfferOnlyWhatTheDocumentCanDo();
    ShowTransportHints(false);
    if (ogg)
        OpenSectionStream();
    WriteFormatSettings();
    return true;
}

void TKIVForm::WriteFooterEntry(int32_t number, int64_t start, int64_t end)
{
    WriteFooterFileEntry(FTmpFooterFileName, number, start, end, DocumentFormatWord(),
                         DefaultTitleText(mnameTextColor1, mnameTextColor2, Now()));
}

bool TKIVForm::ReadFooterEntry(int32_t number, int64_t &start, int64_t &end)
{
    return ReadFooterFileEntry(FTmpFooterFileName, number, start, end);
}
