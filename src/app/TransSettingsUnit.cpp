#include "app/TransSettingsUnit.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "app/KIVMainForm.h"
#include "app/ShellUtils.h"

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
    seTransLength = new QSpinBox(this);
    seTransLength->setObjectName(QStringLiteral("seTransLength"));
    seTransLength->setRange(1, 99);
    seTransLength->setValue(5);
    seTransPause = new QSpinBox(this);
    seTransPause->setObjectName(QStringLiteral("seTransPause"));
    seTransPause->setRange(1, 99);
    seTransPause->setValue(12);
    seTransRewind = new QDoubleSpinBox(this);
    seTransRewind->setObjectName(QStringLiteral("seTransRewind"));
    seTransRewind->setDecimals(1);
    seTransRewind->setSingleStep(0.1);
    seTransRewind->setRange(0, 9.9);
    seTransRewind->setValue(1);
    row(0, "Transcription segment length", seTransLength);
    row(1, "Pause between segments", seTransPause);
    row(2, "Auto-rewind before next segment", seTransRewind);

    auto *buttons = new QHBoxLayout();
    auto button = [&](QPushButton *&b, const char *text, const char *name) {
        b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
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
    if (event->isAutoRepeat() || !OpenHelpOnKey(event, HelpFolder))
        QDialog::keyReleaseEvent(event);
}

void TTransSettingsForm::FormShow()
{
    seTransLength->setValue(FLength);
    seTransPause->setValue(FPause);
    seTransRewind->setValue(FRewind);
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
    FLength = seTransLength->value();
    FPause = seTransPause->value();
    FRewind = static_cast<float>(seTransRewind->value());
}

void TTransSettingsForm::enableEdits(bool enabled)
{
    seTransLength->setEnabled(enabled);
    seTransPause->setEnabled(enabled);
    seTransRewind->setEnabled(enabled);
}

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

void TTransSettingsForm::btnStopClick()
{
    if (Playing && Playing() && Stop)
        Stop();
    btnTest->setChecked(false);
    enableEdits(true);
}

void TTransSettingsForm::btnDefaultClick()
{
    seTransLength->setValue(5);
    seTransPause->setValue(12);
    seTransRewind->setValue(1.0);
}

void TTransSettingsForm::btnOkClick()
{
    copyValues();
    done(1);
}
