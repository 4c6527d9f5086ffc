#pragma once
// The main window, TKIVForm: its commands and handlers are defined beside their subsystem
// (KIVForm*.cpp in recorder/, notes/, conversion/pipelines/, skins/, app/). The logic lives in plain
// classes of those folders, the open document in LectureDocument (Doc()), the window's own state in
// the member objects listed first, and the handlers' helpers in app/ files of their own.
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ConversionState.h"
#include "app/KIVMessages.h"
#include "app/KeyBindings.h"
#include "app/MainMenus.h"
#include "app/MainSettings.h"
#include "app/TransportView.h"
#include "app/TrayState.h"
#include "app/VolumeState.h"
#include "app/WindowState.h"
#include "base/Graphics.h"
#include "base/SysUtils.h"
#include "notes/NotesPanel.h"
#include "recorder/DocumentLeftFiles.h"
#include "recorder/LectureDocument.h"
#include "recorder/LeftWorkingFiles.h"
#include "recorder/LectureFile.h"
#include "skins/ControlPanel.h"
#include "skins/SkinPictures.h"

class TAudioEditForm;
class QAction;
class QKeyEvent;
class QMenu;
class Mixer;
class TLrRichEdit;
class TMVAConv;
class TProImage;
class TTrayIconEx;
class WindowHandle;
struct TContainerSource;
class TAppExec;
class WindowDiskWait;

class TKIVForm : public QWidget {
    Q_OBJECT

public:
    explicit TKIVForm(QWidget *parent = nullptr);
    ~TKIVForm() override;

    // ---- the window's parts ----
    TMainSettings Settings; // what LoadSettings read (app/MainSettings.h)
    TControlPanel Panel;    // skinned buttons, ticker, section label, counter, level display
    TNotesPanel Notes;      // header fields, digest, notes, autosave timer, rich-text menu
    TTransportView View;    // the transport, what the window shows of it, transcription mode
    TMainMenus FMenus;      // the popup menus and the menu-button state
    TKeyBindings Keys;      // hot keys, press-and-hold, shortcut list
    TTrayState Tray;        // tray icon and its menu
    TVolumeState Volume;    // the volume-control library
    TConversionState Conversion; // converter, Ogg Vorbis component, progress window
    TMainWindowState Window; // outline, start-up and shutdown flags, focus kept while hidden
    // The process-launch component (ChangeDir and Wait off, a normal window), never run; owned.
    TAppExec *AppExec = nullptr;
    std::unique_ptr<WindowDiskWait> FDiskWait; // syncs run aside while the window goes on
    using TActiveRTF = TNotesPanel::TActiveRTF;
    using enum TNotesPanel::TActiveRTF;

    // ---- settings store (app/KIVFormSettings.cpp) ----
    std::string ReadSetting(const std::string &name) const;
    bool WriteSetting(const std::string &name, const std::string &value) const;
    bool DeleteSetting(const std::string &name) const;
    void LoadSettings();
    void SaveSettings();
    void LoadTickerDirection();
    bool RegisterFileType(const std::string &key, const std::string &text);
    bool RegisterFileTypeDescription(const std::string &key, const std::string &text);
    bool RegisterFileTypeIcon(const std::string &key, const std::string &text);
    bool RegisterFileTypeCommand(const std::string &key, const std::string &text);
    void RegisterDocumentType();
    // Set by the start: the mixer, date picker and type registration wait for FinishStart.
    static bool DeferStartWork;
    void FinishStart();
    static std::string FontStyleText(TFontStyles style);
    static TFontStyles FontStyleFromText(const std::string &text);
    void ApplyTickerSpeed();
    void ApplyTickerDirection();
    // The volume buttons' hints, naming the master or wave-out volume as the volume type says.
    void ApplyVolumeHints(bool typeChanged = false);
    void ApplyHotKeySettings();
    void Settings1Click(); // "Settings ..." (tray); Settings2Click is the other two items'
    void Settings2Click() { Settings1Click(); }
    // ---- global hot keys (app/KIVFormKeys.cpp) ----
    void HKEnterHotKey();
    void HKRecHotKey();
    void HKPauseHotKey();
    void HKStopHotKey();
    void HKShowHotKey();
    void HKPreRewHotKey();
    void HKVolUpHotKey();
    void HKVolDownHotKey();
    bool PreRewind();
    void ShowResumedState();
    void ToggleNotesStyle(TLrRichEdit *edit, TFontStyles style);
    TLrRichEdit *FocusedNotesEdit() const;
    // ---- press-and-hold on the control panel (app/KIVFormPanel.cpp, app/PanelHoldInput.cpp) ----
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
    // ---- keyboard (app/KIVFormKeys.cpp) ----
    void FormKeyDown(const QKeyEvent &event);
    void FormKeyUp(const QKeyEvent &event);
    void Shortcuts1Click();
    void ApplyNotesFont();

    // ---- export (conversion/pipelines/KIVFormExport.cpp) ----
    void Export1Click();
    bool ExportText(std::string &textFile);
    void ExportAudio(const std::string &textFile);
    // The converter's progress in the progress window (status-list caption, converter's colour).
    void MVAConv1ConversionBegin(void *sender, int64_t min, int64_t max, int titleIndex, const std::string &titleSubst,
                                 uint32_t color);
    void MVAConv1ConversionProgress(void *sender, int64_t progress);
    void MVAConv1ConversionEnd(void *sender);
    TMVAConv &Converter();

    // ---- documents (recorder/) ----
    void OpenStartDocument(const std::string &path);
    void AddRecentFile(const std::string &path);
    bool QuerySaveChanges();
    void OpenCassetteOrNew(const std::string &path);
    // The level display at rest: the line at half height in the playback or (a pause) recording colour.
    void ClearScope();
    void ClearRecScope();
    // ---- working files, directory, container, life cycle (recorder/KIVForm*.cpp) ----
    // Section directory
    bool ReadCassetteFooter();
    void WriteFooterEntry(int32_t number, int64_t start, int64_t end);
    bool ReadFooterEntry(int32_t number, int64_t &start, int64_t &end);
    // Working files and folder
    std::string SectionFileName(const std::string &folder, int n) const;
    void HideFile(const std::string &path);
    std::string GetSystemTempFolder() const;
    bool IsCdRomFolder(const std::string &folder) const;
    std::string DefaultDocumentFolder();
    bool DeleteSectionTempFiles(); // false when working files stayed
    // Container: writes the lecture file from the working files (SaveCassette writes the notes first).
    int WriteContainer(const std::string &path, TSaveMode mode);
    TContainerSource ContainerSource(); // the working files a lecture file is written from
    int ReadContainer(const std::string &path);
    double GetFreeDiskSpaceMB(const std::string &path) const;
    int64_t GetAudioPartSize();
    bool SectionFilesFitIn(int64_t freeBytes);
    int64_t GetFileSizeByName(const std::string &path) const;
    // Life cycle
    bool NewCassette(const std::string &name);
    void NewDefaultCassette();
    void InitEmptyCassette();
    void EmptyCassette(bool ogg, int32_t oggQuality, bool audioMade = false); // audioMade: EmptyWorkingAudio ran
    bool EmptyWorkingAudio(bool ogg, int32_t oggQuality, std::string *why); // in one step; false: unchanged, why says
    void InitEmptyOggCassette(bool audioMade = false);
    bool OpenCassette(const std::string &path);
    bool SaveCassette(const std::string &path, TSaveMode mode);
    bool FSaveClosedDocument = false; // a save moved the audio into the lecture file, then a new document came
    std::string DefaultFileName();
    void ExportWorkingFiles();
    void SetCassetteIn(bool value);
    bool GetCassetteIn() const { return FDocument.FCassetteIn; }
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
    void OpenCheckedDocument(const std::string &path);
    std::string RecoverLeftWorkingFiles();
    // Recovers what a dead session left in lock's folder (this session's now) and says where it went.
    LeftWorkingFiles::TOutcome RecoverLeftIn(const WorkingFiles::FolderLock &lock);
    // With a folder's lock just taken: false when what a dead session left there could not be moved.
    bool RecoverBeforeTaking(const WorkingFiles::FolderLock &lock);
    // Before document opens: recovers what dead sessions left for it in any possible working folder.
    void RecoverLeftForDocument(const std::string &document);
    // Names once per run what lies under working files' names in a folder others may write.
    void NameLeftFilesIn(const std::string &folder);
    // Off while the window is built: the folder taken then is looked at later (FLeftFilesPending).
    bool FRecoverOnTaking = false;
    bool FLeftFilesPending = false;
    std::string FSharedFolderPending; // chosen while the window was built; the start names its files
    void RecoverPendingLeftFiles();
    DocumentLeftFiles::FolderSet FLeftFolders; // left files not recovered there: never taken
    // Names folders where a dead session's files wait untakeable; FToldAtStart: those the start named.
    std::vector<std::string> TellUntakeableLeftFiles(const std::vector<std::string> &folders);
    DocumentLeftFiles::FolderSet FToldAtStart;
    std::string FRecoveredFile; // the first lecture file recovered, until the start takes it
    // Recent files: rebuilds the recent items after the first twelve of the File menu.
    void BuildRecentFilesMenu(QMenu *fileMenu);
    void RecentFileClick(QAction *item);
    // Properties, positions and audio access
    int64_t GetOpenCassPos() const { return FDocument.FOpenCassPos; }
    bool IsTextEmpty() const;
    void WriteFormatSettings();
    // The open document: its state and its own operations.
    LectureDocument &Doc() { return FDocument; }
    const LectureDocument &Doc() const { return FDocument; }
    std::string FOpenFileName;
    std::string FLastDocumentError; // what the last container operation ran into
    void ShowMainForm();
    // ---- single-instance hand-over (app/KIVFormHandOver.cpp) ----
    // path: the document that travelled with the message; empty means read NewKIVCassette.
    void WMOpenHandedOverFile(const std::string &path = {});
    void WMShowMainWindow();
    // ---- volume-control library (app/KIVFormVolume.cpp) ----
    // Loads the library (path, beside the executable, library path), starts it, sets FUseVVol.
    void InitVolumeLibrary(const std::string &path = {});
    void ReleaseVolumeLibrary();
    void WMVolumeChanged();
    void WMOutDeviceChanged();
    void WMInDeviceChanged(int64_t level);
    void ShowOutVolume();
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
    // ---- notes (notes/KIVFormNotes*.cpp): header fields, digest and notes, part files ----
    void CreateNotesFields();
    void GetNotesFileNames(int n, std::string &stringsFile, std::string &digestFile, std::string &notesFile);
    // Writes the notes' part files; false with the reason in *error (the part keeps its last copy).
    bool SaveNotes(std::string *error = nullptr);
    // SaveNotes, or an error box over owner: the reason, then undone on its own line.
    bool SaveNotesOrSay(QWidget *owner, const std::string &undone, const std::string &caption);
    void LoadNotes();
    void ClearNotes();
    void DeleteNotesFiles();
    void DeleteNotesFilesIn(const std::string &folder);
    void MoveNotesFiles(const std::string &oldBaseName);
    int32_t GetNotesSize();
    TActiveRTF GetrtfStat() const { return Notes.FrtfStat; }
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
    // The owner of the transport's message boxes: the audio editor while it is open, else the window.
    QWidget *TransportBoxOwner();
    QPointer<TAudioEditForm> FAudioEditForm;
    void RichEditMenuPopup();
    void Undo1Click();
    void Cut2Click();
    void Copy2Click();
    void Paste2Click();
    void Delete1Click();
    void SelectAll1Click();
    void reDigestMouseDown(TLrRichEdit *sender, Qt::MouseButton button, const QPoint &position);
    bool reDigestMouseWheel(TLrRichEdit *sender, int delta, const QPoint &screenPosition);
    void reDigestURLClick(const QString &url);
    void italicButtonClick();
    bool ApplicationShortCut(const QKeyEvent &key);
    void SyncFormatToolbar(); // from the active notes field
    void BindFormatToolbar(); // the skin's formatting and delete buttons (notes/KIVFormToolbar.cpp)
    void WriteRTFTimerTimer();
    // The autosave (each WriteRTFTimer tick, and when typing pauses) hands the notes to their
    // writer thread; its outcome comes back on the window's thread, a failure said once until a
    // write succeeds; FinishNotesWrites waits for it before the part files are read or moved.
    void AutosaveNotes();
    void NotesAutosaveDone(int error, const std::string &path);
    void FinishNotesWrites();
    void ShowLectureDate();
    void PreviousReview1Click(); // review and print (notes/KIVFormReview.cpp)
    void Print1Click();
    // ---- properties ----
    std::string GetCurrentFolder() const { return FCurrentFolder; }
    void SetCurrentFolder(const std::string &folder);
    bool GetNoTray() const { return Settings.FNoTray; }
    void SetNoTray(bool value);
    bool GetTranscription() const { return Settings.FTranscription; }
    void SetTranscription(bool value);
    std::string GetTempFolder() const { return FDocument.FTempFolder; }
    void SetTempFolder(const std::string &folder);

    // ---- state shared by the subsystems ----
    std::string SettingsVersionKey;
    std::string FProgramFolder;
    std::string FDefaultFolder;
    std::string FCurrentFolder;
    bool FRecording = false;
    bool FPlaying = false;

    // ---- skins (skins/KIVFormSkin.cpp) ----
    void CreateSkinControls();
    bool LoadSkin(const std::string &caption);
    bool LoadStartSkin();
    // The path of a bitmap of the current skin folder, found without regard to case.
    std::string SkinPicturePath(const std::string &file) const { return SkinPictures().Path(file); }
    const SkinPictureFiles &SkinPictures() const;
    mutable SkinPictureFiles FSkinPictures;
    void ShowButtonPicture(TProImage *button, bool active);

    // ---- recording and playback (recorder/KIVFormTransport, Recording, Playback, Sections) ----
    Transport &TheTransport();
    bool AudioRunning() const; // the sound card records or plays for the transport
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
    void FormMouseWheel(int delta, bool fine, const QPoint &windowPos);
    void wheelEvent(QWheelEvent *event) override; // whole notches; View.FWheelDelta keeps the rest
    void PlayFaster();
    void PlaySlower();
    void PauseResume();
    void NextSection();
    void PreviousSection();
    void GoToSection(int n);
    // ---- compress and decompress (conversion/pipelines/KIVFormCompress.cpp) ----
    void Compress1Click();
    bool CompressCassette(int32_t rate, int32_t quality);
    bool DecompressCassette(int32_t rate);
    // ---- import (conversion/pipelines/KIVFormImport.cpp) ----
    void Import1Click();
    // ---- progress of the cut and join of an insert (recorder/KIVFormOggProgress.cpp) ----
    void BindOggInsertProgress();
    void MvOggVorbis1SplitBegin(void *sender, int64_t size);
    void MvOggVorbis1SplitEnd(void *sender);
    void MvOggVorbis1MergeBegin(void *sender, int64_t size);
    void MvOggVorbis1MergeEnd(void *sender);
    void MvOggVorbis1Progress(void *sender, int64_t size);
    void MvOggVorbis1ErrorMsg(void *sender, const std::string &errMsg);
    void ShowSectionTitle(const std::string &text);
    void SetTickerText(const std::string &text);
    void SetMessageCaption(const std::string &text);
    void ShowCounter(int64_t lengthSeconds, int64_t positionSeconds, bool full);
    void Timer2Timer();
    void Timer3Timer();
    void Timer7Timer();
    // ---- section editing (recorder/KIVFormSectionEditing.cpp) ----
    void EnterNote1Click();
    void SetSectionName(int n, const std::string &name, QWidget *owner = nullptr);
    void DeleteSection(QWidget *owner);
    void delMsgClick();
    bool CompactFooterFile();
    void PackCassetteFile();
    void ListNotations1Click();
    void RearrangeCassette1Click();
    void CountClick();
    // ---- transcription mode (recorder/KIVFormTranscription.cpp, app/TranscriptionPlayback.cpp) ----
    void TranscriptionMode1Click();
    void TranscriptionSettings1Click();
    void TranscriptionTimerTimer();
    void TranscriptionStepBack();
    void TranscriptionStepForward();
    void HKTransRewHotKey() { TranscriptionStepBack(); }
    void HKTransFwdHotKey() { TranscriptionStepForward(); }
    void PlayLimitSound();
    // The Windows version code ("W95", "WNT", ...) the version checks read: none applies here.
    std::string GetWindowsVersionCode() const { return std::string(); }
    void DisableAllButtons();
    void ShowTransportHints(bool playing);
    void moreButtonMouseEnter();
    void moreButtonMouseLeave();
    void exitButtonClick();
    void Exit1Click();
    void BindTransportControls();
    void ApplyTransportSettings();

    // ---- window (app/KIVMainForm.cpp) ----
    void SaveWindowPosition(); // the window's left and top to KIVX and KIVY
    void FormDestroy();
    void EndOnSignal();
    // ---- menus and window commands (app/KIVFormMenus.cpp; the menu buttons: app/MenuButtons.cpp) ----
    void CreateMenus();
    void ConnectMenuItems(QMenu *menu);
    void MenuTimerTimer();
    void PopupButtonMenu();
    void PrepareSettingsMenu();
    void ShowSettingsMenu(const QPoint &at);
    void moreButtonMouseDown();
    // E-mail: the send button and the three commands (complete, audio only, text only).
    void sendButtonMouseDown();
    void EMailAll1Click();
    void EMailAudio1Click();
    void EMailText1Click();
    void SendByEMail(TSaveMode mode);
    void EMailMenuPopup(); // the e-mail items enabled for the document and the transport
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
    void AvailableSpace1Click();
    // ---- around modal boxes (app/KIVFormModal.cpp, app/ModalBoxes.h) ----
    void MoveableTimerTimer();
    void AppActivate();
    void AppDeactivate();
    // ---- tray (app/KIVFormTray.cpp); without a visible icon the window is never hidden ----
    void HideMainForm();
    void MinimizeToTray(); // the exit button and Esc: into the tray, or on the task bar without one
    TTrayIconEx &TrayIcon();
    void UpdateTrayIcon();
    // The window went into the tray or came back from it: the active picture set shows.
    void TrayMoveDone();
    void SysTrayIconClick();
    void SysTrayIconDblClick();
    void PopupMenu1Popup();
    void Record1Click();
    void Play1Click();
    void Timer4Timer();
    // ---- show and hide (app/KIVFormShowHide.cpp): ticker, notes, focus kept while hidden ----
    void FormShow();
    void FormHide();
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
    LectureDocument FDocument;
    WindowHandle *FWindowHandle = nullptr;
};

// The one main window.
extern TKIVForm *KIVForm;
