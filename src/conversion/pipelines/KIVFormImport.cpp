// The main window's Import command: the file dialog, then the import controller.
#include "app/KIVMainForm.h"
#include "base/SysUtils.h"
#include "conversion/MVAConv.h"
#include "conversion/pipelines/ImportController.h"
#include "platform/Dialogs.h"
#include "platform/UserInterface.h"
#include "recorder/PcmCassette.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

class WindowHost : public IImportHost {
public:
    explicit WindowHost(TKIVForm &form) : FForm(form) {}
    QWidget *DialogParent() override { return &FForm; }
    void ReloadDocument(int32_t n) override
    {
        // A cassette that cannot be read just now is no damaged one: the document keeps the
        // sections it holds (the cassette keeps what the import wrote), and the box says why.
        if (!FForm.Doc().CassTypeIsVorbis()) {
            const std::string cassette = FForm.Doc().GetFTmpCassetteFileName();
            std::string why;
            if (!PcmCassette::ReadDirectory(cassette, &why) && !why.empty() && why != WorkingFiles::NoDirectoryText(cassette)) {
                FForm.Doc().FCassetteIn = true;
                Dialogs::MessageBox(&FForm, QString::fromStdString(why + "\r\nThe document shows the sections it had before."),
                                    QStringLiteral("Quorvel"), mbOK, TMsgDlgType::mtError);
                return;
            }
        }
        // Reading the directory again reloads the notes from their working files: the text typed
        // since the last autosave goes there first.
        FForm.SaveNotes();
        if (FForm.ReadCassetteFooter() && n > 0)
            FForm.GoToSection(n);
    }
    std::string NewSectionTitlePrefix() override
    {
        return DefaultTitleText(FForm.Settings.mnameTextColor1, FForm.Settings.mnameTextColor2, Now()) + "|" + FForm.Settings.mnameTextColor3;
    }

private:
    TKIVForm &FForm;
};

} // namespace

// "Import": asks for a WAV, MP3 or Ogg Vorbis file and adds it as the new last section.
void TKIVForm::Import1Click()
{
    // An import while another file job runs, or while the transport writes or reads the working
    // audio, would write into a cassette that is in use.
    if (Doc().FBusy || FRecording || FPlaying)
        return;
    // The import becomes a new section, which a full directory has no entry for.
    if (FDocument.DirectoryFull()) {
        Keys.FSkipNextKey = true;
        Dialogs::MessageBox(this, QStringLiteral("This Lecture file already holds the most sections it can (499).\r\nNothing was imported."),
                            QStringLiteral("Cannot import!"), mbOK, TMsgDlgType::mtError);
        return;
    }
    const bool ogg = FDocument.CassTypeIsVorbis();
    std::string file;
    if (Conversion.FImportInitialDir.empty())
        Conversion.FImportInitialDir = !GetCurrentFolder().empty() ? GetCurrentFolder() : DefaultDocumentFolder();
    if (!UserInterface::Current()->ImportAudioFile(this, ImportController::DialogFilter(ogg), Conversion.FImportInitialDir, file)
        || !FileExists(file))
        return;
    Conversion.FImportInitialDir = ExtractFilePath(file);
    // The import ends by loading the notes back from their working files (ReloadDocument).
    if (!SaveNotesOrSay(this, "Nothing was imported.", "Cannot import!"))
        return;
    TMVAConv conv;
    WindowHost host(*this);
    if (ImportController(FDocument, conv, host).Import(file) == ImportController::TResult::Imported)
        FDocument.SetModified(true);
}
