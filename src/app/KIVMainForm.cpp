#include "KIVMainForm.h"

#include "app/DialogPlacement.h"
#include "app/MixerLevels.h"

#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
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

#include "SettingsKeys.h"
#include "skins/SkinFiles.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "app/BoxKeyGuard.h"

const std::string AppVersion = "4.5";
const std::string AppBuild = "45081016";
TRecordMode RecordMode = rmNOR;
TKIVForm *KIVForm = nullptr;

TKIVForm::TKIVForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    KIVForm = this;
    // A document without a lecture file takes the kind and quality the settings choose.
    FDocument.NewDocumentIsOgg = [this] { return ReadSetting("NewFileType") == "OGG"; };
    FDocument.NewOggQuality = [this] { return FNewOggQuality; };
    setWindowTitle(QStringLiteral(" Quorvel"));
    resize(388, 322);
    // The handle other processes address this window by; the window's final flags are set above,
    // so the handle never changes.
    FWindowHandle = new WindowHandle([this](int message, const std::string &text) {
        QCoreApplication::postEvent(this, new TKIVMessage(message, text));
    }, this);
    FProgramFolder = IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString());

    // The program's dialogs open centred over this window.
    DialogPlacement::Install([]() -> QWidget * { return KIVForm; });

    // The window's components.
    CreateSkinControls();
    CreateNotesFields();
    BindTransportControls();
    BindHoldButtons();
    BindPanelMouse();
    CreateMenus();
    // The key that closes any menu or box the window opens never acts on the window.
    new BoxKeyGuard(this, [this] { FSkipNextKey = true; });

    InitVolumeLibrary();
    InitMixer();
    SettingsVersionKey = AppVersion;
    FModified = false;

    FShapePointCount = DefaultOutlinePointCount;
    std::copy(DefaultWindowOutline.begin(), DefaultWindowOutline.end(), FShapePoints);

    FDefaultFolder = DefaultDocumentFolder();
    CassChannels = 1;
    CassBits = 8;
    FSampleRate = 44100;
    FPlayRate = FSampleRate;

    CopyOldSettings();
    Registry::WriteString(Hive::CurrentUser, ProgramKeyPath(), "CurrentVersion", AppVersion);
    Registry::WriteString(Hive::CurrentUser, ProgramKeyPath(), "CurrentBuild", AppBuild);
    WriteSetting("KIVHandle", HandleText());
    WriteSetting("KIVVer", SettingsVersionKey);

    LoadSettings();
    FShowAtStart = FNoTray || FOpenQxForm;
    RegisterDocumentType();

    if (!LoadStartSkin())
        return;
    PlaceWindow();
    ApplyStartRecordMode();
    ApplyOnTop();
}

void TKIVForm::PlaceWindow()
{
    // Both values numbers: that position; KIVX missing (or not a number): 30, 30; only KIVY
    // missing: the designed position stays. A window entirely off every screen comes back.
    const int x = StrToIntDef(ReadSetting("KIVX"), INT32_MIN);
    const int y = StrToIntDef(ReadSetting("KIVY"), INT32_MIN);
    if (x == INT32_MIN)
        move(30, 30);
    else if (y != INT32_MIN)
        move(x, y);
    const QRect frame(pos(), size());
    bool visible = QGuiApplication::screens().isEmpty();
    for (const QScreen *screen : QGuiApplication::screens())
        visible = visible || screen->availableGeometry().intersects(frame);
    if (!visible)
        move(30, 30);
}

TKIVForm::~TKIVForm()
{
    FormDestroy();
    if (KIVForm == this)
        KIVForm = nullptr;
}

void TKIVForm::FormDestroy()
{
    if (MainFormClosing)
        return;
    MainFormClosing = true;
    // A running recording is stopped before anything it uses is released, and the working
    // stream is closed before the working files are deleted.
    StopRecordingForClose();
    ReleaseVolumeLibrary();
    CloseCassetteStream();
    if (!FKeepWorkingFiles)
        DeleteSectionTempFiles();
}

void TKIVForm::EndOnSignal()
{
    StopRecordingForClose();
    if (WriteRTFTimer)
        WriteRTFTimer->stop();
    if (FCassetteIn)
        SaveNotes();
    // Nobody may be there to answer the save question (a logout): what is not saved stays in
    // the working files, and the next start recovers it.
    FKeepWorkingFiles = FModified;
    if (!FStartFailed)
        SaveWindowPosition();
    FCloseWithoutQuery = true;
    // Every event loop ends, a dialog's too; the window is freed by the start sequence once its
    // loop has returned, never from inside a loop that may still use it.
    FEnding = true;
    // No command starts any more.
    FBusy = true;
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
    if (FCloseWithoutQuery || QuerySaveChanges()) {
        // The next start opens the window where it was, however it was closed (a window that
        // never started has no place of its own to keep).
        if (!FStartFailed)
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
        RunHoldSteps(FHolds.ReleaseAll(PanelHoldContext()));
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimizing with a tray icon in use hides the window into the tray; restoring brings it
    // back to the front.
    if ((windowState() & Qt::WindowMinimized) && !FNoTray && TrayAvailable())
        QTimer::singleShot(0, this, [this] { HideMainForm(); });
}

void TKIVForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    FShownOnce = true;
    FormShow();
}

void TKIVForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || MainFormClosing)
        return;
    FormHide();
}

void TKIVForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    RestoreFocus();
    // The start-up step runs once, a moment after the window was first drawn.
    if (FStartupInfoPending && Timer9 && !Timer9->isActive())
        Timer9->start();
}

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
