// The receiving side of a second start: open the handed-over document or just come forward.
#include "KIVMainForm.h"

#include <QApplication>

void TKIVForm::WMOpenHandedOverFile()
{
    if (FRecording || FPlaying)
        return;
    if (!QuerySaveChanges())
        return;
    const std::string path = ReadSetting("NewKIVCassette");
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
