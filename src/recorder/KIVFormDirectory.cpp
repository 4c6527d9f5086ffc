// The main window's reading and writing of the section directory.
#include "app/KIVMainForm.h"

#include <QDateTime>
#include <string>
#include <utility>
#include <vector>

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "base/Exceptions.h"
#include "platform/Dialogs.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentAudio.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

// Moves the audio working files of folder that the document does not hold as saved to names of
// their own beside them, where no new document deletes them; returns the names they have now.
// A directory that cannot be read says nothing of the audio before it: since the last save (a
// recording, a rearrangement) it may be the only copy of what was recorded.
std::vector<std::string> keepUnsavedAudio(const std::string &folder, bool ogg, const std::string &document)
{
    std::vector<std::pair<std::string, std::string>> files;
    const std::string stem =
        folder + "Quorvel kept " + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")).toStdString();
    if (ogg) {
        if (RecordingRecovery::SavedInOgg(folder, document))
            return {};
        for (int n : WorkingFiles::SectionFileNumbers(folder))
            if (FileSizeOf(WorkingFiles::SectionFile(folder, n)) > 0)
                files.emplace_back(WorkingFiles::SectionFile(folder, n), stem + " section " + std::to_string(n) + ".ogg");
    } else {
        const std::string cassette = WorkingFiles::Cassette(folder);
        if (FileSizeOf(cassette) > static_cast<int64_t>(DIRECTORY_HEADER_SIZE) && !RecordingRecovery::SavedIn(cassette, document))
            files.emplace_back(cassette, stem + ".cas");
    }
    std::vector<std::string> kept;
    for (const auto &[from, name] : files) {
        const std::string to = RecordingRecovery::RecoveredFileName(name);
        if (WorkingFiles::MoveFileVerified(from, to))
            kept.push_back(to);
    }
    return kept;
}

} // namespace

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
        Doc().CloseCassetteStream();
        const std::vector<std::string> kept = keepUnsavedAudio(Doc().FTempFolder, ogg, Doc().CurrentKIVFile);
        if (!kept.empty()) {
            std::string text = "The audio recorded or changed since the document was last saved is kept in:";
            for (const std::string &file : kept)
                text += "\r\n\t" + file;
            Dialogs::MessageBox(this, QString::fromStdString(text), QStringLiteral("Quorvel"), mbOK, TMsgDlgType::mtWarning);
        }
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
