#include "KIVMainForm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPolygon>
#include <QRegion>
#include <QScreen>
#include <QStandardPaths>
#include <climits>
#include <iterator>

#include "SettingsKeys.h"
#include "ShellUtils.h"
#include "platform/Shell.h"
#include "recorder/WorkingFiles.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"

const std::string AppVersion = "4.5";
const std::string AppBuild = "45081016";
TRecordMode RecordMode = rmNOR;
TKIVForm *KIVForm = nullptr;

namespace {

// The default outline of the main window: a 641 x 461 rectangle with stepped corners, closed by
// repeating the first point. The top-right corner is deliberately not the mirror of the top-left.
const int DefaultShape[][2] = {
    {9, 0}, {9, 1}, {6, 1}, {6, 2}, {4, 2}, {4, 3}, {3, 3}, {3, 4}, {2, 4}, {2, 6}, {1, 6},
    {1, 9}, {0, 9}, {0, 451}, {1, 451}, {1, 454}, {2, 454}, {2, 456}, {3, 456}, {3, 457}, {4, 457},
    {4, 458}, {6, 458}, {6, 459}, {9, 459}, {9, 460}, {631, 460}, {631, 459}, {634, 459}, {634, 458}, {636, 458},
    {636, 457}, {637, 457}, {637, 456}, {638, 456}, {638, 454}, {639, 454}, {639, 451}, {640, 451}, {640, 8}, {639, 8},
    {638, 6}, {638, 6}, {638, 4}, {637, 4}, {637, 3}, {636, 3}, {636, 2}, {634, 2}, {634, 1}, {631, 1},
    {631, 0}, {9, 0},
};
static_assert(std::size(DefaultShape) == 53);

} // namespace

TKIVForm::TKIVForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    KIVForm = this;
    setWindowTitle(QStringLiteral(" Quorvel"));
    resize(388, 322);

    // The handle other processes address this window by.
    FWindowHandle = new WindowHandle([this](int message, const std::string &text) {
        QCoreApplication::postEvent(this, new TKIVMessage(message, text));
    }, this);
    FProgramFolder = IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString());

    InitVolumeLibrary();
    SettingsVersionKey = AppVersion;
    FModified = false;

    FShapePointCount = static_cast<int>(std::size(DefaultShape));
    for (int i = 0; i < FShapePointCount; ++i)
        FShapePoints[i] = QPoint(DefaultShape[i][0], DefaultShape[i][1]);
    ApplyWindowShape();

    FDefaultFolder = DefaultDocumentFolder();

    CopyOldSettings();
    Registry::WriteString(Hive::CurrentUser, ProgramKeyPath(), "CurrentVersion", AppVersion);
    Registry::WriteString(Hive::CurrentUser, ProgramKeyPath(), "CurrentBuild", AppBuild);
    WriteSetting("KIVHandle", HandleText());
    WriteSetting("KIVVer", SettingsVersionKey);

    LoadSettings();
    FShowAtStart = FNoTray || FOpenQxForm;
    RegisterDocumentType();

    PlaceWindow();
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

void TKIVForm::ApplyWindowShape()
{
    if (FShapePointCount <= 2)
        return;
    QPolygon polygon;
    for (int i = 0; i < FShapePointCount; ++i)
        polygon << FShapePoints[i];
    setMask(QRegion(polygon));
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
    DeleteSectionTempFiles();
}

void TKIVForm::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery: the window closes only when the save prompt lets it.
    if (FCloseWithoutQuery || QuerySaveChanges())
        event->accept();
    else
        event->ignore();
}

void TKIVForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimizing with a tray icon in use hides the window into the tray; restoring brings it
    // back to the front.
    if ((windowState() & Qt::WindowMinimized) && !FNoTray && TrayAvailable())
        QTimer::singleShot(0, this, [this] { HideMainForm(); });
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

std::string TKIVForm::DefaultDocumentFolder()
{
    return WorkingFiles::DefaultDocumentFolder(GetShellFolderPath(Shell::CSIDL_PERSONAL), FProgramFolder);
}
