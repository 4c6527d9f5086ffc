#pragma once
// The main window. One class holds the program's shared state; its methods are defined beside
// the subsystem they belong to (files named KIVForm*.cpp in each source folder), while the logic
// itself lives in plain classes of those folders.
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MainMenus.h"
#include "app/VVolLibrary.h"
#include "base/Graphics.h"
#include "base/SysUtils.h"
#include "app/PanelHolds.h"
#include "recorder/LectureDocument.h"
#include "recorder/LectureFile.h"
#include "recorder/TranscriptionCycle.h"
#include "skins/SkinPictures.h"

class QEvent;
class QKeyEvent;
class QTimer;
class SoundOnce;
class Transport;
class TAudioEditForm;
class ITransportHost;
class WindowHandle;
class TSkin;
class TProImage;
class TProLabel;
class TMarquee;
class QAction;
class TMvOggVorbis;
class TChangeClothes;
class QMenu;
class QLineEdit;
class QTimer;
class TLrRichEdit;
class TStream;
class TFileStream;
class TKIVHotKeys;
class TTrayIconEx;
class TMixerLevels;
class Mixer;
class TAKSForm;
class TMVAConv;
class TTransSettingsForm;
class TETPForm;
struct TContainerSource;

// Process-wide texts of this version.
extern const std::string AppVersion; // "4.5"
extern const std::string AppBuild;   // "45081016"

enum TRecordMode { rmVOR, rmNOR };
enum TTempFolderMode : uint8_t { tfmCurrent = 0, tfmSystem = 1, tfmCustom = 2 };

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
    // ---- global hot keys (app/KIVFormKeys.cpp) ----
    // The fourteen hot keys, made by the first ApplyHotKeySettings.
    TKIVHotKeys *FHotKeys = nullptr;
    void HKEnterHotKey();
    void HKRecHotKey();
    void HKPauseHotKey();
    void HKStopHotKey();
    // Shows a hidden or minimised window and brings it to the front; hides a shown one into the
    // tray, or minimises it where no tray is in use.
    void HKShowHotKey();
    void HKPreRewHotKey();
    void HKVolUpHotKey();
    void HKVolDownHotKey();
    // Moves the position back by the instant-rewind distance; false when it may not act now.
    bool PreRewind();
    void ShowResumedState();
    // Bold or underline on or off for the selection of a notes field (app/KIVFormNotesKeys.cpp).
    void ToggleNotesStyle(TLrRichEdit *edit, TFontStyles style);
    // The digest or notes field when it has the focus, else none.
    TLrRichEdit *FocusedNotesEdit() const;
    // ---- press-and-hold on the control panel (app/KIVFormPanel.cpp) ----
    // Binds the mouse to the four seek buttons and the two volume buttons.
    void BindHoldButtons();
    void RewindPress();
    void RewindRelease();
    void ForwardPress();
    void ForwardRelease();
    void FastBackwardPress();
    void FastBackwardRelease();
    void FastForwardPress();
    void FastForwardRelease();
    void Timer1Timer();
    void HKTimerTimer();
    void HKRewindHotKey();
    void HKForwardHotKey();
    void HKFastHotKey();
    void HKSlowHotKey();
    // The state the hold rules look at, and carrying out their steps.
    HoldContext PanelHoldContext() const;
    void RunHoldSteps(const HoldSteps &steps);
    void PressHold(HoldButton button);
    void ReleaseHold(HoldButton button);
    TPanelHolds FHolds;
    // The panel's other mouse handling: pressed pictures, hints, the skin surface and the ticker,
    // Ctrl on Play (app/KIVFormPanelMouse.cpp).
    void BindPanelMouse();
    // Writes the window's left and top to KIVX and KIVY.
    void SaveWindowPosition();
    bool FPlayCtrlDown = false; // Ctrl was held at the last press on Play
    QTimer *Timer1 = nullptr; // 55 ms repeat while a button is held
    QTimer *HKTimer = nullptr; // 100 ms one-shot: the pictures a hot key lit go back
    // ---- keyboard (app/KIVFormKeys.cpp) ----
    void FormKeyDown(const QKeyEvent &event);
    void FormKeyUp(const QKeyEvent &event);
    // Runs one command of the key tables.
    void RunKeyCommand(int command);
    // "Available Keyboard Shortcuts", made on first use and kept.
    void Shortcuts1Click();
    TAKSForm *AKSForm = nullptr;
    void ApplyLoopMenu();
    void ApplyNotesFont();

    // ---- export (conversion/pipelines/KIVFormExport.cpp) ----
    // "Export ...": the options dialog, then the text and the audio of the open document.
    void Export1Click();
    // Writes the document's text as RTF to the dialog's (or a newly chosen) file after saving
    // the document; true when written, textFile holding its name.
    bool ExportText(std::string &textFile);
    // The audio export with the dialog's choices; textFile is named in the completion box.
    void ExportAudio(const std::string &textFile);
    // The converter's progress in the progress window: caption from the status list, the gauge
    // in the converter's colour.
    void MVAConv1ConversionBegin(void *sender, int64_t min, int64_t max, int titleIndex, const std::string &titleSubst,
                                 uint32_t color);
    void MVAConv1ConversionProgress(void *sender, int64_t progress);
    void MVAConv1ConversionEnd(void *sender);
    // The audio converter, made on first use with the progress handlers bound.
    TMVAConv &Converter();
    std::shared_ptr<TMVAConv> MVAConv1;
    bool FTextExported = false;

    // ---- documents (recorder/) ----
    // Opens the document named on the command line, or a new empty one.
    void OpenStartDocument(const std::string &path);
    void AddRecentFile(const std::string &path);
    bool QuerySaveChanges();
    void OpenCassetteOrNew(const std::string &path);
    void CloseCassetteStream() { FDocument.CloseCassetteStream(); }
    void ClearScope();
    // ==== document block (recorder/KIVForm*.cpp): working files, directory, container, life cycle ====
    // Section directory
    bool SeekFooterMagic(TStream &stream, uint32_t &word) { return FDocument.SeekFooterMagic(stream, word); }
    bool ReadCassetteFooter();
    void WriteFooterEntry(int32_t number, int64_t start, int64_t end);
    bool ReadFooterEntry(int32_t number, int64_t &start, int64_t &end);
    uint32_t DocumentFormatWord() { return FDocument.DocumentFormatWord(); }
    // Working files and folder
    std::string GetFTmpCassetteFileName() { return FDocument.GetFTmpCassetteFileName(); }
    std::string SectionFileName(const std::string &folder, int n) const;
    std::string SectionTempFileName(int n) const { return FDocument.SectionTempFileName(n); }
    void HideFile(const std::string &path);
    std::string GetSystemTempFolder() const;
    bool IsCdRomFolder(const std::string &folder) const;
    std::string InWorkingFolder(const std::string &name) const { return FDocument.InWorkingFolder(name); }
    std::string DefaultDocumentFolder();
    void DeleteSectionTempFiles();
    // Container
    int WriteContainer(const std::string &path, TSaveMode mode);
    // The working files a lecture file is written from, as they now are.
    TContainerSource ContainerSource();
    int ReadContainer(const std::string &path);
    double GetFreeDiskSpaceMB(const std::string &path) const;
    int64_t GetAudioPartSize();
    bool SectionFilesFitIn(int64_t freeBytes);
    int64_t GetFileSizeByName(const std::string &path) const;
    // Life cycle
    bool NewCassette(const std::string &name);
    // A new empty document under the next default name, with its ticker item.
    void NewDefaultCassette();
    void InitEmptyCassette();
    void EmptyCassette(bool ogg, int32_t oggQuality);
    void InitEmptyOggCassette();
    // The parts both kinds of empty document share: the state reset before the working file is
    // made, and the captions and recent-file entry after it.
    void ResetToEmptyDocument();
    void ShowEmptyDocument();
    bool OpenCassette(const std::string &path);
    bool SaveCassette(const std::string &path, TSaveMode mode);
    // Set by a save that had to move the audio into the lecture file: the file is saved, and the
    // document was closed and replaced by a new empty one.
    bool FSaveClosedDocument = false;
    std::string DefaultFileName();
    void ExportWorkingFiles();
    void SetCassetteIn(bool value);
    bool GetCassetteIn() const { return FDocument.FCassetteIn; }
    bool GetSleep() const { return FDocument.GetSleep(); }
    void SetCurrentKIVFile(const std::string &path);
    void RefreshDocumentTicker(const std::string &name);
    void New1Click();
    void Open2Click();
    void Save1Click();
    void SaveAs1Click();
    void Close1Click();
    bool SaveDocument();   // Save; true when the document was saved
    bool SaveAsDocument(); // Save As; likewise
    bool CheckLectureFile(const std::string &path); // the open checks, with their messages
    // Gives up the open document and opens a file that passed CheckLectureFile.
    void OpenCheckedDocument(const std::string &path);
    bool WorkingAudioPresent() { return FDocument.WorkingAudioPresent(); }
    // At start, with no other copy running: makes the working files a run that ended without
    // closing its document left behind into a lecture file, tells the user where it is and
    // returns its path (empty when nothing was left).
    std::string RecoverLeftWorkingFiles();
    // Recent files
    // Rebuilds the recent items after the first twelve of the File menu.
    void BuildRecentFilesMenu(QMenu *fileMenu);
    void RecentFileClick(QAction *item);
    std::vector<std::string> RecentMenuFiles() const;
    // Properties, positions and audio access
    bool CassTypeIsVorbis() { return FDocument.CassTypeIsVorbis(); }
    int64_t GetMessageStart() { return FDocument.GetMessageStart(); }
    void SetMessageStart(int64_t value) { FDocument.SetMessageStart(value); }
    int64_t GetMessageEnd() { return FDocument.GetMessageEnd(); }
    void SetMessageEnd(int64_t value) { FDocument.SetMessageEnd(value); }
    int64_t GetCurrentPos() const { return FDocument.GetCurrentPos(); }
    void SetCurrentPos(int64_t value) { FDocument.SetCurrentPos(value); }
    int64_t GetOpenCassPos() const { return FOpenCassPos; }
    void SetOpenCassPos(int64_t value) { FDocument.SetOpenCassPos(value); }
    int32_t OneSecondBytes() const { return FDocument.OneSecondBytes(); }
    int64_t MessageDuration() { return FDocument.MessageDuration(); }
    int64_t MessagePosition() { return FDocument.MessagePosition(); }
    double VorbisOneSecondRawBytes() { return FDocument.VorbisOneSecondRawBytes(); }
    double VorbisRawBytesToSeconds(int64_t raw) { return FDocument.VorbisRawBytesToSeconds(raw); }
    int64_t PcmBytesToVorbisRawBytes(int64_t bytes) { return FDocument.PcmBytesToVorbisRawBytes(bytes); }
    int64_t GetStreamPosition64(TStream &stream) const { return FDocument.GetStreamPosition64(stream); }
    int64_t SeekStream64(TStream &stream, int origin, int64_t offset) const { return FDocument.SeekStream64(stream, origin, offset); }
    int64_t GetStreamSize64(TStream &stream) const { return FDocument.GetStreamSize64(stream); }
    bool OpenCassetteStream(const std::string &path, uint16_t mode) { return FDocument.OpenCassetteStream(path, mode); }
    void OpenFooterStream() { FDocument.OpenFooterStream(); }
    void OpenSectionStream() { FDocument.OpenSectionStream(); }
    void WriteAudioData(const void *data, int64_t length) { FDocument.WriteAudioData(data, length); }
    int64_t ReadAudioData(void *buffer, int64_t count) { return FDocument.ReadAudioData(buffer, count); }
    void PrepareNextPlayBlock(bool reopenAtEnd) { FDocument.PrepareNextPlayBlock(reopenAtEnd); }
    bool IsAudioEmpty() const { return FDocument.IsAudioEmpty(); }
    bool IsTextEmpty() const;
    void WriteFormatSettings();

    // The open document; the names below are its state as the window's methods use them.
    LectureDocument &Doc() { return FDocument; }
    LectureDocument FDocument;
    std::unique_ptr<TFileStream> &FCassetteStream = FDocument.FCassetteStream;
    bool &FSleep = FDocument.FSleep, &FCassetteIn = FDocument.FCassetteIn, &FModified = FDocument.FModified;
    bool &FBusy = FDocument.FBusy, &FCassetteLocked = FDocument.FCassetteLocked;
    TCassType &FCassType = FDocument.FCassType;
    bool &FCassTypeIsVorbis = FDocument.FCassTypeIsVorbis, &FVorbisRawBytesStale = FDocument.FVorbisRawBytesStale;
    int32_t &FSectionCount = FDocument.FSectionCount, &FMessageNumber = FDocument.FMessageNumber;
    int64_t &FMessageStart = FDocument.FMessageStart, &FMessageEnd = FDocument.FMessageEnd;
    int64_t &FCurrentPosBase = FDocument.FCurrentPosBase, &FCurrentPosDelta = FDocument.FCurrentPosDelta;
    int64_t &FOggReadPos = FDocument.FOggReadPos, &FOpenCassPos = FDocument.FOpenCassPos;
    double &FOpenCassSeconds = FDocument.FOpenCassSeconds, &FVorbisOneSecondRawBytes = FDocument.FVorbisOneSecondRawBytes;
    int32_t &FLastWaveOutPos = FDocument.FLastWaveOutPos, &FPlayBlockSize = FDocument.FPlayBlockSize;
    int32_t &FSampleRate = FDocument.FSampleRate, &FPlayRate = FDocument.FPlayRate, &FOggQuality = FDocument.FOggQuality;
    int32_t &CassChannels = FDocument.CassChannels, &CassBits = FDocument.CassBits;
    std::string &FSectionName = FDocument.FSectionName, &CurrentKIVFile = FDocument.CurrentKIVFile;
    std::string &FTickerDocText = FDocument.FTickerDocText, &FTempFolder = FDocument.FTempFolder;
    std::string &FTmpCassetteFileName = FDocument.FTmpCassetteFileName;
    std::string &FTmpFooterFileName = FDocument.FTmpFooterFileName, &FTmpRTFFileName = FDocument.FTmpRTFFileName;
    std::string &FTmpInsertFileName = FDocument.FTmpInsertFileName;
    bool FClearNotesOnNew = true;
    bool FSkipNextKey = false;
    std::string FOpenFileName;
    std::string FLastDocumentError; // what the last container operation ran into
    std::string FTickerText;     // what the section-title ticker shows
    std::string FTickerHint;
    std::string FMessageCaption; // the section label, "number/count"
    // ==== end of document block ====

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
    // Sends FOutVolume to the volume-control library: its device volume for "Master", else its
    // wave volume. Without the library there is nothing to send it to.
    void ApplyOutVolume();
    // ---- the sound card's mixer (app/KIVFormMixer.cpp) ----
    static std::function<std::unique_ptr<Mixer>()> MixerFactory; // tests put a fake mixer here
    void InitMixer();
    void MixerControlChange();
    void ChangeVolumeType(bool master);
    void ApplyMicVolume(int32_t level, bool fromDialog);
    void Playback1Click();
    void Recording1Click();
    void Mixer1Click();
    std::unique_ptr<TMixerLevels> FMixerLevels;
    TVVolLibrary FVVolLib;
    int32_t FVVolContext[VVolContextWords] = {};
    bool FUseVVol = false;
    int32_t FOutVolume = -1; // 0..65535, -1 = not yet read
    int32_t FInVolume = -1;
    std::u16string FOutDeviceName, FInDeviceName;

    // ==== notes block (notes/KIVFormNotes*.cpp): header fields, digest and notes, part files ====
    enum TActiveRTF : uint8_t { arNon, arClass, arSubject, arProfessor, arDate, arDigest, arNotes };
    // Creates the six fields, the autosave timer and the rich-text context menu.
    void CreateNotesFields();
    void GetNotesFileNames(int n, std::string &stringsFile, std::string &digestFile, std::string &notesFile);
    void SaveNotes();
    void LoadNotes();
    void ClearNotes();
    void DeleteNotesFiles();
    void DeleteNotesFilesIn(const std::string &folder);
    void MoveNotesFiles(const std::string &oldBaseName);
    int32_t GetNotesSize();
    TActiveRTF GetrtfStat() const { return FrtfStat; }
    void SetrtfStat(TActiveRTF value);
    void edClassChange();
    void NotesKeyPress();
    void edDateDblClick();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    // "Audio Editor ..." (app/KIVFormAudioEditor.cpp); while it is open its keys go to it.
    void AudioEditor1Click();
    bool AudioEditorShortCut(int key, Qt::KeyboardModifiers modifiers);
    QPointer<TAudioEditForm> FAudioEditForm;
    void RichEditMenuPopup();
    void Undo1Click();
    void Cut2Click();
    void Copy2Click();
    void Paste2Click();
    void Delete1Click();
    void SelectAll1Click();
    void reDigestMouseDown(TLrRichEdit *sender, Qt::MouseButton button, const QPoint &position);
    // Moves the caret of a rich edit by the wheel; false when the event is left to the control.
    bool reDigestMouseWheel(TLrRichEdit *sender, int delta, const QPoint &screenPosition);
    void reDigestURLClick(const QString &url);
    // Italic on or off for the selection of the active rich-text field.
    void italicButtonClick();
    // Short cuts that act wherever the key is pressed in the program: Ctrl+I toggles italic in
    // the notes. True when the key was taken.
    bool ApplicationShortCut(const QKeyEvent &key);
    // Refreshes the formatting toolbar from the active notes field.
    void SyncFormatToolbar();
    void WriteRTFTimerTimer();
    // The date field shows the lecture day in the short date form.
    void ShowLectureDate();
    QLineEdit *edClass = nullptr;
    QLineEdit *edSubject = nullptr;
    QLineEdit *edDate = nullptr;
    QLineEdit *edProfessor = nullptr;
    TLrRichEdit *reDigest = nullptr;
    TLrRichEdit *reNotes = nullptr;
    QTimer *WriteRTFTimer = nullptr;
    QMenu *RichEditMenu = nullptr;
    QAction *Undo1 = nullptr, *Cut2 = nullptr, *Copy2 = nullptr, *Paste2 = nullptr, *Delete1 = nullptr,
            *SelectAll1 = nullptr;
    TLrRichEdit *FRichEditMenuTarget = nullptr;
    TActiveRTF FrtfStat = arNon;
    bool FLoadingTexts = false;
    int32_t FLectureDate = 0;
    // ==== end of notes block ====

    // ---- properties ----
    std::string GetCurrentFolder() const { return FCurrentFolder; }
    void SetCurrentFolder(const std::string &folder);
    bool GetNoTray() const { return FNoTray; }
    void SetNoTray(bool value);
    bool GetTranscription() const { return FTranscription; }
    void SetTranscription(bool value);
    std::string GetTempFolder() const { return FDocument.FTempFolder; }
    void SetTempFolder(const std::string &folder);
    bool VolumeLibraryInUse() const { return FUseVVol; }

    // ---- state shared by the subsystems ----
    std::string SettingsVersionKey;
    std::string FProgramFolder;
    std::string FDefaultFolder;
    std::string FCurrentFolder;
    std::string FSkinName;
    std::string FSkinFile;
    bool FVolumeMaster = false;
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
    bool FMoveTempFiles = false;
    bool FTranscription = false;
    int32_t FTranscriptionLength = 5;
    int32_t FTranscriptionPause = 12;
    float FTranscriptionRewind = 1.0f;
    std::string FLogo;
    std::string FUserURL;
    bool FRecording = false;
    bool FPlaying = false;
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
    std::string SkinPicturePath(const std::string &file) const { return SkinPictures().Path(file); }
    // The current skin folder's files, listed once per skin (again when the skin changes).
    const SkinPictureFiles &SkinPictures() const;
    mutable SkinPictureFiles FSkinPictures;
    // Gives an image button its picture at rest or the active one, from the picture table.
    void ShowButtonPicture(TProImage *button, bool active);
    // ---- end of skins ----

    // ---- recording and playback (recorder/KIVFormTransport.cpp, KIVFormRecording.cpp,
    //      KIVFormPlayback.cpp, KIVFormSections.cpp) ----
    // The transport with the recording and playback engines over the open document, made on
    // first use.
    Transport &TheTransport();
    std::shared_ptr<Transport> FTransport;
    std::shared_ptr<ITransportHost> FTransportHost;
    std::shared_ptr<SoundOnce> FLimitSound;
    QTimer *Timer2 = nullptr;  // 50 ms position timer while playing
    QTimer *Timer3 = nullptr;  // 1 s one-shot: the section name gives way to the full ticker text
    QTimer *Timer7 = nullptr;  // 150 ms one-shot after a stop: the Stop button's picture comes back
    std::string FSectionTickerText;
    // Milliseconds of a steady clock; the level display shows at most one picture per screen
    // frame of it.
    std::function<int64_t()> FFrameClock;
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
    // The wheel over the window, taken whole notches at a time (FWheelDelta keeps the rest).
    void wheelEvent(QWheelEvent *event) override;
    int FWheelDelta = 0;
    void PlayFaster();
    void PlaySlower();
    void PauseResume();
    void StartRecording();
    void StopRecording();
    void NextSection();
    void PreviousSection();
    void GoToSection(int n);
    // ---- compress and decompress (conversion/pipelines/KIVFormCompress.cpp) ----
    // "Compress Lecture file ..." / "Decompress Lecture file ...": asks for the options and
    // converts the open document in place.
    void Compress1Click();
    bool CompressCassette(int32_t rate, int32_t quality);
    bool DecompressCassette(int32_t rate);
    // The Ogg Vorbis component the compress and decompress run on (made on first use, owned by
    // the window).
    TMvOggVorbis *MvOggVorbisPos = nullptr;
    // ---- import (conversion/pipelines/KIVFormImport.cpp) ----
    // "Import": asks for a WAV, MP3 or Ogg Vorbis file and adds it as the new last section.
    void Import1Click();
    std::string FImportInitialDir; // the import dialog's folder; empty until its first use
    // ---- progress of the cut and join at the end of an insert into a compressed document
    // (recorder/KIVFormOggProgress.cpp) ----
    void BindOggInsertProgress();
    void MvOggVorbis1SplitBegin(void *sender, int64_t size);
    void MvOggVorbis1SplitEnd(void *sender);
    void MvOggVorbis1MergeBegin(void *sender, int64_t size);
    void MvOggVorbis1MergeEnd(void *sender);
    void MvOggVorbis1Progress(void *sender, int64_t size);
    void MvOggVorbis1ErrorMsg(void *sender, const std::string &errMsg);
    TChangeClothes *FOggProgressForm = nullptr;
    // Fills the gauge, closes the progress window of an Ogg step or a conversion and frees it.
    void CloseOggProgressForm();
    void ShowSectionTitle(const std::string &text);
    // Keep the ticker's text and the section label's caption and show them.
    void SetTickerText(const std::string &text);
    void SetMessageCaption(const std::string &text);
    void ShowCounter(int64_t lengthSeconds, int64_t positionSeconds, bool full);
    void Timer2Timer();
    void Timer3Timer();
    void Timer7Timer();
    // ---- section editing (recorder/KIVFormSectionEditing.cpp); compressed documents wait for
    //      their section-file editing ----
    // "Edit Section Name ...": asks for a name for the current section.
    void EnterNote1Click();
    // Stores name as the name of section n.
    void SetSectionName(int n, const std::string &name);
    // "Delete Section": deletes the current section after asking (owner owns the question), then
    // packs the working cassette when PackCassette is "YES". delMsgClick marks the document
    // modified as every caller of DeleteSection does.
    void DeleteSection(QWidget *owner);
    void delMsgClick();
    bool CompactFooterFile();
    void PackCassetteFile();
    // "Go To Section ...": the Sections list.
    void ListNotations1Click();
    // "Rearrange Sections ...".
    void RearrangeCassette1Click();
    // A click on the counter: the exact time positioner.
    void CountClick();
    // Transcription mode (KIVFormTranscription.cpp): the mode menu items, the settings dialog,
    // the end of an automatic pause, one segment back / forward and their hot keys.
    void TranscriptionMode1Click();
    void TranscriptionSettings1Click();
    void TranscriptionTimerTimer();
    void TranscriptionStepBack();
    void TranscriptionStepForward();
    void HKTransRewHotKey() { TranscriptionStepBack(); }
    void HKTransFwdHotKey() { TranscriptionStepForward(); }
    // After each position tick: ends the segment when it has played long enough.
    void TranscriptionTick();
    // Playback started or ended, recording started or ended.
    void TranscriptionPlaybackChanged();
    // A Pause command during an automatic pause makes it an ordinary one; true when it did.
    bool TranscriptionTakesPause();
    bool FTranscriptionPausing = false;
    QTimer *TranscriptionTimer = nullptr;
    TTransSettingsForm *FTransSettingsForm = nullptr;
    TranscriptionCycle FTransCycle;
    bool SectionCommandsAllowed();
    void PlayLimitSound();
    // The operating-system code the program's version checks read: none of the Windows codes
    // ("W95", "W98", "WNT", ...) applies here, so it is empty.
    std::string GetWindowsVersionCode() const { return std::string(); }
    void DisableAllButtons();
    // The hints of the play and section buttons; the section buttons change speed while playing.
    void ShowTransportHints(bool playing);
    void moreButtonMouseEnter();
    void moreButtonMouseLeave();
    void exitButtonClick();
    void MinimizeToTray();
    void Exit1Click();
    bool FMoreButtonHot = false;
    // Connects the panel's transport, record-mode, settings and exit buttons to their commands.
    void BindTransportControls();
    // The record mode of the last session (RecMode), then every transport button at rest.
    void ApplyStartRecordMode();
    // Carries the settings the transport uses over to it.
    void ApplyTransportSettings();
    // ---- end of recording and playback ----

    // ---- window (app/KIVMainForm.cpp) ----
    // Positions the window from KIVX / KIVY.
    void PlaceWindow();
    QPoint FShapePoints[100];
    int FShapePointCount = 0;
    // Teardown: stops a recording, releases the volume library, closes and deletes working files.
    void FormDestroy();
    bool MainFormClosing = false;
    // Set when the window must close without the save prompt (a start that failed).
    bool FCloseWithoutQuery = false;
    // Set once the window was shown for the first time.
    bool FShownOnce = false;
    // Set when no skin could be loaded: the program ends without showing the window.
    bool FStartFailed = false;
    void StopRecordingForClose();
    // The session ends or the program is told to terminate: a running recording is filed, the
    // notes are written, and the program ends without asking; unsaved work stays in the working
    // files, where the next start recovers it.
    void EndOnSignal();
    // Set when the working files must outlive the window (they hold unsaved work).
    bool FKeepWorkingFiles = false;
    // Set once a signal asked the program to end.
    bool FEnding = false;
    // ---- menus and window commands (app/KIVFormMenus.cpp) ----
    // Makes the popup menus, connects their items and the skin's menu buttons (once).
    void CreateMenus();
    // Connects every item of a menu (and of its submenus) to the window command of its name.
    void ConnectMenuItems(QMenu *menu);
    TMainMenus FMenus;
    // The skinned menu button whose popup is due: 0 File, 1 Edit, 2 Options, 3 Help, 4 E-mail.
    uint8_t FActiveMenuButton = 0;
    // The menu button whose popup just closed while the pointer may still rest on it: the
    // pointer has to leave it before resting there opens the menu again.
    int FMenuClosedOnButton = -1;
    QTimer *MenuTimer = nullptr; // 2 s one-shot: the mouse rested on a menu button
    QTimer *Timer9 = nullptr;    // 700 ms one-shot after the first paint: the start-up step
    bool FStartupInfoPending = true;
    void MenuButtonMouseEnter(int button);
    void MenuButtonMouseLeave(int button);
    void MenuButtonMouseDown(int button);
    void MenuTimerTimer();
    // Applies the enabling rules and returns the due button's menu with its place on the screen
    // (under the button); PopupButtonMenu then runs it.
    QMenu *PrepareButtonMenu(QPoint &at);
    void PopupButtonMenu();
    void PrepareSettingsMenu();
    void ShowSettingsMenu(const QPoint &at);
    // Where the settings menu opens for the keyboard: at the settings button, on the screen.
    QPoint SettingsMenuPoint() const;
    void moreButtonMouseDown();
    // E-mail: the send button and the three commands (complete, audio only, text only).
    void sendButtonMouseDown();
    void EMailAll1Click();
    void EMailAudio1Click();
    void EMailText1Click();
    void SendByEMail(TSaveMode mode);
    void OptionsMenuPopup();
    void EditMenuPopup();
    void PrepareSectionMenu();
    void mnameMouseDown(Qt::MouseButton button);
    void mnameClick();
    bool OnTopSetting() const;
    void AlwaysonTop1Click();
    void ApplyOnTop();
    void Slow1Click(QAction *sender);
    void Left1Click(QAction *sender);
    void Loop1Click();
    void SetLoopMessage(bool value);
    void DeleteCassette1Click();
    void Help1Click();
    // ---- links (app/KIVFormWebLinks.cpp) ----
    void OpenHelpPage();
    void Homepage1Click();
    void Support1Click();
    void UserBMPClick();
    static std::string VersionLine();
    void About1Click();
    void Timer9Timer();
    // ---- the start-up information box (app/KIVFormInfo.cpp) ----
    // "Show Startup Dialog": the box, modally, then the settings saved.
    void AvailableSpace1Click();
    // Shows the start-up information box modally (the start-up step and the menu items).
    void ShowStartupInfo();
    // ---- around modal boxes (app/KIVFormModal.cpp) ----
    // Puts the window into the topmost band or takes it out, without re-creating it.
    void SetTopmostBand(bool onTop);
    // Runs a modal box: with OnTop "ON" the window leaves the topmost band while run shows the
    // box and returns to it afterwards; the key that closes the box is not taken again here.
    int RunModalBox(const std::function<int()> &run);
    // Runs the exact time positioner over the window: the window stays where it is while the
    // positioner is open and is movable again a moment after it closed (MoveableTimer).
    void RunPositioner(TETPForm &form);
    // The same for any window opened from a press on the panel (Ctrl+Play's Sections list).
    void RunHoldingStill(const std::function<void()> &run);
    void MoveableTimerTimer();
    QTimer *MoveableTimer = nullptr; // 100 ms one-shot: the shaped window is movable again
    void AppActivate();
    void AppDeactivate();
    // Tray: whether the window's icon is in a tray on this desktop, and hiding the window into
    // it (app/KIVFormTray.cpp). Without a visible icon the window is never hidden.
    bool TrayAvailable() const;
    void HideMainForm();
    // The tray icon and its menu, made on first use.
    TTrayIconEx &TrayIcon();
    TTrayIconEx *SysTrayIcon = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QTimer *Timer4 = nullptr; // 1 s one-shot: the tray menu's Record or Play after the menu closed
    int FTimer4Tag = 0;
    bool FAppActive = true;
    // The tray picture and hint for the recorder's state.
    void UpdateTrayIcon();
    void SysTrayIconClick();
    void SysTrayIconDblClick();
    void PopupMenu1Popup();
    void Record1Click();
    void Play1Click();
    void Timer4Timer();
    // The window's show and hide: ticker, notes, and the focus and selection kept while hidden
    // (app/KIVFormShowHide.cpp). The first paint after a hide gives them back (RestoreFocus).
    void FormShow();
    void FormHide();
    void RestoreFocus();
    QPointer<QWidget> FSavedActiveControl;
    int FSavedSelStart = 0;
    int FSavedSelLength = 0;
    bool FRestoreFocus = false;
    // Whether the window is shown at start (a document on the command line shows it anyway).
    bool FShowAtStart = true;

    // The main window's handle as other processes address it, in decimal.
    std::string HandleText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    WindowHandle *FWindowHandle = nullptr;
};

// The one main window.
extern TKIVForm *KIVForm;

// Holds a busy flag for the life of the object and gives it back its value afterwards: what
// arrives meanwhile (a handed-over document, the notes autosave) waits.
class TBusyScope {
public:
    explicit TBusyScope(bool &busy) : FBusy(busy), FWas(busy) { busy = true; }
    ~TBusyScope() { FBusy = FWas; }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    bool &FBusy;
    bool FWas;
};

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
