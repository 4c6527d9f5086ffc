#include "StartUp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <exception>

#include "ChangeClothesUnit1.h"
#include "dormant/DormantUnits.h"
#include "DateUnit.h"
#include "EventErrors.h"
#include "KIVMainForm.h"
#include "NewCassetteForm.h"
#include "QtUserInterface.h"
#include "SettingsKeys.h"
#include "SoundSelectionDialog.h"
#include "TerminationSignals.h"
#include "WaveSoundDecoder.h"
#include "Components/Uc/UcForms.h"
#include "base/SysUtils.h"
#include "controls/LrConst.h"
#include "notes/LectureMailSender.h"
#include "platform/AudioDevices.h"
#include "platform/Dialogs.h"
#include "platform/PartialFiles.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "skins/ProCursors.h"

std::string CommandText(const std::vector<std::string> &arguments)
{
    std::string text;
    for (const auto &argument : arguments)
        text += " " + argument;
    return Trim(text);
}

std::string DocumentArgument(const std::vector<std::string> &arguments)
{
    if (arguments.empty())
        return {};
    // A single argument is tried as it stands first (a file name may end in a blank); otherwise
    // the arguments joined by blanks, so that an unquoted path with blanks arrives whole. A
    // path that names nothing is still handed on: opening it says what is wrong with it.
    const std::string joined = CommandText(arguments);
    std::string path = arguments.size() == 1 && (FileExists(arguments[0]) || !FileExists(joined)) ? arguments[0] : joined;
    if (path.empty())
        return {};
    // The name stays the bytes the system gave: a name that is not valid UTF-8 must reach the
    // file system as it came.
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    if (QFile::encodeName(name).toStdString() != path) {
        if (path.front() == '/')
            return path;
        return QFile::encodeName(QDir::currentPath()).toStdString() + "/" + path;
    }
    return QFile::encodeName(QFileInfo(name).absoluteFilePath()).toStdString();
}

int HandOverToRunningInstance(const std::vector<std::string> &arguments)
{
    const std::string key = SettingsKeyPath(AppVersion);
    // Only an existing document is handed over; otherwise the running copy just comes forward.
    std::string document = DocumentArgument(arguments);
    if (!FileExists(document))
        document.clear();
    int message = WM_SHOWMAINWINDOW;
    if (!document.empty()) {
        Registry::WriteString(Hive::CurrentUser, key, "NewKIVCassette", document);
        message = WM_OPENHANDEDOVERFILE;
    }
    // The running copy may still be starting: its window handle appears once its main window
    // exists, so wait a little for it. A handle that is not a number, or a window that is gone,
    // receives nothing.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const std::string handle = Registry::ReadString(Hive::CurrentUser, key, "KIVHandle").value_or("");
        if (!handle.empty() && PostWindowMessage(handle, message, document))
            return message;
        // The settings may name a window of the user's other login: the copy running in this
        // session, which holds the lock that sent this start here, listens in its runtime folder.
        for (const std::string &own : SessionWindowHandles())
            if (own != handle && PostWindowMessage(own, message, document))
                return message;
        if (waited.elapsed() > 2000)
            return 0;
        QThread::msleep(100);
    }
}

void ReportSettingsDamage(QWidget *parent)
{
    const std::string report = Registry::TakeDamageReport();
    if (!report.empty())
        Dialogs::MessageBox(parent, QString::fromStdString(report), QStringLiteral("Quorvel"), mbOK,
                            TMsgDlgType::mtWarning);
}

TKIVForm *OpenMainWindow(const std::string &document, bool recoverLeftFiles)
{
    Registry::Batch batch;
    auto *form = new TKIVForm;
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (form->Window.FStartFailed) {
        delete form;
        return nullptr;
    }
    ReportSettingsDamage(form);
    // The long-lived dialogs, in their fixed order; the main window owns them.
    CassetteForm = new TCassetteForm(form, form);
    ChangeClothes = new TChangeClothes(form);
    if (!form->Window.FStartWorkPending)
        DateForm = new TDateForm(form);
    InstallTerminationSignals(form);
    const std::string recovered = recoverLeftFiles ? form->RecoverLeftWorkingFiles() : std::string();
    // Saves killed in the last document's folder left partial files there that nobody writes.
    if (recoverLeftFiles) {
        const std::string last = form->ReadSetting("CurrentKIVFile");
        if (!last.empty())
            PartialFiles::RemoveStale(ExtractFilePath(last));
    }
    // Mail copies of runs that have ended; a mail program may still read this run's later.
    LectureMailSender::PurgeCopies(LectureMailSender::DefaultCopyFolder());
    if (!form->Window.FEnding)
        form->OpenStartDocument(document.empty() ? recovered : document);
    return form;
}

void ApplyApplicationIdentity() { QApplication::setApplicationName(QStringLiteral("Quorvel")); }

int WinMain(int argc, char **argv)
{
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    // The lock lives as long as the process; the system releases it when the process ends. One
    // copy runs per display: a start on another display that shares the runtime folder opens
    // its window there instead of handing its document to a window nobody there sees.
    static NamedMutex mutex(DisplayScopedName("QuorvelMutex"));
    if (mutex.AlreadyExists()) {
        QCoreApplication core(argc, argv);
        HandOverToRunningInstance(arguments);
        return 0;
    }

    // The window needs X11 for its shape, its global hot keys and its pictures of itself: under
    // Wayland it runs through XWayland unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    TQuorvelApplication application(argc, argv);
    // The dormant components' start-up reads the screen's metrics, so it runs once the
    // application exists; they stop before it goes.
    DormantUnits units;
    // The forms' Windows font names get substitutes in this process, and hints one mechanism.
    InitUcEnvironment();
    UserInterface::Install(std::make_shared<QtUserInterface>());
    ApplyApplicationIdentity();
    RegisterProCursors(SetScreenCursor);
    FormatChooser::Install(std::make_shared<DialogFormatChooser>());
    WaveSoundDecoder::Install();
    try {
        const std::string document = DocumentArgument(arguments);
        TKIVForm::DeferStartWork = true;
        // No other copy runs (the lock says so): what the working folder still holds was left by
        // a run that ended without closing its document.
        TKIVForm *form = OpenMainWindow(document, !mutex.Failed());
        if (!form)
            return 0;
        const QPointer<TKIVForm> alive(form);
        if (!form->Window.FEnding) {
            // A window left in the tray needs a tray to come back from.
            if (form->Window.FShowAtStart || !document.empty() || !form->Tray.Available())
                form->show();
            else
                QTimer::singleShot(0, form, [form] { form->FinishStart(); });
            // The sound library starts beside the window, not at the first click on Record.
            Audio::StartBackend();
            if (!form->Window.FEnding)
                QApplication::exec();
        }
        // A signal ended the loop without closing the window: its teardown runs here.
        delete alive.data();
    } catch (const std::exception &e) {
        Dialogs::MessageDlg(QString::fromStdString(e.what()), TMsgDlgType::mtError, mbOK);
    }
    return 0;
}
