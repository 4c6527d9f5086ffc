// Settings of the main window: the three store primitives, loading and saving every option, the
// ticker direction, start-with-login, the document type, and the settings dialog's command.
#include "KIVMainForm.h"

#include <QCoreApplication>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "DesktopIntegration.h"
#include "HotKeySets.h"
#include "KIVMessages.h"
#include "ModalBoxes.h"
#include "QxSettingsForm.h"
#include "SettingsKeys.h"
#include "SettingsOk.h"
#include "TrayIconEx.h"
#include "base/Exceptions.h"
#include "platform/OwnFiles.h"
#include "platform/Registry.h"
#include "recorder/WorkingFiles.h"
#include "skins/ProControls.h"

namespace {

const char *onOff(bool on) { return on ? "ON" : "OFF"; }
const char *yesNo(bool yes) { return yes ? "YES" : "NO"; }

// A number from a settings text; the default for text that is not a number.
int number(const std::string &text, int defaultValue) { return StrToIntDef(text, defaultValue); }

// A number kept inside the range the program can work with; the default when outside it.
int bounded(const std::string &text, int defaultValue, int low, int high)
{
    const int value = StrToIntDef(text, defaultValue);
    return value < low || value > high ? defaultValue : value;
}

const char *FontStyleWords[] = {"Bold", "Italic", "Underline", "StrikeOut"};

// Starts the program with the session, or not, as the setting says.
void ApplyAutoRun(bool autoRun)
{
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    if (autoRun)
        Registry::WriteString(Hive::CurrentUser, RunKeyPath, RunValueName, executable);
    else
        Registry::DeleteValue(Hive::CurrentUser, RunKeyPath, RunValueName);
    DesktopIntegration::SetAutostart(autoRun, executable);
}
} // namespace

std::string TKIVForm::FontStyleText(TFontStyles style)
{
    std::string text;
    for (int i = 0; i < 4; ++i)
        if (style & (1 << i))
            text += (text.empty() ? "" : ", ") + std::string(FontStyleWords[i]);
    return text.empty() ? "Normal" : text;
}

TFontStyles TKIVForm::FontStyleFromText(const std::string &text)
{
    // The text is a comma-text list: items end at a comma or a blank, a double-quoted item may
    // hold both. Only the exact style words count.
    TFontStyles style = 0;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ',' || static_cast<unsigned char>(text[i]) <= ' '))
            ++i;
        std::string item;
        if (i < text.size() && text[i] == '"') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        item += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ',' && static_cast<unsigned char>(text[i]) > ' ')
                item += text[i++];
        }
        for (int bit = 0; bit < 4; ++bit)
            if (item == FontStyleWords[bit])
                style |= static_cast<TFontStyles>(1 << bit);
    }
    return style;
}

std::string TKIVForm::ReadSetting(const std::string &name) const
{
    return Registry::ReadString(Hive::CurrentUser, SettingsKeyPath(SettingsVersionKey), name).value_or("");
}

// A setting written alone is a write of the whole store, forced to the disk: it may wait for a
// busy disk with the window going on, the document held busy meanwhile so that no command starts
// inside it. Only the flag changes; the window's own state stays as it is.
bool TKIVForm::WriteSetting(const std::string &name, const std::string &value) const
{
    TBusyScope busy(const_cast<LectureDocument &>(FDocument).FBusy);
    return Registry::WriteString(Hive::CurrentUser, SettingsKeyPath(SettingsVersionKey), name, value);
}

bool TKIVForm::DeleteSetting(const std::string &name) const
{
    TBusyScope busy(const_cast<LectureDocument &>(FDocument).FBusy);
    return Registry::DeleteValue(Hive::CurrentUser, SettingsKeyPath(SettingsVersionKey), name);
}

void TKIVForm::LoadSettings()
{
    Settings.FSkinName = ReadSetting("CurrentSkin");
    if (Settings.FSkinName.empty())
        Settings.FSkinName = "Default";
    Settings.FSkinFile = Settings.FSkinName + ".set";

    const std::string speed = ReadSetting("MSpeed");
    if (speed.empty() || speed == "Slow")
        Settings.FTickerSpeed = 0;
    else if (speed == "Medium")
        Settings.FTickerSpeed = 1;
    else if (speed == "Fast")
        Settings.FTickerSpeed = 2;
    ApplyTickerSpeed();

    LoadTickerDirection();

    // The working folder is taken once the folder settings below are read: a folder taken here
    // and left again would carry what a dead session left there over to the next.
    const std::string folder = ReadSetting("CurrentFolder");
    if (folder.empty()) {
        FCurrentFolder = FDefaultFolder;
    } else {
        // The folder is usable when a file can be created in it.
        if (OwnFiles::CreateError(IncludeTrailingPathDelimiter(folder), WorkingFiles::ProbeName) != 0)
            FCurrentFolder = FDefaultFolder;
        else
            FCurrentFolder = IncludeTrailingPathDelimiter(folder);
    }
    WriteSetting("CurrentFolder", FCurrentFolder);

    Settings.FVolumeMaster = ReadSetting("VolumeType") == "Master";
    ApplyVolumeHints();

    // A modifier code other than the dialog's three choices is read as the default set.
    Settings.FOFFShortcuts = StoredHotKeySetCode(ReadSetting("OFFShortcuts"));
    const std::string shortcutsOn = ReadSetting("OFFShortcutsEnabled");
    Settings.FOFFShortcutsEnabled = !shortcutsOn.empty() && shortcutsOn != "OFF";
    Settings.FOFFShortcutsEx = StoredHotKeySetCode(ReadSetting("OFFShortcutsEx"));
    const std::string shortcutsExOn = ReadSetting("OFFShortcutsExEnabled");
    Settings.FOFFShortcutsExEnabled = !shortcutsExOn.empty() && shortcutsExOn != "OFF";
    ApplyHotKeySettings();

    ReadSetting("AutoCreate");
    Settings.FAutoCreate = false;

    const std::string autoRun = ReadSetting("AutoRun");
    Settings.FAutoRun = autoRun.empty() || autoRun == "ON";

    // Values outside what the dialogs allow are taken as their defaults: a negative rewind
    // interval would jump forward, a wild wheel step would seek out of the section.
    Settings.FMicSense = number(ReadSetting("MicSense"), 1);
    Settings.FMouseWheelStep = bounded(ReadSetting("MouseWheelStep"), 10, 0, 100);
    if (Settings.FMouseWheelStep == 0)
        Settings.FMouseWheelStep = 10;
    Settings.FOpenQxForm = ReadSetting("OpenQxForm") != "OFF";
    Settings.FPackCassette = ReadSetting("PackCassette") == "NO" ? "NO" : "YES";
    const bool noTray = ReadSetting("NoTray") == "YES";
    // A window that shows at start gets its tray icon after the first paint (FinishStart): the
    // icon's picture and menu are no part of that paint. One that starts in the tray needs it now.
    if (Window.FStartWorkPending && (noTray || Settings.FOpenQxForm))
        Settings.FNoTray = noTray;
    else
        SetNoTray(noTray);
    const std::string rewind = ReadSetting("AutoRewindOnStop");
    Settings.FAutoRewindOnStop = rewind == "ON" || rewind.empty();
    Settings.FInstantRewindInterval = number(ReadSetting("InstantRewindInterval"), 3);
    SetLoopMessage(ReadSetting("LoopMessage") == "YES");

    Settings.FDefaultFontName = ReadSetting("DefaultFont.Name");
    if (Settings.FDefaultFontName.empty())
        Settings.FDefaultFontName = "Arial";
    *Settings.FDefaultFontStyle = FontStyleFromText(ReadSetting("DefaultFont.Style"));
    Settings.FDefaultFontSize = bounded(ReadSetting("DefaultFont.Size"), 8, 1, 1638);
    Settings.FDefaultFontCharset = static_cast<uint8_t>(bounded(ReadSetting("DefaultFont.Charset"), 255, 0, 255));
    Settings.FDefaultFontColor = static_cast<uint32_t>(number(ReadSetting("DefaultFont.Color"), 0));
    ApplyNotesFont();

    Settings.FNewFileTypeOgg = ReadSetting("NewFileType") == "OGG";
    Settings.FNewOggQuality = bounded(ReadSetting("NewOggQuality"), 3, 0, 10);

    const std::string selection = ReadSetting("TempFolderSelection");
    Settings.FTempFolderSelection = selection == "SYS" ? tfmSystem : selection == "USR" ? tfmCustom : tfmCurrent;
    Settings.FTempFolderCustom = ReadSetting("TempFolderCustom");
    if (!DirectoryExists(Settings.FTempFolderCustom)) {
        Settings.FTempFolderCustom.clear();
        if (Settings.FTempFolderSelection == tfmCustom)
            Settings.FTempFolderSelection = tfmCurrent;
    }
    Settings.FMoveTempFiles = true;
    SetTempFolder(FCurrentFolder);

    SetTranscription(ReadSetting("Transcription") == "YES");
    Settings.FTranscriptionLength = bounded(ReadSetting("TranscriptionLength"), 5, 1, 99);
    Settings.FTranscriptionPause = bounded(ReadSetting("TranscriptionPause"), 12, 1, 99);
    Settings.FTranscriptionRewind = static_cast<float>(bounded(ReadSetting("TranscriptionRewind"), 10, 0, 99) * 0.1);
}

void TKIVForm::SaveSettings()
{
    // The store's write may wait for a busy disk with the window going on (the document held busy
    // meanwhile, so that no command starts inside it); it outlasts the batch.
    TBusyScope busy(Doc().FBusy);
    // Every option in one write of the store.
    Registry::Batch batch;
    WriteSetting("MicSense", IntToStr(Settings.FMicSense));
    WriteSetting("PackCassette", Settings.FPackCassette);
    SaveWindowPosition();
    WriteSetting("MouseWheelStep", IntToStr(Settings.FMouseWheelStep));
    WriteSetting("OFFShortcuts", IntToStr(Settings.FOFFShortcuts));
    WriteSetting("OFFShortcutsEx", IntToStr(Settings.FOFFShortcutsEx));
    WriteSetting("KIVPath", FProgramFolder);
    if (FCurrentFolder.empty())
        SetCurrentFolder(FDefaultFolder);
    WriteSetting("CurrentFolder", FCurrentFolder);
    WriteSetting("OFFShortcutsEnabled", onOff(Settings.FOFFShortcutsEnabled));
    WriteSetting("OFFShortcutsExEnabled", onOff(Settings.FOFFShortcutsExEnabled));
    WriteSetting("Logo", Settings.FLogo);
    WriteSetting("UserURL", Settings.FUserURL);
    WriteSetting("RecMode", RecordMode == rmVOR ? "VOR" : "NOR");
    WriteSetting("AutoCreate", onOff(Settings.FAutoCreate));
    WriteSetting("VolumeType", Settings.FVolumeMaster ? "Master" : Volume.FUseVVol ? "KIV" : "WaveOut");
    WriteSetting("OpenQxForm", onOff(Settings.FOpenQxForm));
    WriteSetting("NoTray", yesNo(Settings.FNoTray));
    WriteSetting("AutoRewindOnStop", onOff(Settings.FAutoRewindOnStop));
    WriteSetting("InstantRewindInterval", IntToStr(Settings.FInstantRewindInterval));
    WriteSetting("AutoRun", onOff(Settings.FAutoRun));
    ApplyAutoRun(Settings.FAutoRun);
    AddRecentFile(Doc().CurrentKIVFile);
    WriteSetting("LoopMessage", yesNo(Settings.FLoopMessage));
    WriteSetting("DefaultFont.Name", Settings.FDefaultFontName);
    WriteSetting("DefaultFont.Size", IntToStr(Settings.FDefaultFontSize));
    WriteSetting("DefaultFont.Charset", IntToStr(Settings.FDefaultFontCharset));
    WriteSetting("DefaultFont.Color", IntToStr(static_cast<int32_t>(Settings.FDefaultFontColor)));
    WriteSetting("DefaultFont.Style", FontStyleText(*Settings.FDefaultFontStyle));
    static const char *selections[] = {"CUR", "SYS", "USR"};
    WriteSetting("TempFolderSelection", selections[Settings.FTempFolderSelection <= tfmCustom ? Settings.FTempFolderSelection : 0]);
    WriteSetting("TempFolderCustom", Settings.FTempFolderCustom);
    WriteSetting("Transcription", yesNo(Settings.FTranscription));
    WriteSetting("TranscriptionLength", IntToStr(Settings.FTranscriptionLength));
    WriteSetting("TranscriptionPause", IntToStr(Settings.FTranscriptionPause));
    WriteSetting("TranscriptionRewind", IntToStr(std::lround(Settings.FTranscriptionRewind * 10.0)));
}

void TKIVForm::LoadTickerDirection()
{
    const std::string direction = ReadSetting("MDirection");
    if (direction.empty() || direction == "Left") {
        Settings.FTickerDirection = 0;
        WriteSetting("MDirection", "Left");
    } else if (direction == "Right") {
        Settings.FTickerDirection = 1;
        WriteSetting("MDirection", "Right");
    } else if (direction == "None") {
        Settings.FTickerDirection = 2;
        WriteSetting("MDirection", "None");
    } else {
        return;
    }
    ApplyTickerDirection();
}

bool TKIVForm::RegisterFileType(const std::string &key, const std::string &text)
{
    return Registry::WriteString(Hive::ClassesRoot, key, "", text);
}

bool TKIVForm::RegisterFileTypeDescription(const std::string &key, const std::string &text)
{
    return Registry::WriteString(Hive::ClassesRoot, key, "", text);
}

bool TKIVForm::RegisterFileTypeIcon(const std::string &key, const std::string &text)
{
    return Registry::WriteString(Hive::ClassesRoot, key + "\\DefaultIcon", "", text);
}

bool TKIVForm::RegisterFileTypeCommand(const std::string &key, const std::string &text)
{
    return Registry::WriteString(Hive::ClassesRoot, key + "\\shell\\open\\command", "", text);
}

void TKIVForm::RegisterDocumentType()
{
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    RegisterFileType(".kiv", "kivfile");
    RegisterFileTypeIcon("kivfile", FProgramFolder + "kivdoc.ico,0");
    RegisterFileTypeCommand("kivfile", "\"" + executable + "\" %1");
    RegisterFileTypeDescription("kivfile", "Morvanta KIV File");
    DesktopIntegration::RegisterDocumentType(executable, FProgramFolder + "kivdoc.png", "Morvanta KIV File");
    // The autostart entry too points at the program that runs now, or goes when AutoRun is off:
    // an entry left by a copy that was moved or deleted would start nothing.
    ApplyAutoRun(Settings.FAutoRun);
}

void TKIVForm::SetNoTray(bool value)
{
    Settings.FNoTray = value;
    // The picture before the icon is shown: the tray refuses an icon without one, with a warning.
    TrayIcon();
    UpdateTrayIcon();
    TrayIcon().SetIconVisible(!value);
    // Without a tray icon the window must stay reachable.
    if (value && isHidden() && !Window.MainFormClosing && Window.FShownOnce)
        ShowMainForm();
    if (Panel.exitButton)
        Panel.exitButton->setToolTip(QString::fromLatin1(value ? "Close" : "Minimize to SysTray"));
}



// "Settings ...": the dialog, modally; Ok hands its values to the window and the store.
void TKIVForm::Settings1Click()
{
    if (FPlaying || FRecording)
        return;
    if (!QxSettingsForm)
        QxSettingsForm = new TQxSettingsForm(*this, this);
    TQxSettingsForm &dialog = *QxSettingsForm;
    RunModalBox(*this, [&dialog] { return dialog.exec(); });
    update();
    if (!dialog.FOk)
        return;

    auto loadTitlePicture = [this](const std::string &path) {
        if (!Panel.UserBMP)
            return false;
        try {
            Panel.UserBMP->Picture().LoadFromFile(path);
            return true;
        } catch (const Exception &) {
            return false;
        }
    };
    TSettingsOkHost host;
    host.SaveSettings = [this] { SaveSettings(); };
    host.ReadSetting = [this](const std::string &name) { return ReadSetting(name); };
    host.WriteSetting = [this](const std::string &name, const std::string &value) { WriteSetting(name, value); };
    host.FileExists = [](const std::string &path) { return FileExists(path); };
    host.DirectoryExists = [](const std::string &path) { return DirectoryExists(path); };
    host.IsReadOnlyFolder = [this](const std::string &path) { return IsCdRomFolder(path); };
    host.ShowTitlePicture = loadTitlePicture;
    host.ShowSkinLogo = [this, loadTitlePicture] { loadTitlePicture(SkinPicturePath("Logo.bmp")); };
    host.SetTitleHint = [this](const std::string &hint) {
        if (Panel.UserBMP)
            Panel.UserBMP->setToolTip(QString::fromStdString(hint));
    };
    host.SetNoTray = [this](bool value) { SetNoTray(value); };
    host.ApplyNotesFont = [this] {
        ApplyNotesFont();
        SyncFormatToolbar();
    };
    host.MoveWorkingFiles = [this] { SetTempFolder(FCurrentFolder); };
    TSettingsChoice choice = dialog.Choice();
    RunSettingsOk(choice, Settings, host);
    if (!FPlaying && !FRecording)
        Doc().CloseCassetteStream();
}
