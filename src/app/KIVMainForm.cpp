#include "KIVMainForm.h"

#include "app/DialogPlacement.h"
#include "app/WindowDiskWait.h"
#include "app/MixerLevels.h"
#include "app/PanelHoldInput.h"
#include "app/PanelMouse.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QWindowStateChangeEvent>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <climits>
#include <algorithm>
#include <utility>

#include "SettingsKeys.h"
#include "skins/SkinFiles.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "app/BoxKeyGuard.h"
#include "app/DateUnit.h"
#include "dormant/AppExec.h"

const std::string AppVersion = "4.5";
const std::string AppBuild = "45081016";
TRecordMode RecordMode = rmNOR;
TKIVForm *KIVForm = nullptr;

namespace {
// Positions the window from KIVX / KIVY.
void PlaceWindow(TKIVForm &form)
{
    // Both values numbers: that position; KIVX missing (or not a number): 30, 30; only KIVY
    // missing: the designed position stays. A window entirely off every screen comes back.
    const int x = StrToIntDef(form.ReadSetting("KIVX"), INT32_MIN);
    const int y = StrToIntDef(form.ReadSetting("KIVY"), INT32_MIN);
    if (x == INT32_MIN)
        form.move(30, 30);
    else if (y != INT32_MIN)
        form.move(x, y);
    const QRect frame(form.pos(), form.size());
    bool visible = QGuiApplication::screens().isEmpty();
    for (const QScreen *screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(frame);
    if (!visible)
        form.move(30, 30);
}

// The record mode of the last session (RecMode), then every transport button at rest.
void ApplyStartRecordMode(TKIVForm &form)
{
    const std::string mode = form.ReadSetting("RecMode");
    if (mode.empty() || mode == "NOR")
        form.SetNorMode();
    else if (mode == "VOR")
        form.SetVorMode();
    form.DisableAllButtons();
}

// The settings of the versions before 4.5, each copied once into this version's key.
void CopyOldSettings(TKIVForm &form)
{
    for (const char *version : {"4.0", "4.2", "4.3"}) {
        const std::string mark = std::string("OLDRegCopied") + (std::string(version).erase(1, 1));
        if (form.ReadSetting(mark) == "YES")
            continue;
        const std::string oldKey = SettingsKeyPath(version);
        const auto path = Registry::ReadString(Hive::CurrentUser, oldKey, "KIVPath");
        if (path && !path->empty()) {
            for (const auto &name : Registry::ValueNames(Hive::CurrentUser, oldKey))
                form.WriteSetting(name, Registry::ReadString(Hive::CurrentUser, oldKey, name).value_or(""));
            Registry::DeleteKey(Hive::CurrentUser, oldKey);
        }
        form.WriteSetting(mark, "YES");
    }
}
} // namespace

TKIVForm::TKIVForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    KIVForm = this;
    // A document without a lecture file takes the kind and quality the settings choose.
    FDocument.NewDocumentIsOgg = [this] { return ReadSetting("NewFileType") == "OGG"; };
    FDocument.NewOggQuality = [this] { return Settings.FNewOggQuality; };
    setWindowTitle(QStringLiteral(" Quorvel"));
    resize(388, 322);
    // The handle other processes address this window by; the window's final flags are set above,
    // so the handle never changes.
    FWindowHandle = new WindowHandle([this](int message, const std::string &text) {
        QCoreApplication::postEvent(this, new TKIVMessage(message, text));
    }, this);
    FProgramFolder = IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString());

    AppExec = new TAppExec(this);
    AppExec->ChangeDir = false;
    AppExec->Wait = false;
    AppExec->SetWindowState(wsNormal);

    // The program's dialogs open centred over this window.
    DialogPlacement::Install([]() -> QWidget * { return KIVForm; });

    // The window's components.
    CreateSkinControls();
    CreateNotesFields();
    BindTransportControls();
    BindHoldButtons(*this);
    BindPanelMouse(*this);
    CreateMenus();
    // The key that closes any menu or box the window opens never acts on the window.
    new BoxKeyGuard(this, [this] { Keys.FSkipNextKey = true; }, [this] { Keys.FSkipNextKey = false; });

    InitVolumeLibrary();
    Window.FStartWorkPending = DeferStartWork;
    if (!Window.FStartWorkPending)
        InitMixer();
    SettingsVersionKey = AppVersion;
    Doc().FModified = false;

    Window.FShapePointCount = DefaultOutlinePointCount;
    std::copy(DefaultWindowOutline.begin(), DefaultWindowOutline.end(), Window.FShapePoints);

    FDefaultFolder = DefaultDocumentFolder();
    Doc().CassChannels = 1;
    Doc().CassBits = 8;
    Doc().FSampleRate = 44100;
    Doc().FPlayRate = Doc().FSampleRate;

    CopyOldSettings(*this);
    Registry::WriteString(Hive::CurrentUser, ProgramKeyPath(), "CurrentVersion", AppVersion);
    Registry::WriteString(Hive::CurrentUser, ProgramKeyPath(), "CurrentBuild", AppBuild);
    WriteSetting("KIVHandle", HandleText());
    WriteSetting("KIVVer", SettingsVersionKey);

    LoadSettings();
    Window.FShowAtStart = Settings.FNoTray || Settings.FOpenQxForm;
    if (!Window.FStartWorkPending)
        RegisterDocumentType();

    if (!LoadStartSkin())
        return;
    PlaceWindow(*this);
    ApplyStartRecordMode(*this);
    ApplyOnTop();
    // From here on a long file operation that holds the document busy (a save, an open, the start
    // and the stop of a compressed recording) waits for the disk with the window's events going on;
    // not while the sound card runs (its buffers would arrive in the middle of a command) nor once
    // the window ends.
    FDiskWait = std::make_unique<WindowDiskWait>(Doc().FBusy, [this] {
        return Doc().FBusy && !AudioRunning() && !Window.FEnding && !Window.MainFormClosing;
    });
    // The settings and the skin are read: every folder taken from here on is looked at first.
    // What the working folder taken above holds is looked at by the start, or else before that
    // folder is used or left.
    FRecoverOnTaking = true;
}

bool TKIVForm::DeferStartWork = false;

// What the start leaves until the window was first drawn: probing the sound card's mixer (ALSA
// reads its whole configuration), the date picker and the desktop's registration of the
// document type. Runs once.
void TKIVForm::FinishStart()
{
    if (!Window.FStartWorkPending || Window.MainFormClosing || Window.FEnding)
        return;
    Window.FStartWorkPending = false;
    Registry::Batch batch;
    // The mixer opens as it does before the settings are read, on the wave volume; the card's
    // next change reads the chosen one.
    const bool master = std::exchange(Settings.FVolumeMaster, false);
    InitMixer();
    Settings.FVolumeMaster = master;
    ShowOutVolume();
    RegisterDocumentType();
    if (!Tray.SysTrayIcon)
        SetNoTray(Settings.FNoTray);
    if (!DateForm)
        DateForm = new TDateForm(this);
}

TKIVForm::~TKIVForm()
{
    // The teardown waits for the disk where it is: no event may reach a window going away.
    FDiskWait.reset();
    FormDestroy();
    // The key guard reports into this window: it goes before the window's own parts do, since
    // the widget's teardown (hiding, losing the focus) still sends it events.
    qDeleteAll(findChildren<BoxKeyGuard *>(Qt::FindDirectChildrenOnly));
    if (KIVForm == this)
        KIVForm = nullptr;
}

// The window's left and top to KIVX and KIVY.
void TKIVForm::SaveWindowPosition()
{
    WriteSetting("KIVX", IntToStr(x()));
    WriteSetting("KIVY", IntToStr(y()));
}

// Teardown: stops a recording, releases the volume library, closes and deletes working files.
void TKIVForm::FormDestroy()
{
    if (Window.MainFormClosing)
        return;
    Window.MainFormClosing = true;
    // A running recording is stopped before anything it uses is released, and the working
    // stream is closed before the working files are deleted.
    View.StopRecordingForClose();
    ReleaseVolumeLibrary();
    Doc().CloseCassetteStream();
    // Working files that could not all be removed stay with the note that names their document,
    // so that the next start finds them saved (or given up) and files nothing of them twice.
    if (!Window.FKeepWorkingFiles && !DeleteSectionTempFiles())
        Doc().FTempFolderLock.Leave();
}

// The session ends or the program is told to terminate: a running recording is filed, the
// notes are written, and the program ends without asking; unsaved work stays in the working
// files, where the next start recovers it.
void TKIVForm::EndOnSignal()
{
    // The window is ending: what is filed and written from here on waits for the disk without
    // running the window's events, so that no timer opens a box nobody may be there to answer.
    Window.FEnding = true;
    View.StopRecordingForClose();
    if (Notes.WriteRTFTimer)
        Notes.WriteRTFTimer->stop();
    if (Doc().FCassetteIn)
        SaveNotes();
    // Nobody may be there to answer the save question (a logout): what is not saved stays in
    // the working files, and the next start recovers it.
    Window.FKeepWorkingFiles = Doc().FModified;
    if (!Window.FStartFailed)
        SaveWindowPosition();
    Window.FCloseWithoutQuery = true;
    // Every event loop ends, a dialog's too (FEnding, set above); the window is freed by the start
    // sequence once its loop has returned, never from inside a loop that may still use it.
    // No command starts any more.
    Doc().FBusy = true;
    QCoreApplication::quit();
    // A dialog that is open ends as if cancelled, so that its loop returns too (before the main
    // loop runs, quitting alone would not end it).
    while (QWidget *modal = QApplication::activeModalWidget()) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog)
            break;
        dialog->done(QDialog::Rejected);
        if (QApplication::activeModalWidget() == modal)
            break;
    }
}

void TKIVForm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: the window closes only when the save prompt lets it.
    if (Window.FCloseWithoutQuery || QuerySaveChanges()) {
        // The next start opens the window where it was, however it was closed (a window that
        // never started has no place of its own to keep).
        if (!Window.FStartFailed)
            SaveWindowPosition();
        event->accept();
    } else {
        event->ignore();
    }
}

void TKIVForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // With the focus gone no key release would come: every hold ends.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        ReleaseAllHolds(*this);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimizing with a tray icon in use (from the window's button, the window manager's menu or
    // a key of the desktop) hides the window into the tray; going there and being restored both
    // show the active tray picture.
    const bool wasMinimized = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized;
    if ((windowState() & Qt::WindowMinimized) && !Settings.FNoTray && Tray.Available()) {
        TrayMoveDone();
        QTimer::singleShot(0, this, [this] { HideMainForm(); });
    } else if (wasMinimized && !(windowState() & Qt::WindowMinimized)) {
        TrayMoveDone();
    }
}

void TKIVForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    Window.FShownOnce = true;
    FormShow();
}

void TKIVForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || Window.MainFormClosing)
        return;
    FormHide();
}

void TKIVForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    Window.RestoreFocus(*this);
    if (Window.FStartWorkPending)
        QTimer::singleShot(0, this, [this] { FinishStart(); });
    // The start-up step runs once, a moment after the window was first drawn.
    if (Window.FStartupInfoPending && Window.Timer9 && !Window.Timer9->isActive())
        Window.Timer9->start();
}

// The main window's handle as other processes address it, in decimal.
std::string TKIVForm::HandleText() const
{
    return FWindowHandle && FWindowHandle->Listening() ? std::to_string(FWindowHandle->Handle()) : std::string();
}

void TKIVForm::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TKIVMessage *>(event);
    if (!message)
        return QWidget::customEvent(event);
    switch (message->Message) {
    case WM_OPENHANDEDOVERFILE: WMOpenHandedOverFile(message->Text); break;
    case WM_SHOWMAINWINDOW: WMShowMainWindow(); break;
    case WM_VOLUMECHANGED: WMVolumeChanged(); break;
    case WM_OUTDEVICECHANGED: WMOutDeviceChanged(); break;
    case WM_INDEVICECHANGED: WMInDeviceChanged(StrToInt64Def(message->Text, -1)); break;
    default: break;
    }
}
