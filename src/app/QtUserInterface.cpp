#include "app/QtUserInterface.h"

#include "app/ChangeClothesUnit1.h"
#include "app/KIVMainForm.h"
#include "app/NewCassetteForm.h"
#include "app/SaveErrorUnit.h"
#include "base/SysUtils.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// One operation's progress window: made at Begin, freed at End or with the object.
class WindowProgress : public IProgress {
public:
    explicit WindowProgress(QWidget *parent) : FParent(parent) {}
    void Begin(const std::string &caption, int64_t maximum) override
    {
        FWindow = std::make_unique<TChangeClothes>(FParent);
        FWindow->Gauge->MinValue = 0;
        FWindow->Gauge->MaxValue = maximum;
        FWindow->Gauge->SetProgress(0);
        FWindow->Gauge->ForeColor = FColour;
        FWindow->SetCaption(QString::fromStdString(caption));
        FWindow->show();
        // On the screen at once, not only when the first units of work are reported.
        FWindow->Refresh();
    }
    void Advance(int64_t units) override
    {
        if (FWindow)
            SetPosition(FWindow->Gauge->GetProgress() + units);
    }
    void SetPosition(int64_t position) override
    {
        if (!FWindow)
            return;
        FWindow->Gauge->SetProgress(position);
        FWindow->Refresh();
    }
    void End() override
    {
        if (FWindow)
            FWindow->close();
        FWindow.reset();
    }
    void SetColour(uint32_t colour) override
    {
        FColour = colour;
        if (FWindow) {
            FWindow->Gauge->ForeColor = colour;
            FWindow->Gauge->update();
        }
    }

private:
    QWidget *FParent;
    uint32_t FColour = ProgressOrange;
    std::unique_ptr<TChangeClothes> FWindow;
};

} // namespace

int QtUserInterface::ShowMessage(const MessageRequest &request, QWidget *parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(request.caption.isEmpty() ? QApplication::applicationName() : request.caption);
    box.setText(request.text);
    switch (request.type) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    struct Map { unsigned bit; QMessageBox::StandardButton button; int result; };
    static const Map map[] = {
        {mbYes, QMessageBox::Yes, mrYes}, {mbNo, QMessageBox::No, mrNo}, {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel}, {mbAbort, QMessageBox::Abort, mrAbort},
        {mbRetry, QMessageBox::Retry, mrRetry}, {mbIgnore, QMessageBox::Ignore, mrIgnore},
    };
    QMessageBox::StandardButtons buttons;
    for (const auto &m : map)
        if (request.buttons & m.bit)
            buttons |= m.button;
    box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
    for (const auto &m : map)
        if (request.defaultButton == m.bit)
            box.setDefaultButton(m.button);
    const int pressed = box.exec();
    for (const auto &m : map)
        if (pressed == m.button)
            return m.result;
    return (request.buttons & mbCancel) ? mrCancel : mrNone;
}

std::unique_ptr<IProgress> QtUserInterface::MakeProgress(QWidget *parent)
{
    // Without a parent the operation belongs to the main window.
    return std::make_unique<WindowProgress>(parent ? parent : KIVForm);
}

bool QtUserInterface::OpenDocumentFile(QWidget *parent, const std::string &initialFolder, std::string &fileName)
{
    QFileDialog dialog(parent, QStringLiteral("Open Lecture File"), QString::fromStdString(initialFolder),
                       QStringLiteral("Lecture File (*.kiv)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("kiv"));
    if (!fileName.empty())
        dialog.selectFile(QString::fromStdString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first().toStdString();
    return true;
}

bool QtUserInterface::SaveDocumentFile(QWidget *parent, std::string &fileName)
{
    QFileDialog dialog(parent, QStringLiteral("Save Lecture File"), QString::fromStdString(ExtractFilePath(fileName)),
                       QStringLiteral("KIV file (*.kiv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("kiv"));
    // The overwrite question is the program's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(QString::fromStdString(fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first().toStdString();
    return true;
}

TSaveErrorChoice QtUserInterface::SaveErrorChoice(QWidget *parent, const std::string &text, const std::string &helpFolder)
{
    TSaveErrorForm dialog(parent);
    dialog.HelpFolder = helpFolder;
    dialog.SetMessage(text);
    return dialog.exec() == TSaveErrorForm::mrExport ? secExport : secClose;
}

bool QtUserInterface::NewDocumentChoice(QWidget *)
{
    return CassetteForm ? CassetteForm->exec() == 1 : true;
}

bool QtUserInterface::ImportAudioFile(QWidget *parent, const std::string &filter, const std::string &initialFolder,
                                      std::string &fileName)
{
    // "Description|patterns|..." pairs become the dialog's name filters (which match names in any
    // case, as on the system the documents come from).
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const qsizetype open = name.indexOf(QLatin1Char('('));
        if (open > 0)
            name = name.left(open).trimmed();
        QStringList patterns;
        for (const QString &pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << pattern;
        filters << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    QFileDialog dialog(parent, QStringLiteral("Import audio files"), QString::fromStdString(initialFolder));
    dialog.setNameFilters(filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The dialog closes only on a file that exists.
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!fileName.empty())
        dialog.selectFile(QString::fromStdString(ExtractFileName(fileName)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName = dialog.selectedFiles().first().toStdString();
    return true;
}
