/*
 * Chooses how an audio file enters the open document and reports the outcome. The kind comes from
 * the file name alone, and together with the document's own compression it selects one of three
 * jobs or a refusal. Refusals return before any job starts, so they need no reload. The two jobs
 * that handle Ogg data end in Finish, which reloads the document before showing a box; the
 * converter job does its own reload and reporting.
 */
#include "conversion/pipelines/ImportController.h"

#include "base/SysUtils.h"
#include "conversion/MVAConv.h"
#include "conversion/pipelines/ImportSteps.h"
#include "platform/Dialogs.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"

using namespace ImportSteps;

// No dot is required and the content is not looked at: "a.Mp3" gives Mp3, "songwav" gives Wav, and
// "a.flac" gives None because its last three characters are "lac".
TImportKind ImportKindOf(const std::string &path)
{
    // Without this check size() - 3 would wrap around for shorter names and substr would throw.
    if (path.size() < 3)
        return TImportKind::None;
    const std::string kind = UpperCase(path.substr(path.size() - 3));
    if (kind == "WAV")
        return TImportKind::Wav;
    if (kind == "MP3")
        return TImportKind::Mp3;
    if (kind == "OGG")
        return TImportKind::Ogg;
    return TImportKind::None;
}

std::string ImportController::Mp3IntoOggText()
{
    return std::string("You can not import MP3 files into this meeting file because it is already compressed to OGG "
                       "format\r\n")
           + "and direct conversion between two different compressed formats is not possible.\r\n"
           + "You have two solutions for this situation:\r\n\t"
           + "1) decompress the meeting file (Options - Decompress meeting file) and then you will be able to import "
             "MP3 files directly\r\n\t"
           + "2) use some other audio software to convert your MP3 files into WAV format before importing.";
}

// Leaves out MP3 for an Ogg document, in step with the refusal in Import, which still checks
// because a path need not come from this dialog.
std::string ImportController::DialogFilter(bool oggDocument)
{
    if (oggDocument)
        return "All Supported Files (*.wav, *.ogg)|*.wav;*.ogg|WAV Files (*.wav)|*.wav|Ogg Vorbis Files (*.ogg)|*.ogg";
    return "All Supported Files (*.wav, *.mp3, *.ogg)|*.wav;*.mp3;*.ogg|WAV Files (*.wav)|*.wav|MP3 Files "
           "(*.mp3)|*.mp3|Ogg Vorbis Files (*.ogg)|*.ogg";
}

ImportController::ImportController(LectureDocument &doc, TMVAConv &conv, IImportHost &host)
    : FDoc(doc), FConv(conv), FHost(host)
{
}

void ImportController::ShowPlain(const std::string &text)
{
    Dialogs::MessageBox(FHost.DialogParent(), QString::fromStdString(text), QString(), mbOK, TMsgDlgType::mtInformation);
}

void ImportController::ShowError(const char *caption, const std::string &text)
{
    Dialogs::MessageBox(FHost.DialogParent(), QString::fromStdString(text), QString::fromUtf8(caption), mbOK,
                        TMsgDlgType::mtError);
}

void ImportController::ShowCompletion(const std::string &file)
{
    Dialogs::MessageBox(nullptr,
                        QString::fromStdString(ReplacePara(FConv.Messages[CompletionMessage], "%1", ExtractFileName(file))),
                        QStringLiteral("Quorvel \u2013 OGG"), mbOK, TMsgDlgType::mtInformation);
}

// The jobs pass the new section's number on success and 0 on failure: with four sections, 5 or 0.
ImportController::TResult ImportController::Finish(int32_t number, const std::string &file, const char *errorCaption,
                                                   const std::string &error)
{
    if (FPending) {
        // The cassette is finished from its journal at the next start; until then the document
        // keeps the sections it had, and its cassette is not read again.
        FPending = false;
        FDoc.FCassetteIn = true;
        ShowError(errorCaption, error);
        return TResult::Failed;
    }
    // Needed after a failure too, since the job closed the cassette stream before it began.
    FHost.ReloadDocument(number);
    if (number <= 0) {
        ShowError(errorCaption, error);
        return TResult::Failed;
    }
    ShowCompletion(file);
    return TResult::Imported;
}

std::string ImportController::SectionTitle(const std::string &name)
{
    return MakeSectionTitle(FHost.NewSectionTitlePrefix() + name);
}

ImportController::TResult ImportController::Import(const std::string &file)
{
    const TImportKind kind = ImportKindOf(file);
    if (kind == TImportKind::None) {
        ShowPlain("Cannot open " + file);
        return TResult::Refused;
    }
    if (FDoc.CassTypeIsVorbis()) {
        if (kind == TImportKind::Mp3) {
            ShowPlain(Mp3IntoOggText());
            return TResult::Refused;
        }
        return ImportIntoOgg(file, kind);
    }
    // None has already returned, so past this test only WAV and MP3 remain, and the two-way choice
    // of type name below is complete.
    if (kind == TImportKind::Ogg)
        return ImportOggIntoPcm(file);
    return ImportConverted(file, kind == TImportKind::Wav ? "WAV" : "MP3");
}
