// Main-window methods whose components are not part of the program yet. Each one moves to its
// subsystem's folder when that subsystem lands, and this file shrinks to nothing.
#include "KIVMainForm.h"

void TKIVForm::ApplyVolumeHints() {}
void TKIVForm::ApplyHotKeySettings() {}
void TKIVForm::ApplyLoopMenu() {}
void TKIVForm::ApplyNotesFont() {}
// Notes part files (pending: the notes subsystem writes and reads them). The names already
// follow the notes base name of the working folder, so the container carries whatever is there.
void TKIVForm::GetNotesFileNames(int n, std::string &stringsFile, std::string &digestFile, std::string &notesFile)
{
    const std::string ext = ExtractFileExt(FTmpRTFFileName);
    const std::string stem = FTmpRTFFileName.substr(0, FTmpRTFFileName.size() - ext.size());
    const std::string suffix = "_" + std::to_string(n) + ext;
    stringsFile = stem + "_Strings" + suffix;
    digestFile = stem + "_Digest" + suffix;
    notesFile = stem + "_Notes" + suffix;
}
void TKIVForm::SaveNotes() {}
void TKIVForm::LoadNotes() {}
void TKIVForm::ClearNotes() {}
void TKIVForm::DeleteNotesFiles()
{
    std::string files[3];
    GetNotesFileNames(0, files[0], files[1], files[2]);
    for (const auto &file : files)
        DeleteFile(file);
}
void TKIVForm::ClearScope() {}
void TKIVForm::ShowMainForm()
{
    showNormal();
    raise();
}
void TKIVForm::ShowOutVolume() {}
void TKIVForm::StopRecordingForClose() {}
bool TKIVForm::TrayAvailable() const { return false; }
void TKIVForm::HideMainForm() { hide(); }
