/*
 * Lets the user replace a wave sound, with the questions kept behind two callbacks so that the
 * choosing logic does not depend on real dialogs. ChooseWaveSound does the work for both editors:
 * the property editor changes its referenced data in place, while the component editor works on a
 * copy and hands it back through SetWave. Modified, when set, is called after the sound was
 * replaced.
 */
#include "dormant/RbWaveEditors.h"

#include "Components/Uc/UcDialogs.h"
#include "Components/Uc/UcMessageForm.h"

#include <QFileInfo>

#include <memory>

TRbWaveChooser TRbWaveChooser::Dialogs(QWidget *owner)
{
    TRbWaveChooser chooser;
    // The callbacks keep the bare owner pointer, so a non-null owner must outlive the chooser.
    chooser.ChooseFile = [owner](const std::string &startFile) -> std::optional<std::string> {
        TUcOpenDialog dialog(owner);
        dialog.SetFilter(QStringToWide(QString::fromUtf8(RbWaveFilter)));
        dialog.SetOptions(dialog.GetOptions() | ofFileMustExist);
        if (!startFile.empty()) {
            const QFileInfo start(QString::fromStdString(startFile));
            dialog.SetInitialDir(QStringToWide(start.absolutePath()));
            dialog.SetFileName(QStringToWide(start.fileName()));
        }
        if (!dialog.Execute())
            return std::nullopt;
        return WideToQString(dialog.GetFileName()).toStdString();
    };
    chooser.AskEmbedded = [owner] {
        std::unique_ptr<TUcMessageForm> box(WideCreateMessageDialog(
            QStringToWide(QString::fromUtf8(RbWaveEmbedQuestion)), TMsgDlgType::mtConfirmation, mbYesNo, owner));
        box->SetCaption(QStringToWide(QStringLiteral("Option")));
        return box->exec() == mrYes;
    };
    return chooser;
}

// Both callbacks must be set, since calling an empty std::function throws.
bool ChooseWaveSound(TRbWaveData &current, const TRbWaveChooser &chooser)
{
    const std::optional<std::string> file = chooser.ChooseFile(current.FileName);
    if (!file)
        return false;
    TRbWaveData chosen;
    chosen.LoadWaveFile(*file);
    chosen.Embedded = chooser.AskEmbedded();
    // Assign drops the loaded bytes when the answer was no, leaving just the file name.
    current.Assign(&chosen);
    return true;
}

std::string TRbWaveDataProperty::GetValue() const
{
    return FData.IsSoundEmpty() ? std::string(RbWaveSilence) : FData.FileName;
}

void TRbWaveDataProperty::SetValue(const std::string &text)
{
    if (!text.empty())
        return;
    FData.ClearWave();
    // The name has to go too: a sound that is not embedded is judged empty by its name alone.
    FData.FileName.clear();
    if (Modified)
        Modified();
}

void TRbWaveDataProperty::Edit()
{
    if (ChooseWaveSound(FData, FChooser) && Modified)
        Modified();
}

void TRbWaveEditor::Edit(TRbWave &wave)
{
    TRbWaveData data;
    data.Assign(&wave.Wave());
    if (!ChooseWaveSound(data, FChooser))
        return;
    wave.SetWave(data);
    if (Modified)
        Modified();
}
