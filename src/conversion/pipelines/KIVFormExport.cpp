// The main window's Export command: the options dialog, the text export and the audio export,
// and the converter's progress shown in the progress window.
#include "app/ChangeClothesUnit1.h"
#include "app/ExportUnit.h"
#include "app/KIVMainForm.h"
#include "conversion/MVAConv.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/ExportController.h"
#include "conversion/pipelines/ExportLectureText.h"
#include "controls/LrSpinEdit.h"
#include "platform/UserInterface.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

int Box(QWidget *owner, const std::string &text, const std::string &caption, unsigned buttons = mbOK,
        TMsgDlgType type = TMsgDlgType::mtInformation, unsigned defaultButton = 0)
{
    MessageRequest request;
    request.caption = QString::fromStdString(caption);
    request.text = QString::fromStdString(text);
    request.buttons = buttons;
    request.type = type;
    request.defaultButton = defaultButton;
    return UserInterface::Current()->ShowMessage(request, owner);
}

} // namespace

// The audio converter, made on first use with the progress handlers bound.
TMVAConv &TKIVForm::Converter()
{
    if (!Conversion.MVAConv1) {
        Conversion.MVAConv1 = std::make_shared<TMVAConv>();
        Conversion.MVAConv1->OnConversionBegin = [this](void *sender, int64_t min, int64_t max, int titleIndex,
                                             const std::string &titleSubst, uint32_t color) {
            MVAConv1ConversionBegin(sender, min, max, titleIndex, titleSubst, color);
        };
        Conversion.MVAConv1->OnConversionProgress = [this](void *sender, int64_t progress) { MVAConv1ConversionProgress(sender, progress); };
        Conversion.MVAConv1->OnConversionEnd = [this](void *sender) { MVAConv1ConversionEnd(sender); };
    }
    return *Conversion.MVAConv1;
}

void TKIVForm::MVAConv1ConversionBegin(void *, int64_t min, int64_t max, int titleIndex, const std::string &titleSubst,
                                       uint32_t color)
{
    if (!Conversion.FOggProgressForm)
        Conversion.FOggProgressForm = new TChangeClothes(this);
    TCGauge *gauge = Conversion.FOggProgressForm->Gauge;
    gauge->MinValue = min;
    gauge->MaxValue = max;
    gauge->SetProgress(min);
    gauge->ForeColor = color;
    if (titleSubst.empty())
        Conversion.FOggProgressForm->ShowStatus(titleIndex);
    else
        Conversion.FOggProgressForm->ShowStatusNumber(titleIndex, QString::fromStdString(titleSubst));
    Conversion.FOggProgressForm->show();
    Conversion.FOggProgressForm->Refresh();
}

void TKIVForm::MVAConv1ConversionProgress(void *, int64_t progress)
{
    if (!Conversion.FOggProgressForm)
        return;
    Conversion.FOggProgressForm->Gauge->SetProgress(progress);
    // At most every few tens of milliseconds, however small the steps.
    Conversion.FOggProgressForm->Refresh();
}

void TKIVForm::MVAConv1ConversionEnd(void *) { Conversion.CloseProgressWindow(); }

// "Export ...": the options dialog, then the text and the audio of the open document.
void TKIVForm::Export1Click()
{
    if (Doc().FBusy || FPlaying || FRecording)
        return;
    const bool hasText = !IsTextEmpty(), hasAudio = !Doc().IsAudioEmpty();
    if (!hasText && !hasAudio)
        return;
    if (!ExportForm) {
        // Kept with the window: choices and file names carry over from one export to the next.
        ExportForm = new TExportForm(this);
        QObject::connect(ExportForm, &QObject::destroyed, [] { ExportForm = nullptr; });
        ExportForm->ReadExportFolder = [this] { return ReadSetting("ExportFolder"); };
        ExportForm->WriteExportFolder = [this](const std::string &folder) { WriteSetting("ExportFolder", folder); };
        ExportForm->CurrentFolder = [this] { return FCurrentFolder; };
    }
    TExportForm &form = *ExportForm;
    form.ProgramFolder = FProgramFolder;
    form.CassChannels = Doc().CassChannels;
    form.CassBits = Doc().CassBits;
    form.FSampleRate = Doc().FSampleRate;
    form.Prepare(Doc().CassTypeIsVorbis(), hasText, hasAudio, Doc().FSectionCount, Doc().FSampleRate);
    if (form.exec() != QDialog::Accepted)
        return;

    Conversion.FTextExported = false;
    std::string textFile;
    if (form.ckbText->isChecked() && hasText)
        Conversion.FTextExported = ExportText(textFile);
    if (form.ckbAudio->isChecked() && hasAudio)
        ExportAudio(Conversion.FTextExported ? textFile : std::string());
    else if (Conversion.FTextExported)
        Box(nullptr, "Export Done! File " + ExtractFileName(textFile) + " created!", "Quorvel - RTF");
}

// Writes the document's text as RTF to the dialog's (or a newly chosen) file after saving
// the document; true when written, textFile holding its name.
bool TKIVForm::ExportText(std::string &textFile)
{
    TExportForm &form = *ExportForm;
    textFile = form.eTextFileName->text().toStdString();
    if (textFile.empty()) {
        if (!form.ChooseTextFile())
            return false;
        textFile = form.SaveTextFileName.toStdString();
    }
    if (FileExists(textFile)
        && Box(this, "Overwrite Existing File: " + textFile + "?", "Confirm Overwriting", mbOK | mbCancel,
               TMsgDlgType::mtConfirmation, mbCancel) != mrOk)
        return false;
    // The text is composed from the document as saved.
    if (!SaveCassette(Doc().CurrentKIVFile, smFull))
        return false;
    std::string error;
    if (ExportLectureText::Write(Doc().CurrentKIVFile, textFile, &error))
        return true;
    Box(this, error.empty() ? "Cannot open " + textFile : error, "");
    return false;
}

// The audio export with the dialog's choices; textFile is named in the completion box.
void TKIVForm::ExportAudio(const std::string &textFile)
{
    TExportForm &form = *ExportForm;
    TExportOptions options;
    options.Type = form.ChosenType();
    options.Scope = form.ChosenScope();
    options.Rate = form.ChosenRate(Doc().FSampleRate);
    options.Channels = form.cbStereo->isChecked() ? 2 : 1;
    options.Quality = static_cast<double>(form.sedQuality->GetValue());
    options.TextFile = textFile;
    ClearScope();
    update();
    const QString ext = options.Type == TExportType::MP3 ? QStringLiteral("mp3")
                      : options.Type == TExportType::OGG ? QStringLiteral("ogg")
                                                         : QStringLiteral("wav");
    form.SetAudioExtension(ext);
    options.Target = form.eAudioFileName->text().toStdString();
    if (options.Target.empty()) {
        if (!form.ChooseAudioFile())
            return;
        options.Target = form.SaveAudioFileName.toStdString();
    }
    TMvOggVorbis ogg;
    ExportController(FDocument, ogg, this, &Converter()).Export(options);
    // However the export ended, its progress window does not outlive it.
    Conversion.CloseProgressWindow();
    ClearScope();
}
