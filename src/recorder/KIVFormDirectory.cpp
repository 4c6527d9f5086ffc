// The main window's reading and writing of the section directory.
#include "app/KIVMainForm.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "platform/Dialogs.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentAudio.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

bool TKIVForm::ReadCassetteFooter()
{
    const bool ogg = CassTypeIsVorbis();
    if (ogg)
        OpenFooterStream();
    else if (!FCassetteStream)
        OpenCassetteStream(GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
    SetCurrentPos(0);
    FCassetteLocked = false;

    int64_t directoryPos = 0;
    const std::optional<SectionDirectory> directory = FDocument.ReadWorkingDirectory(ogg, directoryPos);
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

    const int first = FDocument.TakeDirectory(*directory, ogg, directoryPos, FNewOggQuality);
    SetCassetteIn(true);
    LoadNotes();
    if (first >= 0)
        SetTickerText(SectionTickerText(FTickerDocText, mnameTextColor3, FMessageNumber,
                                        TitleText(directory->Entries[static_cast<size_t>(first)].Title)));
    else
        SetTickerText(FTickerDocText + mnameTextColor1 + " (empty)");
    ShowCounter(MessageDuration(), 0, true);
    SetMessageCaption(std::to_string(FMessageNumber) + "/" + std::to_string(FSectionCount));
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
