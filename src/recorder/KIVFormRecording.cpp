// Recording start and stop of the main window, through the transport.
#include "app/KIVMainForm.h"

#include <QTimer>

#include "platform/AudioPending.h"
#include "recorder/Transport.h"

void TKIVForm::StartRecording()
{
    ApplyTransportSettings();
    BindOggInsertProgress();
    TheTransport().StartRecording();
}

void TKIVForm::StopRecording()
{
    TheTransport().StopRecording();
    if (View.Timer7)
        View.Timer7->start();
}

void TKIVForm::StopRecordingForClose()
{
    // A running recording is filed as a section before anything it uses goes away.
    if (View.FTransport && (View.FTransport->Recording() || View.FTransport->Playing())) {
        View.FTransport->StopRecording();
        Audio::DeliverPending();
    }
}
