#pragma once
// "Export Options": whether to export the text and the audio, the audio file type, which sections,
// the output rate and channels, the Ogg Vorbis quality and the file names. One dialog is kept for
// the whole run, so the choices carry over from one export to the next; the shown file names are
// cleared each time it is shown.
#include "conversion/pipelines/ExportJobs.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TLrSpinEdit;

class TExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TExportForm(QWidget *parent = nullptr);

    // The open document's format, read when the dialog is shown and by the quality note.
    int32_t CassChannels = 2;
    int32_t CassBits = 16;
    int32_t FSampleRate = 44100;
    // The folder the save dialogs start in: the setting "ExportFolder" when that folder exists,
    // else the main window's current folder; a chosen file's folder is stored back.
    std::function<std::string()> ReadExportFolder;
    std::function<void(const std::string &)> WriteExportFolder;
    std::function<std::string()> CurrentFolder;
    // The program's folder, whose help pages F1, F11 and Alt+H open.
    std::string ProgramFolder;
    // Runs a save dialog (title, filter, default suffix, folder); fileName holds the proposed name
    // on entry and the chosen one on return. False when cancelled.
    std::function<bool(const QString &title, const QString &filter, const QString &suffix, const QString &folder,
                       QString &fileName)>
        RunSaveDialog;

    void FormShow();
    bool ChooseTextFile();
    bool ChooseAudioFile();
    void SetAudioExtension(const QString &ext);
    void SelectWAV();
    void SelectOGG();
    void SelectMP3();
    void EnableAudioOptions(bool on);
    void EnableTextOptions(bool on);
    void EnableFileOptions(bool on);
    void EnableOggQuality(bool on);
    void UpdateQualityNote();
    void SelectRate(int32_t rate);
    void btnTextFileNameClick();
    void btnAudioFileNameClick();
    // The rate of the selected item of cmbQuality (11025 for no item).
    int32_t SelectedRate() const;

    // Readies the dialog for the open document before it is shown: the rates up to the
    // document's, the file types its kind offers (no MP3 and no quality for a compressed
    // document), the text and audio boxes ticked when there is text or audio, and the current
    // section chosen when there is only one.
    void Prepare(bool oggDocument, bool hasText, bool hasAudio, int32_t sections, int32_t rate);
    // "11,025 Hz" always, each further rate while rate exceeds the one before it.
    void BuildRateList(int32_t rate);
    // The choices read after OK.
    TExportType ChosenType() const;
    TExportScope ChosenScope() const;
    // The selected rate; documentRate when no item is selected (a rate outside the list).
    int32_t ChosenRate(int32_t documentRate) const;

    QCheckBox *ckbText = nullptr, *ckbAudio = nullptr, *cb16bit = nullptr, *cbStereo = nullptr;
    QWidget *Panel1 = nullptr, *Panel2 = nullptr, *Panel3 = nullptr, *Panel4 = nullptr;
    QPushButton *btnTextFileName = nullptr, *btnAudioFileName = nullptr, *btnOk = nullptr, *btnCancel = nullptr;
    QLineEdit *eTextFileName = nullptr, *eAudioFileName = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr;
    QRadioButton *rbWAV = nullptr, *rbOGG = nullptr, *rbMP3 = nullptr, *rbOneSection = nullptr,
                 *rbAllSections = nullptr, *rbSingleFileOption = nullptr, *rbMultiFileOption = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    // The Ogg Vorbis quality, a whole number 0..10.
    TLrSpinEdit *sedQuality = nullptr;
    QComboBox *cmbQuality = nullptr;
    // The save dialogs' file names, kept between exports.
    QString SaveTextFileName, SaveAudioFileName;

protected:
    void showEvent(QShowEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::string StartFolder() const;
    void StoreFolder(const QString &file);
};

// The dialog of the Export command, made on first use and kept for the whole run.
extern TExportForm *ExportForm;
