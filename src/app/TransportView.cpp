#include "app/TransportView.h"

#include "platform/AudioPending.h"
#include "recorder/Transport.h"

void TTransportView::StopRecordingForClose()
{
    // A running recording is filed as a section before anything it uses goes away.
    if (FTransport && (FTransport->Recording() || FTransport->Playing())) {
        FTransport->StopRecording();
        Audio::DeliverPending();
    }
}
