// The receiving side of a second start: open the handed-over document or just come forward.
#include "KIVMainForm.h"

#include <QApplication>
#include <QTimer>

void TKIVForm::WMOpenHandedOverFile(const std::string &handedOver)
{
    if (FBusy) {
        // A save, an open or another long operation is running: the document comes after it.
        QTimer::singleShot(200, this, [this, handedOver] { WMOpenHandedOverFile(handedOver); });
        return;
    }
    if (FRecording || FPlaying)
        return;
    if (!QuerySaveChanges())
        return;
    // The path travels with the message, so two quick second starts cannot overwrite each
    // other's document in the shared setting; the setting is the fallback.
    const std::string path = handedOver.empty() ? ReadSetting("NewKIVCassette") : handedOver;
    // The file is checked before anything of the open document is given up: a damaged or
    // foreign file gets its message and the current document stays.
    if (FileExists(path) && CheckLectureFile(path)) {
        SetCurrentKIVFile(path);
        OpenCheckedDocument(path);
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
