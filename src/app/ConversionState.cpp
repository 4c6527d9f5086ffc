/*
 * Takes down the progress window of a step; clearing the pointer makes a second call return at
 * once.
 */
#include "app/ConversionState.h"

#include "app/ChangeClothesUnit1.h"

void TConversionState::CloseProgressWindow()
{
    if (!FOggProgressForm)
        return;
    FOggProgressForm->Gauge->SetProgress(FOggProgressForm->Gauge->MaxValue);
    FOggProgressForm->close();
    delete FOggProgressForm;
    FOggProgressForm = nullptr;
}
