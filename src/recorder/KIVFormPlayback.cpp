// Playback of the main window: pause and resume, speed steps and the position timer.
#include "app/KIVMainForm.h"
#include "app/TranscriptionPlayback.h"

#include "recorder/Transport.h"

#include <QTimer>

void TKIVForm::PauseResume()
{
    TheTransport().PauseResume();
}

void TKIVForm::PlayFaster()
{
    ApplyTransportSettings();
    TheTransport().PlayFaster();
}

void TKIVForm::PlaySlower()
{
    ApplyTransportSettings();
    TheTransport().PlaySlower();
}

void TKIVForm::Timer2Timer()
{
    if (View.FTransport && View.FTransport->Player.TimerEnabled) {
        View.FTransport->Timer2Timer();
        TranscriptionTick(*this);
    } else if (View.FTransport && !View.FTransport->Playing()) {
        // The timer runs on while the last sync of a stopped recording does.
        View.FTransport->DiskTimer();
    }
}
