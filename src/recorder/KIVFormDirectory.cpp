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
    const bool ogg = Doc().CassTypeIsVorbis();
    if (ogg)
        Doc().OpenFooterStream();
    else if (!Doc().FCassetteStream)
        Doc().OpenCassetteStream(Doc().GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
    Doc().SetCurrentPos(0);
    Doc().FCassetteLocked = false;

    int64_t directoryPos = 0;
    std::string unreadable;
    const std::optional<SectionDirectory> directory = FDocument.ReadWorkingDirectory(ogg, directoryPos, &unreadable);
    if (!directory) {
        // The working directory is damaged, or could not be read (then said so, with the file and
        // the system's reason: that is no damage). The document goes on as an empty one, but under
        // a new default name, so that the next save cannot write over the lecture file it came from.
        const std::string name = ExtractFileName(Doc().CurrentKIVFile);
        Dialogs::MessageBox(this,
                            QString::fromStdString(unreadable.empty()
                                                       ? "File " + name + " is corrupt. Select another Lecture file."
                                                       : "File " + name + " could not be read.\r\n" + unreadable),
                            QString(), mbOK, TMsgDlgType::mtError);
        Doc().CloseCassetteStream();
        Doc().FSampleRate = Doc().FPlayRate = 44100;
        SetCurrentKIVFile(DefaultFileName());
        Doc().FTickerDocText = DocumentTickerItem(Settings.mnameTextColor4, ExtractFileName(Doc().CurrentKIVFile));
        Settings.FClearNotesOnNew = false;
        InitEmptyCassette();
        Settings.FClearNotesOnNew = true;
        LoadNotes();
        return false;
    }

    const int first = FDocument.TakeDirectory(*directory, ogg, directoryPos, Settings.FNewOggQuality);
    SetCassetteIn(true);
    LoadNotes();
    if (first >= 0)
        ShowSectionTitle(SectionTickerText(Doc().FTickerDocText, Settings.mnameTextColor3, Doc().FMessageNumber,
                                           TitleText(directory->Entries[static_cast<size_t>(first)].Title)));
    else
        ShowSectionTitle(Doc().FTickerDocText + Settings.mnameTextColor1 + " (empty)");
    ShowCounter(Doc().MessageDuration(), 0, true);
    SetMessageCaption(std::to_string(Doc().FMessageNumber) + "/" + std::to_string(Doc().FSectionCount));
    ShowTransportHints(false);
    if (ogg)
        Doc().OpenSectionStream();
    WriteFormatSettings();
    return true;
}

void TKIVForm::WriteFooterEntry(int32_t number, int64_t start, int64_t end)
{
    WriteFooterFileEntry(Doc().FTmpFooterFileName, number, start, end, Doc().DocumentFormatWord(),
                         DefaultTitleText(Settings.mnameTextColor1, Settings.mnameTextColor2, Now()));
}

bool TKIVForm::ReadFooterEntry(int32_t number, int64_t &start, int64_t &end)
{
    return ReadFooterFileEntry(Doc().FTmpFooterFileName, number, start, end);
}
