#include "KIVMainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "platform/SingleInstance.h"

const std::string AppVersion = "4.5";
const std::string AppBuild = "45081016";
TRecordMode RecordMode = rmNOR;
TKIVForm *KIVForm = nullptr;

TKIVForm::TKIVForm(QWidget *parent) : QWidget(parent)
{
    KIVForm = this;
    setWindowTitle(QStringLiteral("Quorvel"));
    resize(641, 461);
    FProgramFolder = IncludeTrailingPathDelimiter(QCoreApplication::applicationDirPath().toStdString());
    FDefaultFolder = IncludeTrailingPathDelimiter(
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString() + "/My Lectures");
    QDir().mkpath(QString::fromStdString(FDefaultFolder));
    SettingsVersionKey = AppVersion;

    FWindowHandle = new WindowHandle([this](int message, const std::string &text) {
        QCoreApplication::postEvent(this, new TKIVMessage(message, text));
    }, this);

    CopyOldSettings();
    WriteSetting("KIVVer", AppVersion);
    WriteSetting("KIVHandle", HandleText());
    LoadSettings();
    RegisterDocumentType();
    const int x = StrToIntDef(ReadSetting("KIVX"), 30);
    const int y = StrToIntDef(ReadSetting("KIVY"), 30);
    move(x, y);
}

TKIVForm::~TKIVForm()
{
    if (KIVForm == this)
        KIVForm = nullptr;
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
