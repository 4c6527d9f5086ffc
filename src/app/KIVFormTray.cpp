// The main window's tray icon: its picture and hint follow the recorder, its menu drives the
// recorder, and the window hides into it only while the icon is really in a tray.
#include "KIVMainForm.h"

#include "app/MainMenus.h"
#include "app/MenuItemApply.h"
#include "app/MenuRules.h"
#include "app/ShellUtils.h"
#include "app/TrayIconEx.h"
#include "app/TrayRules.h"
#include "recorder/Transport.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {
QAction *MenuItem(QMenu *menu, const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); }
} // namespace

// The tray icon and its menu, made on first use.
TTrayIconEx &TKIVForm::TrayIcon()
{
    if (Tray.SysTrayIcon)
        return *Tray.SysTrayIcon;
    Tray.SysTrayIcon = new TTrayIconEx(this);
    Tray.SysTrayIcon->SetHint(QStringLiteral("Quorvel"));
    Tray.SysTrayIcon->OnClick = [this](TTrayIconEx &) { SysTrayIconClick(); };
    Tray.SysTrayIcon->OnDblClick = [this](TTrayIconEx &) { SysTrayIconDblClick(); };
    Tray.PopupMenu1 = CreateTrayMenu(this);
    Tray.SysTrayIcon->SetPopupMenu(Tray.PopupMenu1);
    connect(Tray.PopupMenu1, &QMenu::aboutToShow, this, &TKIVForm::PopupMenu1Popup);
    ConnectMenuItems(Tray.PopupMenu1);
    Tray.Timer4 = new QTimer(this);
    Tray.Timer4->setInterval(1000);
    Tray.Timer4->setSingleShot(true);
    connect(Tray.Timer4, &QTimer::timeout, this, &TKIVForm::Timer4Timer);
    return *Tray.SysTrayIcon;
}


// Restores and shows the main window (the tray's "show" action).
void TKIVForm::ShowMainForm()
{
    const bool inTray = !isVisible() || isMinimized();
    TrayIcon().ShowMainForm();
    if (inTray)
        TrayMoveDone();
}

void TKIVForm::HideMainForm() { TrayIcon().HideMainForm(); }

// The exit button and Esc. With the tray icon turned off the button is "Close" and closes the
// window. A desktop without a tray keeps the window on the task bar instead: minimizing there
// never stops a take or ends the program.
void TKIVForm::MinimizeToTray()
{
    if (!Tray.Available()) {
        if (Settings.FNoTray)
            close();
        else
            showMinimized();
        return;
    }
    HideMainForm();
    TrayMoveDone();
}

// The tray picture and hint for the recorder's state.
void TKIVForm::UpdateTrayIcon()
{
    if (!Tray.SysTrayIcon || Window.MainFormClosing)
        return;
    TrayState state;
    state.appActive = Window.FAppActive;
    state.playing = FPlaying;
    state.recording = FRecording;
    if (View.FTransport) {
        state.playPaused = View.FTransport->Player.PlayPaused;
        state.recordPaused = View.FTransport->Recorder.RecordPaused;
    }
    state.transcriptionPausing = View.FTranscriptionPausing;
    state.recordModeVor = RecordMode == rmVOR;
    const TrayPicture picture = TrayRules::PictureFor(state);
    Tray.SysTrayIcon->LoadIcon(QString::fromStdString(FProgramFolder + picture.iconFile));
    Tray.SysTrayIcon->SetHint(QString::fromStdString(picture.hint));
}

void TKIVForm::TrayMoveDone()
{
    if (!TrayRules::TrayInUse(Settings.FNoTray, Tray.Available()))
        return;
    Window.FAppActive = true;
    UpdateTrayIcon();
}

void TKIVForm::SysTrayIconClick() {}

void TKIVForm::SysTrayIconDblClick() { ShowMainForm(); }

void TKIVForm::PopupMenu1Popup()
{
    TransportState transport;
    transport.playing = FPlaying;
    transport.recording = FRecording;
    ApplyMenuItemStates(Tray.PopupMenu1, MenuRules::TrayMenu(transport));
    ApplyMenuItemStates(Tray.PopupMenu1, MenuRules::LoopChecks(Settings.FLoopMessage));
    ApplyMenuItemStates(Tray.PopupMenu1, MenuRules::OnTopChecks(OnTopSetting()));
    MenuItem(Tray.PopupMenu1, "TranscriptionMode2")->setChecked(Settings.FTranscription);
}

void TKIVForm::Record1Click()
{
    if (StripAmpersands(MenuItem(Tray.PopupMenu1, "Record1")->text().toStdString()) == "Start Recording") {
        Tray.FTimer4Tag = 1;
        Tray.Timer4->start();
    } else {
        stopButtonClick();
    }
}

void TKIVForm::Play1Click()
{
    if (FPlaying) {
        stopButtonClick();
        return;
    }
    Tray.FTimer4Tag = 2;
    Tray.Timer4->start();
}

void TKIVForm::Timer4Timer()
{
    Tray.Timer4->stop();
    if (Tray.FTimer4Tag == 1)
        recButtonClick();
    else if (Tray.FTimer4Tag == 2)
        playButtonClick();
}
