/*
 * Edits three transcription values through references to the caller's variables and lets the user
 * try them out. Showing the dialog loads the fields from those variables and switches
 * transcription mode on; hiding it restores the earlier mode and stops playback that still runs.
 * Test and Ok write the fields back, so a test changes the caller's values even if Cancel follows.
 * Playback itself is reached through the function members, and those that are tested before use
 * may be left unset.
 */
#include "app/TransSettingsUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "app/KIVMainForm.h"
#include "app/ShellUtils.h"
#include "controls/LrSpinEdit.h"

// The three references are kept for the dialog's whole life, so the variables behind them must
// outlive it.
TTransSettingsForm::TTransSettingsForm(QWidget *parent, int32_t &length, int32_t &pause, float &rewind)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FLength(length), FPause(pause), FRewind(rewind)
{
    setWindowTitle(QStringLiteral("Transcription Settings"));
    if (KIVForm)
        HelpFolder = KIVForm->FProgramFolder;
    auto *grid = new QGridLayout(this);
    auto row = [&](int r, const char *text, QWidget *edit) {
        grid->addWidget(new QLabel(QString::fromLatin1(text), this), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("sec."), this), r, 2);
    };
    // Two-half step buttons, right-aligned text, bounds that correct the value when the field is left.
    auto spin = [&](const char *name, int maxLength) {
        auto *edit = new TLrSpinEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->SetButtonKind(bkClassic);
        edit->SetAlignment(taRightJustify);
        edit->setMaxLength(maxLength);
        edit->setFixedWidth(56);
        return edit;
    };
    seTransLength = spin("seTransLength", 2);
    seTransLength->SetMinValue(1);
    seTransLength->SetMaxValue(99);
    seTransLength->SetValue(5);
    seTransPause = spin("seTransPause", 2);
    seTransPause->SetMinValue(1);
    seTransPause->SetMaxValue(99);
    seTransPause->SetValue(12);
    seTransRewind = spin("seTransRewind", 3);
    seTransRewind->SetValueType(vtFloat);
    seTransRewind->SetIncrement(0.1L);
    seTransRewind->SetDecimal(1);
    seTransRewind->SetMaxValue(9.9L);
    seTransRewind->SetValue(1);
    row(0, "Transcription segment length", seTransLength);
    row(1, "Pause between segments", seTransPause);
    row(2, "Auto-rewind before next segment", seTransRewind);

    auto *buttons = new QHBoxLayout();
    auto button = [&](QPushButton *&b, const char *text, const char *name) {
        b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this a focused button would take over Enter from Ok, which is made the default
        // below.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    button(btnTest, "Test", "btnTest");
    button(btnStop, "Stop", "btnStop");
    button(btnDefault, "Default", "btnDefault");
    button(btnOk, "Ok", "btnOk");
    button(btnCancel, "Cancel", "btnCancel");
    btnTest->setCheckable(true);
    btnOk->setDefault(true);
    grid->addLayout(buttons, 3, 0, 1, 3);
    connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { btnDefaultClick(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TTransSettingsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TTransSettingsForm::hideEvent(QHideEvent *event)
{
    FormHide();
    QDialog::hideEvent(event);
}

void TTransSettingsForm::keyReleaseEvent(QKeyEvent *event)
{
    // Repeats from a held key skip the help test, so holding the key does not open the page again
    // and again.
    if (event->isAutoRepeat() || !OpenHelpOnKey(event, HelpFolder))
        QDialog::keyReleaseEvent(event);
}

void TTransSettingsForm::FormShow()
{
    seTransLength->SetValue(FLength);
    seTransPause->SetValue(FPause);
    seTransRewind->SetValue(FRewind);
    // Remembered for FormHide: if the mode was off, it is on while the dialog shows and goes off
    // again afterwards.
    FSavedTranscription = GetTranscription ? GetTranscription() : false;
    if (SetTranscription)
        SetTranscription(true);
}

void TTransSettingsForm::FormHide()
{
    if (SetTranscription)
        SetTranscription(FSavedTranscription);
    if (Playing && Playing())
        btnStopClick();
}

void TTransSettingsForm::copyValues()
{
    // Whole seconds, rounded toward zero; the step back as shown.
    FLength = seTransLength->GetAsInteger();
    FPause = seTransPause->GetAsInteger();
    FRewind = static_cast<float>(seTransRewind->GetValue());
}

void TTransSettingsForm::enableEdits(bool enabled)
{
    seTransLength->setEnabled(enabled);
    seTransPause->setEnabled(enabled);
    seTransRewind->setEnabled(enabled);
}

// Starts a test, or ends the one that is running. The values are copied first so that playback
// finds the ones shown. The button is checkable and a click has already toggled it, so both paths
// set its state outright.
void TTransSettingsForm::btnTestClick()
{
    copyValues();
    if (Playing && Playing()) {
        btnStopClick();
        return;
    }
    btnTest->setChecked(true);
    if (Play)
        Play();
    enableEdits(false);
}

// Also called by TranscriptionPlaybackChanged once playback has ended. Playing() is asked first so
// that such a call does not stop again but still releases the button and unlocks the fields.
void TTransSettingsForm::btnStopClick()
{
    if (Playing && Playing() && Stop)
        Stop();
    btnTest->setChecked(false);
    enableEdits(true);
}

// Resets the fields alone; the caller's values stay as they are until Test or Ok copies them.
void TTransSettingsForm::btnDefaultClick()
{
    seTransLength->SetValue(5);
    seTransPause->SetValue(12);
    seTransRewind->SetValue(1);
}

void TTransSettingsForm::btnOkClick()
{
    // Copy before done(): the caller finds the new values in place when the dialog returns.
    copyValues();
    done(1);
}
