// The fault sweep's fixtures: the documents each path starts from, made once per sweep process.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "ChildProcess.h"
#include "FaultProcess.h"
#include "FaultSweep.h"
#include "FileFaults.h"
#include "../app/FormFolders.h"
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "app/AudioEditForm.h"
#include "app/KIVMainForm.h"
#include "app/RearrangeForm.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedFormatChooser.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/AudioEditModel.h"
#include "recorder/LectureDocument.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"

namespace {

using namespace FaultSweep;

void FaultPrepare()
{
    prepareCard();
    ScopedScriptedDialogs boxes;
    const std::string kind = qEnvironmentVariable("QUORVEL_FAULT_FIXTURE").toStdString();
    auto form = std::make_unique<TKIVForm>();
    form->Settings.FNewFileTypeOgg = false;
    form->WriteSetting("NewFileType", "PCM");
    form->Doc().SetFormat({1, kRate, 16});
    OpenInTestFolders(*form, docs(), work());
    form->Doc().SetFormat({1, kRate, 16});
    form->Notes.edClass->setText(QStringLiteral("Physics"));
    notesEdit(*form)->setPlainText(QStringLiteral("Before notes"));
    form->SaveNotes();
    for (int n = 0; n < 3; ++n)
        recordFor(*form, 1000);
    ASSERT_EQ(form->Doc().FSectionCount, 3);
    if (kind == "ogg" || kind == "crashed-ogg") {
        ASSERT_TRUE(form->CompressCassette(kRate, 3));
    }
    boxes->saveFile = [](std::string &name) {
        name = docs() + "/Lecture.kiv";
        return true;
    };
    ASSERT_TRUE(form->SaveAsDocument());
    fixture::write(docs() + "/Bystander.txt", "the user's own file beside the document\n");
    fixture::write(root() + "/source/tone.wav", "");
    {
        // Half a second of the same signal as a WAV file to import.
        std::string samples(kRate, '\0');
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<char>((i * 5) & 0xFF);
        std::string wav = "RIFF";
        fixture::le32(wav, static_cast<uint32_t>(36 + samples.size()));
        wav += "WAVEfmt ";
        fixture::le32(wav, 16);
        wav += std::string("\x01\x00\x01\x00", 4);
        fixture::le32(wav, kRate);
        fixture::le32(wav, kRate * 2);
        wav += std::string("\x02\x00\x10\x00", 4);
        wav += "data";
        fixture::le32(wav, static_cast<uint32_t>(samples.size()));
        fixture::write(root() + "/source/tone.wav", wav + samples);
        // The same as an Ogg Vorbis file, and section 1 as an MP3 file by the program's own export.
        oggtest::EncodeFile(root() + "/source/tone.ogg", std::vector<uint8_t>(samples.begin(), samples.end()),
                            {kRate, 1, 16});
    }
    if (kind == "pcm") {
        ScopedFormatChooser formats;
        form->GoToSection(1);
        ExportFromDialog(*form, "MP3", root() + "/source/tone.mp3", false);
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(root() + "/source/tone.mp3")));
        boxes->shown.clear();
    }
    if (kind == "crashed" || kind == "crashed-ogg") {
        form->recButtonClick();
        VirtualSoundCard::Instance().RunFor(2000);
        // The crash comes once the recording's writer thread has written what it was handed:
        // every process of a sweep makes this fixture for itself, and each must leave the same
        // take on the disk (one process's clean run stands for the others').
        form->TheTransport().Session.WaitForWrites();
        form->TheTransport().OggSession.WaitForWrites();
        ::raise(SIGKILL);
    }
    form->Doc().CloseCassetteStream();
    form.reset();
    // What the documents hold before any path, as the checking start would report it.
    writeCheck(false);
}
[[maybe_unused]] const bool prepareRegistered = RegisterChildProcess("FaultPrepare", FaultPrepare);

} // namespace
