// The receiving side of a second start: open the handed-over document or just come forward.
#include "KIVMainForm.h"

#include <QTimer>

#include "app/ModalBoxes.h"

namespace {

// A box, a dialog or a menu still shows and acts on the open document (a section list deletes
// by its lines, a rearrangement saves its order), and a long operation still works on it: a
// document opened under them would be acted on with the old one's data. A recording or a
// playback goes on until Stop; the document waits for it.
bool mustWait(TKIVForm &form)
{
    return form.Doc().FBusy || form.FRecording || form.FPlaying || ModalOrMenuOpen() || form.Window.MainFormClosing;
}

void openHandedOver(TKIVForm &form, const std::string &handedOver)
{
    if (!form.QuerySaveChanges())
        return;
    // The path travels with the message, so two quick second starts cannot overwrite each
    // other's document in the shared setting; the setting is the fallback.
    const std::string path = handedOver.empty() ? form.ReadSetting("NewKIVCassette") : handedOver;
    // The file is checked before anything of the open document is given up: a damaged or
    // foreign file gets its message and the current document stays.
    // The open takes the file's name only once it is read: a refused open leaves the open
    // document its own name.
    if (FileExists(path) && form.CheckLectureFile(path))
        form.OpenCheckedDocument(path);
    form.Doc().CloseCassetteStream();
    form.ShowMainForm();
}

// Opens the waiting documents one after the other, as they would have opened had the window
// been free when each came: the last stays open, each is in the recent files, and each asks
// about unsaved changes of the one before. While the window is not free they wait.
void openWaitingHandOvers(TKIVForm &form)
{
    TMainWindowState &window = form.Window;
    // A box of an open below (the save question) may take more hand-overs: the loop gets them.
    if (window.FOpeningHandOvers)
        return;
    window.FOpeningHandOvers = true;
    while (!window.FHandOvers.empty() && !mustWait(form)) {
        const std::string path = window.FHandOvers.front();
        window.FHandOvers.pop_front();
        openHandedOver(form, path);
    }
    window.FOpeningHandOvers = false;
    if (window.FHandOvers.empty())
        return;
    if (!window.HandOverTimer) {
        window.HandOverTimer = new QTimer(&form);
        window.HandOverTimer->setSingleShot(true);
        window.HandOverTimer->setInterval(200);
        QObject::connect(window.HandOverTimer, &QTimer::timeout, &form, [&form] { openWaitingHandOvers(form); });
    }
    window.HandOverTimer->start();
}

} // namespace

void TKIVForm::WMOpenHandedOverFile(const std::string &handedOver)
{
    Window.FHandOvers.push_back(handedOver);
    openWaitingHandOvers(*this);
}

void TKIVForm::WMShowMainWindow()
{
    ShowMainForm();
    activateWindow();
    raise();
}
