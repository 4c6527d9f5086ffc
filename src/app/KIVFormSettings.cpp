// Settings of the main window: the three store primitives, loading and saving every option, the
// ticker direction, the copy of older versions' settings, start-with-login and the document type.
#include "KIVMainForm.h"

#include <QCoreApplication>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

#include "DesktopIntegration.h"
#include "SettingsKeys.h"
#include "TrayIconEx.h"
#include "platform/Registry.h"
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

bool TKIVForm::WriteSetting(const std::string &name, const std::string &value) const
{
    return Registry::WriteString(Hive::CurrentUser, SettingsKeyPath(SettingsVersionKey), name, value);
}

bool TKIVForm::DeleteSetting(const std::string &name) const
{
    return Registry::DeleteValue(Hive::CurrentUser, SettingsKeyPath(SettingsVersionKey), name);
}

void TKIVForm::LoadSettings()
{
    FSkinName = ReadSetting("CurrentSkin");
    if (FSkinName.empty())
        FSkinName = "Default";
    FSkinFile = FSkinName + ".set";

    const std::string speed = ReadSetting("MSpeed");
    if (speed.empty() || speed == "Slow")
        FTickerSpeed = 0;
    else if (speed == "Medium")
        FTickerSpeed = 1;
    else if (speed == "Fast")
        FTickerSpeed = 2;
    ApplyTickerSpeed();

    LoadTickerDirection();

    const std::string folder = ReadSetting("CurrentFolder");
    if (folder.empty()) {
        SetCurrentFolder(FDefaultFolder);
    } else {
        // The folder is usable when a file can be created in it.
        const std::string probe = IncludeTrailingPathDelimiter(folder) + "~$mvkiv.tst";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            SetCurrentFolder(FDefaultFolder);
        } else {
            ::close(fd);
            ::unlink(probe.c_str());
            SetCurrentFolder(IncludeTrailingPathDelimiter(folder));
        }
    }

    FVolumeMaster = ReadSetting("VolumeType") == "Master";
    ApplyVolumeHints();

    // A modifier code other than 0..2 is kept as stored: the hot keys then keep the modifiers
    // they have.
    FOFFShortcuts = number(ReadSetting("OFFShortcuts"), 0);
    const std::string shortcutsOn = ReadSetting("OFFShortcutsEnabled");
    FOFFShortcutsEnabled = !shortcutsOn.empty() && shortcutsOn != "OFF";
    FOFFShortcutsEx = number(ReadSetting("OFFShortcutsEx"), 0);
    const std::string shortcutsExOn = ReadSetting("OFFShortcutsExEnabled");
    FOFFShortcutsExEnabled = !shortcutsExOn.empty() && shortcutsExOn != "OFF";
    ApplyHotKeySettings();

    ReadSetting("AutoCreate");
    FAutoCreate = false;

    const std::string autoRun = ReadSetting("AutoRun");
    FAutoRun = autoRun.empty() || autoRun == "ON";

    // Values outside what the dialogs allow are taken as their defaults: a negative rewind
    // interval would jump forward, a wild wheel step would seek out of the section.
    FMicSense = number(ReadSetting("MicSense"), 1);
    FMouseWheelStep = bounded(ReadSetting("MouseWheelStep"), 10, 0, 100);
    if (FMouseWheelStep == 0)
        FMouseWheelStep = 10;
    FOpenQxForm = ReadSetting("OpenQxForm") != "OFF";
    FPackCassette = ReadSetting("PackCassette") == "NO" ? "NO" : "YES";
    SetNoTray(ReadSetting("NoTray") == "YES");
    const std::string rewind = ReadSetting("AutoRewindOnStop");
    FAutoRewindOnStop = rewind == "ON" || rewind.empty();
    FInstantRewindInterval = number(ReadSetting("InstantRewindInterval"), 3);
    FLoopMessage = ReadSetting("LoopMessage") == "YES";
    ApplyLoopMenu();

    FDefaultFontName = ReadSetting("DefaultFont.Name");
    if (FDefaultFontName.empty())
        FDefaultFontName = "Arial";
    *FDefaultFontStyle = FontStyleFromText(ReadSetting("DefaultFont.Style"));
    FDefaultFontSize = bounded(ReadSetting("DefaultFont.Size"), 8, 1, 1638);
    FDefaultFontCharset = static_cast<uint8_t>(bounded(ReadSetting("DefaultFont.Charset"), 255, 0, 255));
    FDefaultFontColor = static_cast<uint32_t>(number(ReadSetting("DefaultFont.Color"), 0));
    ApplyNotesFont();

    FNewFileTypeOgg = ReadSetting("NewFileType") == "OGG";
    FNewOggQuality = bounded(ReadSetting("NewOggQuality"), 3, 0, 10);

    const std::string selection = ReadSetting("TempFolderSelection");
    FTempFolderSelection = selection == "SYS" ? tfmSystem : selection == "USR" ? tfmCustom : tfmCurrent;
    FTempFolderCustom = ReadSetting("TempFolderCustom");
    if (!DirectoryExists(FTempFolderCustom)) {
        FTempFolderCustom.clear();
        if (FTempFolderSelection == tfmCustom)
            FTempFolderSelection = tfmCurrent;
    }
    FMoveTempFiles = true;
    SetTempFolder(FCurrentFolder);

    SetTranscription(ReadSetting("Transcription") == "YES");
    FTranscriptionLength = bounded(ReadSetting("TranscriptionLength"), 5, 1, 99);
    FTranscriptionPause = bounded(ReadSetting("TranscriptionPause"), 12, 1, 99);
    FTranscriptionRewind = static_cast<float>(bounded(ReadSetting("TranscriptionRewind"), 10, 0, 99) * 0.1);
}

void TKIVForm::SaveSettings()
{
    // Every option in one write of the store.
    Registry::Batch batch;
    WriteSetting("MicSense", IntToStr(FMicSense));
    WriteSetting("PackCassette", FPackCassette);
    SaveWindowPosition();
    WriteSetting("MouseWheelStep", IntToStr(FMouseWheelStep));
    WriteSetting("OFFShortcuts", IntToStr(FOFFShortcuts));
    WriteSetting("OFFShortcutsEx", IntToStr(FOFFShortcutsEx));
    WriteSetting("KIVPath", FProgramFolder);
    if (FCurrentFolder.empty())
        SetCurrentFolder(FDefaultFolder);
    WriteSetting("CurrentFolder", FCurrentFolder);
    WriteSetting("OFFShortcutsEnabled", onOff(FOFFShortcutsEnabled));
    WriteSetting("OFFShortcutsExEnabled", onOff(FOFFShortcutsExEnabled));
    WriteSetting("Logo", FLogo);
    WriteSetting("UserURL", FUserURL);
    WriteSetting("RecMode", RecordMode == rmVOR ? "VOR" : "NOR");
    WriteSetting("AutoCreate", onOff(FAutoCreate));
    WriteSetting("VolumeType", FVolumeMaster ? "Master" : FUseVVol ? "KIV" : "WaveOut");
    WriteSetting("OpenQxForm", onOff(FOpenQxForm));
    WriteSetting("NoTray", yesNo(FNoTray));
    WriteSetting("AutoRewindOnStop", onOff(FAutoRewindOnStop));
    WriteSetting("InstantRewindInterval", IntToStr(FInstantRewindInterval));
    WriteSetting("AutoRun", onOff(FAutoRun));
    ApplyAutoRun();
    AddRecentFile(CurrentKIVFile);
    WriteSetting("LoopMessage", yesNo(FLoopMessage));
    WriteSetting("DefaultFont.Name", FDefaultFontName);
    WriteSetting("DefaultFont.Size", IntToStr(FDefaultFontSize));
    WriteSetting("DefaultFont.Charset", IntToStr(FDefaultFontCharset));
    WriteSetting("DefaultFont.Color", IntToStr(static_cast<int32_t>(FDefaultFontColor)));
    WriteSetting("DefaultFont.Style", FontStyleText(*FDefaultFontStyle));
    static const char *selections[] = {"CUR", "SYS", "USR"};
    WriteSetting("TempFolderSelection", selections[FTempFolderSelection <= tfmCustom ? FTempFolderSelection : 0]);
    WriteSetting("TempFolderCustom", FTempFolderCustom);
    WriteSetting("Transcription", yesNo(FTranscription));
    WriteSetting("TranscriptionLength", IntToStr(FTranscriptionLength));
    WriteSetting("TranscriptionPause", IntToStr(FTranscriptionPause));
    WriteSetting("TranscriptionRewind", IntToStr(std::lround(FTranscriptionRewind * 10.0)));
}

void TKIVForm::LoadTickerDirection()
{
    const std::string direction = ReadSetting("MDirection");
    if (direction.empty() || direction == "Left") {
        FTickerDirection = 0;
        WriteSetting("MDirection", "Left");
    } else if (direction == "Right") {
        FTickerDirection = 1;
        WriteSetting("MDirection", "Right");
    } else if (direction == "None") {
        FTickerDirection = 2;
        WriteSetting("MDirection", "None");
    } else {
        return;
    }
    ApplyTickerDirection();
}

void TKIVForm::CopyOldSettings()
{
    for (const char *version : {"4.0", "4.2", "4.3"}) {
        const std::string mark = std::string("OLDRegCopied") + (std::string(version).erase(1, 1));
        if (ReadSetting(mark) == "YES")
            continue;
        const std::string oldKey = SettingsKeyPath(version);
        const auto path = Registry::ReadString(Hive::CurrentUser, oldKey, "KIVPath");
        if (path && !path->empty()) {
            for (const auto &name : Registry::ValueNames(Hive::CurrentUser, oldKey))
                WriteSetting(name, Registry::ReadString(Hive::CurrentUser, oldKey, name).value_or(""));
            Registry::DeleteKey(Hive::CurrentUser, oldKey);
        }
        WriteSetting(mark, "YES");
    }
}

void TKIVForm::ApplyAutoRun()
{
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    if (FAutoRun)
        Registry::WriteString(Hive::CurrentUser, RunKeyPath, RunValueName, executable);
    else
        Registry::DeleteValue(Hive::CurrentUser, RunKeyPath, RunValueName);
    DesktopIntegration::SetAutostart(FAutoRun, executable);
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
}

void TKIVForm::SetNoTray(bool value)
{
    FNoTray = value;
    TrayIcon().SetIconVisible(!value);
    UpdateTrayIcon();
    // Without a tray icon the window must stay reachable.
    if (value && isHidden() && !MainFormClosing && FShownOnce)
        ShowMainForm();
    if (exitButton)
        exitButton->setToolTip(QString::fromLatin1(value ? "Close" : "Minimize to SysTray"));
}


