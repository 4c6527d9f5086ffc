// "Audio Editor ..." of the Edit menu: the editor over the current section, and the keys the
// window hands it while it is open.
#include "app/KIVMainForm.h"

#include "app/AudioEditForm.h"
#include "app/AudioEditMainHost.h"
#include "recorder/Transport.h"

void TKIVForm::AudioEditor1Click()
{
    if (TheTransport().Playing() || TheTransport().Recording() || GetMessageEnd() == GetMessageStart())
        return;
    TAudioEditMainHost host(*this);
    TAudioEditForm editor(host, this);
    FAudioEditForm = &editor;
    editor.SetTotalTime(CassTypeIsVorbis() ? VorbisRawBytesToSeconds(GetMessageEnd())
                                           : static_cast<double>(GetMessageEnd() - GetMessageStart()) / OneSecondBytes());
    RunModalBox([&editor] { return editor.exec(); });
    FAudioEditForm = nullptr;
    FVorbisRawBytesStale = true;
    ShowCounter(MessageDuration(), MessagePosition(), true);
}

bool TKIVForm::AudioEditorShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    return FAudioEditForm && FAudioEditForm->ShortCut(key, modifiers);
}
