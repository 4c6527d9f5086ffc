/*
 * Drives the main window's progress gauge: Begin opens its window, Advance moves it and End frees
 * it; without a window the last two do nothing.
 */
#include "FormProgress.h"

#include "ChangeClothesUnit1.h"
#include "KIVMainForm.h"

void FormProgress::Begin(const std::string &caption, int64_t maximum)
{
    // Frees a window whose End never came; deleting a null pointer does nothing.
    delete FForm->FProgressForm;
    FForm->FProgressForm = new TChangeClothes(FForm);
    FForm->FProgressForm->Gauge->MinValue = 0;
    FForm->FProgressForm->Gauge->MaxValue = maximum;
    FForm->FProgressForm->Gauge->SetProgress(0);
    FForm->FProgressForm->SetCaption(QString::fromStdString(caption));
    FForm->FProgressForm->show();
}

void FormProgress::Advance(int64_t units)
{
    if (!FForm->FProgressForm)
        return;
    FForm->FProgressForm->Gauge->AddProgress(units);
    FForm->FProgressForm->Refresh();
}

void FormProgress::End()
{
    if (!FForm->FProgressForm)
        return;
    FForm->FProgressForm->close();
    delete FForm->FProgressForm;
    FForm->FProgressForm = nullptr;
}
