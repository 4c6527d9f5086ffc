// "Audio Editor ..." of the Edit menu: the editor over the current section, and the keys the
// window hands it while it is open.
#include "app/KIVMainForm.h"

#include "app/AudioEditForm.h"
#include "app/AudioEditMainHost.h"
#include "app/ModalBoxes.h"

#include <cerrno>

#include "platform/Dialogs.h"
#include "recorder/DocumentAudio.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"

void TKIVForm::AudioEditor1Click()
{
    if (TheTransport().Playing() || TheTransport().Recording() || Doc().GetMessageEnd() == Doc().GetMessageStart())
        return;
    // A cut without the section directory would change audio whose section is unknown: the editor
    // does not open, and the file and the reason are said.
    std::string why;
    bool readable = FDocument.ReadWorkingDirectoryFile(Doc().CassTypeIsVorbis(), &why).has_value();
    if (readable && Doc().CassTypeIsVorbis() && OggSectionProbe::Current().Available()) {
        // The editor's ruler is the compressed section's length: a section file that cannot be
        // opened or measured (a failed read, a damaged file) gives none, and the editor would
        // close again as it opens. The section stays as it is and the file and the reason are said.
        errno = 0;
        if (!(Doc().VorbisOneSecondRawBytes() > 0)) {
            why = WorkingFiles::ReadFailureText(Doc().GetFTmpCassetteFileName(), errno,
                                                "it holds no Ogg Vorbis audio whose length can be measured");
            readable = false;
        }
    }
    if (!readable) {
        Keys.FSkipNextKey = true;
        Dialogs::MessageBox(this, QString::fromStdString(why + "\r\nThe audio editor was not opened."),
                            QStringLiteral("Cannot edit Section!"), mbOK, TMsgDlgType::mtError);
        return;
    }
    TAudioEditMainHost host(*this);
    TAudioEditForm editor(host, this);
    FAudioEditForm = &editor;
    editor.SetTotalTime(Doc().CassTypeIsVorbis() ? Doc().VorbisRawBytesToSeconds(Doc().GetMessageEnd())
                                           : static_cast<double>(Doc().GetMessageEnd() - Doc().GetMessageStart()) / Doc().OneSecondBytes());
    RunModalBox(*this, [&editor] { return editor.exec(); });
    FAudioEditForm = nullptr;
    Doc().FVorbisRawBytesStale = true;
    ShowCounter(Doc().MessageDuration(), Doc().MessagePosition(), true);
}

bool TKIVForm::AudioEditorShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    return FAudioEditForm && FAudioEditForm->ShortCut(key, modifiers);
}

QWidget *TKIVForm::TransportBoxOwner()
{
    if (FAudioEditForm)
        return FAudioEditForm;
    return this;
}
