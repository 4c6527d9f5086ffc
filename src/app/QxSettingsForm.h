#pragma once
// "Settings": the recording sensitivity and level, the mouse-wheel step, start-up and tray
// behaviour, packing on delete, the title image and its link, the playback volume source, the
// rewind options, the notes' default font and the folder of the working files. The recording
// level, the volume source, start-with-login and the wheel step act at once; Ok (after every
// value was checked) hands the rest to the main window, Cancel drops it.
//
// With the volume-control library the dialog also shows the selected input and output devices
// and polls them every second; without it, the mixer's "Master" and "Wave Out" volumes.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Components/Uc/UcStdCtrls.h"
#include "app/SettingsChoice.h"

enum class VolumeApplet;

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class TKIVForm;

class TQxSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TQxSettingsForm(TKIVForm &mainForm, QWidget *parent = nullptr);
    ~TQxSettingsForm() override;

    // ---- handlers ----
    void FormShow();
    void FormHide();
    void Button1Click(); // Ok: checks every value; a refused one keeps the dialog open
    void Button2Click(); // Default
    void Button4Click(); // Cancel
    void Button6Click(); // Help
    void Button7Click(); // Browse for the title image
    void AutoRunCBClick();
    void MicVolSliderChange(int position);
    void MasterVolumeRBClick();
    void MouseWheelStepMEChange();
    void btnSelFontClick();
    void btnDefFontClick();
    void shFColorClick();
    void rbSystemTempFolderClick();
    void rbCustomTempFolderClick();
    void btnTempFolderBrowseClick();
    void btnInDevsClick();
    void btnDevsClick();
    // Opens a desktop volume window, or says which program is missing.
    void OpenVolumeApplet(VolumeApplet applet);
    void timerInDevTimer();

    // The main window reports the card's levels and the library's devices here.
    void ShowMicLevel(int32_t level, int32_t mute);
    void ShowInDeviceName(const std::u16string &name);
    void ShowOutDeviceName(const std::u16string &name);

    // What Ok copies into the main window, as the controls now hold it.
    TSettingsChoice Choice() const;
    bool FOk = false;
    const TEditedFont &EditedFont() const { return FEditedFont; }
    bool LibraryMode() const { return FLibraryMode; }

    // The choosers the dialog opens; each returns false when the user cancelled. Tests replace them.
    std::function<bool(TEditedFont &font)> ChooseFont;
    std::function<bool(uint32_t &color)> ChooseColor;
    std::function<bool(std::string &fileName)> ChooseLogoFile;
    std::function<std::optional<std::string>(const std::string &startFolder)> ChooseTempFolder;

    // ---- controls ----
    QGroupBox *GroupSystem = nullptr, *GroupOptions = nullptr, *GroupRewind = nullptr, *GroupFont = nullptr,
              *GroupTemp = nullptr;
    QLabel *Label6 = nullptr, *Label5 = nullptr, *Label4 = nullptr, *Label1 = nullptr, *Label3 = nullptr, *Label2 = nullptr;
    QSlider *MicSensSlider = nullptr, *MicVolSlider = nullptr;
    QCheckBox *MuteMicrophoneCB = nullptr;
    TUcLabel *labInDev = nullptr;
    QPushButton *btnInDevs = nullptr;
    QLineEdit *MouseWheelStepME = nullptr;
    QCheckBox *OpenQxForm = nullptr, *AutoRunCB = nullptr, *PackTape = nullptr;
    TUcCheckBox *NoTrayCB = nullptr;
    TUcLabel *labVolumeSettings = nullptr;
    TUcRadioButton *MasterVolumeRB = nullptr, *WaveVolumeRB = nullptr;
    QPushButton *btnDevs = nullptr;
    QLineEdit *UserLogoE = nullptr, *UserURLE = nullptr;
    QPushButton *Button7 = nullptr;
    QCheckBox *AutoRewindCB = nullptr;
    QSpinBox *InstantRewindSE = nullptr;
    QLabel *labFName = nullptr, *labFSize = nullptr, *labFCharset = nullptr, *labFStyle = nullptr;
    QToolButton *shFColor = nullptr;
    QPushButton *btnSelFont = nullptr, *btnDefFont = nullptr;
    QRadioButton *rbCurrentTempFolder = nullptr, *rbSystemTempFolder = nullptr, *rbCustomTempFolder = nullptr;
    QPushButton *btnTempFolderBrowse = nullptr;
    QLineEdit *edTempFolder = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button4 = nullptr, *Button6 = nullptr;
    QTimer *timerInDev = nullptr;

    // Where the upper controls of "System Options" sit in each layout (label, slider, min, max
    // for the noise level, then for the recording volume).
    static constexpr int LibraryTops[8] = {16, 29, 44, 44, 63, 76, 91, 91};
    static constexpr int MixerTops[8] = {24, 37, 52, 52, 79, 92, 109, 109};

    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The captioned controls with wide captions (device names in any script), each made in one place.
    TUcLabel *MakeDeviceLabel(QWidget *parent);
    TUcRadioButton *MakeVolumeRadioButton(QWidget *parent, const char *name);
    TUcCheckBox *MakeTrayCheckBox(QWidget *parent);

    void BuildSystemGroup();
    void BuildOptionsGroup();
    void BuildRewindGroup();
    void BuildFontGroup();
    void BuildTempGroup();
    void PlaceSystemControls();
    void RefreshFontLabels();
    void SetTempFolderControls(TTempFolderMode mode);
    void MoveMicSlider(int32_t level);
    bool IsPicture(const std::string &path) const;
    void Refuse(const TSettingsRefusal &refusal);
    void RestartVolumeLibrary();

    TKIVForm &FMain;
    bool FLibraryMode = false;
    TEditedFont FEditedFont;
    int FMicSliderTag = 0; // -1 while the dialog moves the slider itself
    std::u16string FLastInDevName, FLastOutDevName, FLastInDevID, FLastOutDevID;
    bool FPolled = false;
};

// The one settings dialog, made when it is first opened and owned by the main window; cleared
// when the dialog goes.
extern TQxSettingsForm *QxSettingsForm;
