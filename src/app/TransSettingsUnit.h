#pragma once
// "Transcription Settings": the segment length, the pause between segments and the step back
// before each new segment, edited straight in the main window's fields; Test plays with the
// values shown. Saving the values in the settings, or reading them back after Cancel, is the
// caller's.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QPushButton;
class TLrSpinEdit;

class TTransSettingsForm : public QDialog {
    Q_OBJECT
public:
    TTransSettingsForm(QWidget *parent, int32_t &length, int32_t &pause, float &rewind);

    // What the main window provides.
    std::function<bool()> GetTranscription;
    std::function<void(bool)> SetTranscription;
    std::function<bool()> Playing;
    std::function<void()> Play, Stop;

    void FormShow();
    void FormHide();
    void btnTestClick();
    void btnStopClick();
    void btnDefaultClick();
    void btnOkClick();
    void btnCancelClick() { done(2); }
    void reject() override { btnCancelClick(); } // Esc and the window's close button: Cancel
    // Where F1, F11 and Alt+H find the help page (the program's folder).
    std::string HelpFolder;

    // Whole seconds 1..99, and the step back 0..9.9 seconds in tenths.
    TLrSpinEdit *seTransLength = nullptr, *seTransPause = nullptr, *seTransRewind = nullptr;
    QPushButton *btnTest = nullptr, *btnStop = nullptr, *btnDefault = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void copyValues();
    void enableEdits(bool enabled);
    int32_t &FLength, &FPause;
    float &FRewind;
    bool FSavedTranscription = false;
};
