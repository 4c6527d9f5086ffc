#pragma once
// "Transcription Settings": the segment length, the pause between segments and the step back
// before each new segment, edited straight in the main window's fields; Test plays with the
// values shown. Saving the values in the settings, or reading them back after Cancel, is the
// caller's.
#include <QDialog>
#include <cstdint>
#include <functional>

class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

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

    QSpinBox *seTransLength = nullptr, *seTransPause = nullptr;
    QDoubleSpinBox *seTransRewind = nullptr;
    QPushButton *btnTest = nullptr, *btnStop = nullptr, *btnDefault = nullptr, *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void copyValues();
    void enableEdits(bool enabled);
    int32_t &FLength, &FPause;
    float &FRewind;
    bool FSavedTranscription = false;
};
