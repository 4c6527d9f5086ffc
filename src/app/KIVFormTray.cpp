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

TTrayIconEx &TKIVForm::TrayIcon()
{
    if (SysTrayIcon)
        return *SysTrayIcon;
    SysTrayIcon = new TTrayIconEx(this);
    SysTrayIcon->SetHint(QStringLiteral("Quorvel"));
    SysTrayIcon->OnClick = [this](TTrayIconEx &) { SysTrayIconClick(); };
    SysTrayIcon->OnDblClick = [this](TTrayIconEx &) { SysTrayIconDblClick(); };
    PopupMenu1 = CreateTrayMenu(this);
    SysTrayIcon->SetPopupMenu(PopupMenu1);
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TKIVForm::PopupMenu1Popup);
    ConnectMenuItems(PopupMenu1);
    Timer4 = new QTimer(this);
    Timer4->setInterval(1000);
    Timer4->setSingleShot(true);
    connect(Timer4, &QTimer::timeout, this, &TKIVForm::Timer4Timer);
    return *SysTrayIcon;
}

bool TKIVForm::TrayAvailable() const { return SysTrayIcon && SysTrayIcon->IconVisible() && TTrayIconEx::Available(); }

void TKIVForm::ShowMainForm() { TrayIcon().ShowMainForm(); }

void TKIVForm::HideMainForm() { TrayIcon().HideMainForm(); }

void TKIVForm::UpdateTrayIcon()
{
    if (!SysTrayIcon || MainFormClosing)
        return;
    TrayState state;
    state.appActive = FAppActive;
    state.playing = FPlaying;
    state.recording = FRecording;
    if (FTransport) {
        state.playPaused = FTransport->Player.PlayPaused;
        state.recordPaused = FTransport->Recorder.RecordPaused;
    }
    state.transcriptionPausing = FTranscriptionPausing;
    state.recordModeVor = RecordMode == rmVOR;
    const TrayPicture picture = TrayRules::PictureFor(state);
    SysTrayIcon->LoadIcon(QString::fromStdString(FProgramFolder + picture.iconFile));
    SysTrayIcon->SetHint(QString::fromStdString(picture.hint));
}

void TKIVForm::SysTrayIconClick() {}

void TKIVForm::SysTrayIconDblClick() { ShowMainForm(); }

void TKIVForm::PopupMenu1Popup()
{
    TransportState transport;
    transport.playing = FPlaying;
    transport.recording = FRecording;
    ApplyMenuItemStates(PopupMenu1, MenuRules::TrayMenu(transport));
    ApplyMenuItemStates(PopupMenu1, MenuRules::LoopChecks(FLoopMessage));
    ApplyMenuItemStates(PopupMenu1, MenuRules::OnTopChecks(OnTopSetting()));
    MenuItem(PopupMenu1, "TranscriptionMode2")->setChecked(FTranscription);
    // Their commands are not part of the program yet.
    for (const char *name : {"Settings1", "About1"})
        MenuItem(PopupMenu1, name)->setEnabled(false);
}

void TKIVForm::Record1Click()
{
    if (StripAmpersands(MenuItem(PopupMenu1, "Record1")->text().toStdString()) == "Start Recording") {
        FTimer4Tag = 1;
        Timer4->start();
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
    FTimer4Tag = 2;
    Timer4->start();
}

void TKIVForm::Timer4Timer()
{
    Timer4->stop();
    if (FTimer4Tag == 1)
        recButtonClick();
    else if (FTimer4Tag == 2)
        playButtonClick();
}
