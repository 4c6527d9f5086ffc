// The receiving side of a second start: open the handed-over document or just come forward.
#include "KIVMainForm.h"

#include <QApplication>

void TKIVForm::WMOpenHandedOverFile(const std::string &handedOver)
{
    if (FRecording || FPlaying)
        return;
    if (!QuerySaveChanges())
        return;
    // The path travels with the message, so two quick second starts cannot overwrite each
    // other's document in the shared setting; the setting is the fallback.
    const std::string path = handedOver.empty() ? ReadSetting("NewKIVCassette") : handedOver;
    if (FileExists(path)) {
        CurrentKIVFile = path;
        SetCurrentFolder(ExtractFilePath(path));
        const std::string name = ExtractFileName(path);
        FTickerDocText = mnameTextColor4 + name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + "|";
        ClearScope();
        CloseCassetteStream();
        OpenCassetteOrNew(CurrentKIVFile);
    }
    CloseCassetteStream();
    ShowMainForm();
}

void TKIVForm::WMShowMainWindow()
{
    ShowMainForm();
    activateWindow();
    raise();
}
