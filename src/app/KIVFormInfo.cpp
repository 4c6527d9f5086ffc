// The start-up information box of the main window: shown once, a moment after the window was
// first drawn, unless the user asked not to see it again (ShowInfo "OFF"); and again whenever
// "Show Startup Dialog" is chosen.
#include "KIVMainForm.h"

#include <QApplication>
#include <QTimer>
#include <memory>

#include "app/InfoRecUnit.h"
#include "app/ModalBoxes.h"
#include "platform/UserInterface.h"

namespace {
// Shows the start-up information box modally (the start-up step and the menu items).
void ShowStartupInfo(TKIVForm &form)
{
    const bool skipBefore = form.Keys.FSkipNextKey;
    bool shown = false;
    RunModalBox(form, [&form, &shown] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto box = std::make_unique<TInfoRecForm>(form);
        QApplication::restoreOverrideCursor();
        // The box opens by itself at start: through the services, so that a run without a person
        // at the screen never waits for it.
        return UserInterface::Current()->RunModal(box->windowTitle().toStdString(), [&box, &shown] {
            shown = true;
            return box->exec();
        });
    });
    // A box that was not shown took no key from the window.
    if (!shown)
        form.Keys.FSkipNextKey = skipBefore;
}
} // namespace

void TKIVForm::Timer9Timer()
{
    Window.Timer9->stop();
    if (!Window.FStartupInfoPending || Window.FEnding)
        return;
    // A command waiting for the disk with the window going on runs its timers: the box opens
    // once the command has ended, never inside it.
    if (Doc().FBusy) {
        Window.Timer9->start();
        return;
    }
    ApplyOnTop();
    Window.FStartupInfoPending = false;
    const std::string showInfo = ReadSetting("ShowInfo");
    if (!showInfo.empty() && showInfo != "ON")
        return;
    ShowStartupInfo(*this);
    SaveSettings();
}

// "Show Startup Dialog": the box, modally, then the settings saved.
void TKIVForm::AvailableSpace1Click()
{
    ShowStartupInfo(*this);
    SaveSettings();
    // The box may have stayed open while a hot key started the transport: its stream stays.
    if (!FPlaying && !FRecording)
        Doc().CloseCassetteStream();
}
