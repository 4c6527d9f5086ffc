#pragma once
// The main window. One class holds the program's shared state; its methods are defined beside
// the subsystem they belong to (files named KIVForm*.cpp in each source folder), while the logic
// itself lives in plain classes of those folders.
#include <QEvent>
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "app/VVolLibrary.h"
#include "base/SysUtils.h"

class QEvent;
class QTimer;
class SoundOnce;
class Transport;
class ITransportHost;
class WindowHandle;
class TSkin;
class TProImage;
class TProLabel;
class TMarquee;

// Process-wide texts of this version.
extern const std::string AppVersion; // "4.5"
extern const std::string AppBuild;   // "45081016"

enum TRecordMode { rmVOR, rmNOR };
enum TTempFolderMode : uint8_t { tfmCurrent = 0, tfmSystem = 1, tfmCustom = 2 };
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

extern TRecordMode RecordMode;

// Private messages of the main window.
inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_OPENHANDEDOVERFILE = WM_USER + 1;
inline constexpr int WM_CONVERSIONDONE = WM_USER + 2;
inline constexpr int WM_SHOWMAINWINDOW = WM_USER + 3;
inline constexpr int WM_VOLUMECHANGED = WM_USER + 111;
inline constexpr int WM_OUTDEVICECHANGED = WM_USER + 112;
inline constexpr int WM_INDEVICECHANGED = WM_USER + 113;

class TKIVForm : public QWidget {
    Q_OBJECT

public:
    explicit TKIVForm(QWidget *parent = nullptr);
    ~TKIVForm() override;

    // ---- settings store (app/KIVFormSettings.cpp) ----
    std::string ReadSetting(const std::string &name) const;
    bool WriteSetting(const std::string &name, const std::string &value) const;
    bool DeleteSetting(const std::string &name) const;
    void LoadSettings();
    void SaveSettings();
    void LoadTickerDirection();
    void CopyOldSettings();
    void ApplyAutoRun();
    bool RegisterFileType(const std::string &key, const std::string &text);
    bool RegisterFileTypeDescription(const std::string &key, const std::string &text);
    bool RegisterFileTypeIcon(const std::string &key, const std::string &text);
    bool RegisterFileTypeCommand(const std::string &key, const std::string &text);
    void RegisterDocumentType();
    static std::string FontStyleText(TFontStyles style);
    static TFontStyles FontStyleFromText(const std::string &text);
    // Carry loaded settings over to the window's components.
    void ApplyTickerSpeed();
    void ApplyTickerDirection();
    void ApplyVolumeHints();
    void ApplyHotKeySettings();
    void ApplyLoopMenu();
    void ApplyNotesFont();

    // ---- documents (recorder/) ----
    // Opens the document named on the command line, or a new empty one.
    void OpenStartDocument(const std::string &path);
    void AddRecentFile(const std::string &path);
    bool QuerySaveChanges();
    void OpenCassetteOrNew(const std::string &path);
    void CloseCassetteStream();
    void ClearScope();
    // Restores and shows the main window (the tray's "show" action).
    void ShowMainForm();

    // ---- single-instance hand-over (app/KIVFormHandOver.cpp) ----
    // path: the document that travelled with the message; empty means read NewKIVCassette.
    void WMOpenHandedOverFile(const std::string &path = {});
    void WMShowMainWindow();

    // ---- volume-control library (app/KIVFormVolume.cpp) ----
    // Loads the library (from path, or beside the executable, or from the library path) and
    // starts it; sets FUseVVol.
    void InitVolumeLibrary(const std::string &path = {});
    void ReleaseVolumeLibrary();
    void WMVolumeChanged();
    void WMOutDeviceChanged();
    void WMInDeviceChanged(int64_t level);
    // Shows FOutVolume on the volume gauge.
    void ShowOutVolume();
    TVVolLibrary FVVolLib;
    int32_t FVVolContext[VVolContextWords] = {};
    bool FUseVVol = false;
    int32_t FOutVolume = -1; // 0..65535, -1 = not yet read
    int32_t FInVolume = -1;
    std::u16string FOutDeviceName, FInDeviceName;

    // ---- properties ----
    std::string GetCurrentFolder() const { return FCurrentFolder; }
    void SetCurrentFolder(const std::string &folder);
    bool GetNoTray() const { return FNoTray; }
    void SetNoTray(bool value);
    bool GetTranscription() const { return FTranscription; }
    void SetTranscription(bool value);
    std::string GetTempFolder() const { return FTempFolder; }
    void SetTempFolder(const std::string &folder);
    bool VolumeLibraryInUse() const { return FVolumeLibraryInUse; }

    // ---- state shared by the subsystems ----
    std::string SettingsVersionKey;
    std::string FProgramFolder;
    std::string FDefaultFolder;
    std::string FCurrentFolder;
    std::string FSkinName;
    std::string FSkinFile;
    bool FVolumeMaster = false;
    bool FVolumeLibraryInUse = false;
    int32_t FOFFShortcuts = 0;
    int32_t FOFFShortcutsEx = 0;
    bool FOFFShortcutsEnabled = false;
    bool FOFFShortcutsExEnabled = false;
    bool FAutoCreate = false;
    bool FAutoRun = true;
    int32_t FMicSense = 1;
    int32_t FMouseWheelStep = 10;
    bool FOpenQxForm = true;
    std::string FPackCassette = "YES";
    bool FNoTray = false;
    bool FAutoRewindOnStop = true;
    int32_t FInstantRewindInterval = 3;
    bool FLoopMessage = false;
    std::string FDefaultFontName = "Arial";
    TFontStyles FDefaultFontStyleCell = 0;
    TFontStyles *FDefaultFontStyle = &FDefaultFontStyleCell;
    int32_t FDefaultFontSize = 8;
    uint8_t FDefaultFontCharset = 255;
    uint32_t FDefaultFontColor = 0;
    bool FNewFileTypeOgg = false;
    int32_t FNewOggQuality = 3;
    TTempFolderMode FTempFolderSelection = tfmCurrent;
    std::string FTempFolderCustom;
    std::string FTempFolder;
    bool FMoveTempFiles = false;
    bool FTranscription = false;
    int32_t FTranscriptionLength = 5;
    int32_t FTranscriptionPause = 12;
    float FTranscriptionRewind = 1.0f;
    std::string FLogo;
    std::string FUserURL;
    bool FRecording = false;
    bool FPlaying = false;
    bool FModified = false;
    std::string CurrentKIVFile;
    std::string FTickerDocText;
    std::string mnameTextColor1 = "0", mnameTextColor2 = "0", mnameTextColor3 = "0", mnameTextColor4 = "0";
    // Ticker speed and direction as the settings chose them (0 slow / left, 1 medium / right,
    // 2 fast / none); the ticker itself takes them when it exists.
    int FTickerSpeed = 0;
    int FTickerDirection = 0;

    // ---- skins (skins/KIVFormSkin.cpp) ----
    // The skinned controls: created by CreateSkinControls, placed and painted by LoadSkin.
    TSkin *RbShapedForm1 = nullptr;
    TProImage *norButton = nullptr, *vorButton = nullptr, *PauseButton = nullptr, *playButton = nullptr,
              *recButton = nullptr, *stopButton = nullptr, *moreButton = nullptr, *rewSButton = nullptr,
              *rewButton = nullptr, *forwButton = nullptr, *forwEButton = nullptr, *exitButton = nullptr,
              *VolPlusButton = nullptr, *VolMinusButton = nullptr, *delButton = nullptr, *fileButton = nullptr,
              *editButton = nullptr, *optionsButton = nullptr, *helpButton = nullptr, *saveButton = nullptr,
              *printButton = nullptr, *sendButton = nullptr, *boldButton = nullptr, *italicButton = nullptr,
              *underlineButton = nullptr, *leftButton = nullptr, *centerButton = nullptr, *rightButton = nullptr,
              *UserBMP = nullptr;
    TMarquee *mname = nullptr;
    TProLabel *message = nullptr;
    uint32_t FGraphicAnalyserPlFGColor = 0, FGraphicAnalyserRecFGColor = 0, FGraphicAnalyserBGColor = 0;
    bool FSkinUserLogo = true;
    // Creates the background, the image buttons, the title image, the ticker and the section
    // counter (named as above) and gives the window its fixed outline. Call once, before LoadSkin;
    // the other placed controls (CGauge1, Count, PaintBox1, Shape2, TransMarkImage, cmFontName,
    // cmFontSize, edClass, edDate, edSubject, edProfessor, reDigest, reNotes) are found by name.
    void CreateSkinControls();
    // Applies the current skin set; false when any part of it failed.
    bool LoadSkin(const std::string &caption);
    // The current skin, else the first other skin set that loads (it becomes the current one);
    // with none, shows "Skin files demaged!", asks the window to close and returns false.
    bool LoadStartSkin();
    // The path of a bitmap of the current skin folder, found without regard to case.
    std::string SkinPicturePath(const std::string &file) const;
    // ---- end of skins ----

    // ---- recording and playback (recorder/KIVFormTransport.cpp, KIVFormRecording.cpp,
    //      KIVFormPlayback.cpp, KIVFormSections.cpp) ----
    // The transport with the recording and playback engines, made on first use. The document
    // life cycle fills TheTransport().Doc (working folder, format, sections) after New and Open
    // and calls TheTransport().DocumentChanged().
    Transport &TheTransport();
    std::shared_ptr<Transport> FTransport;
    std::shared_ptr<ITransportHost> FTransportHost;
    std::shared_ptr<SoundOnce> FLimitSound;
    QTimer *Timer2 = nullptr;  // 50 ms position timer while playing
    QTimer *Timer3 = nullptr;  // 1 s one-shot: the section name gives way to the full ticker text
    std::string FSectionTickerText;
    std::string FSectionName;
    void playButtonClick();
    void pauseButtonClick();
    void stopButtonClick();
    void recButtonClick();
    void SetVorMode();
    void SetNorMode();
    void StepForward();
    void StepBackward();
    void SkipForward();
    void SkipBackward();
    // A wheel notch at a position in window coordinates; fine: Shift or Ctrl held.
    void FormMouseWheel(int delta, bool fine, const QPoint &windowPos);
    void PlayFaster();
    void PlaySlower();
    void PauseResume();
    void StartRecording();
    void StopRecording();
    void NextSection();
    void PreviousSection();
    void GoToSection(int n);
    void ShowSectionTitle(const std::string &text);
    void ShowCounter(int64_t lengthSeconds, int64_t positionSeconds, bool full);
    void Timer2Timer();
    void Timer3Timer();
    void PlayLimitSound();
    void DisableAllButtons();
    // Carries the settings the transport uses over to it.
    void ApplyTransportSettings();
    // ---- end of recording and playback ----

    // ---- window (app/KIVMainForm.cpp) ----
    // Positions the window from KIVX / KIVY.
    void PlaceWindow();
    // Cuts the window to FShapePoints.
    void ApplyWindowShape();
    QPoint FShapePoints[100];
    int FShapePointCount = 0;
    // Teardown: stops a recording, releases the volume library, closes and deletes working files.
    void FormDestroy();
    bool MainFormClosing = false;
    // Set when the window must close without the save prompt (a start that failed).
    bool FCloseWithoutQuery = false;
    void StopRecordingForClose();
    void DeleteSectionTempFiles();
    // Tray: whether the desktop has one, and hiding the window into it.
    bool TrayAvailable() const;
    void HideMainForm();
    // Whether the window is shown at start (a document on the command line shows it anyway).
    bool FShowAtStart = true;
    // The folder offered for new documents: "My Lectures" in the user's documents.
    std::string DefaultDocumentFolder();

    // The main window's handle as other processes address it, in decimal.
    std::string HandleText() const;

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    WindowHandle *FWindowHandle = nullptr;
};

// The one main window.
extern TKIVForm *KIVForm;

// A private message posted to a main window.
class TKIVMessage : public QEvent {
public:
    explicit TKIVMessage(int message, std::string text = {})
        : QEvent(static_cast<QEvent::Type>(QEvent::User + message)), Message(message), Text(std::move(text))
    {
    }
    int Message;
    std::string Text; // the document path of a hand-over
};
