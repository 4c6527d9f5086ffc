// Recording start and stop of the main window, through the transport.
#include "app/KIVMainForm.h"

#include <QTimer>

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
