// Main-window methods whose components are not part of the program yet. Each one moves to its
// subsystem's folder when that subsystem lands, and this file shrinks to nothing.
#include "KIVMainForm.h"

void TKIVForm::ApplyVolumeHints() {}
void TKIVForm::ApplyHotKeySettings() {}
void TKIVForm::ApplyLoopMenu() {}
void TKIVForm::ApplyNotesFont() {}
void TKIVForm::OpenStartDocument(const std::string &) {}
void TKIVForm::AddRecentFile(const std::string &) {}
bool TKIVForm::QuerySaveChanges()
{
    SaveSettings();
    return true;
}
void TKIVForm::OpenCassetteOrNew(const std::string &) {}
void TKIVForm::CloseCassetteStream() {}
void TKIVForm::ClearScope() {}
void TKIVForm::ShowMainForm()
{
    showNormal();
    raise();
}
void TKIVForm::ShowOutVolume() {}
void TKIVForm::DeleteSectionTempFiles() {}
bool TKIVForm::TrayAvailable() const { return false; }
void TKIVForm::HideMainForm() { hide(); }
