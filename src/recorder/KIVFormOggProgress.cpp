// The progress window and the error boxes of the cut and join that file an insert recording into
// a compressed document.
#include "app/ChangeClothesUnit1.h"
#include "app/KIVMainForm.h"
#include "conversion/MvOggVorbis.h"
#include "platform/Dialogs.h"
#include "recorder/Transport.h"

namespace {

// Connects the Ogg cutter's callbacks to one progress window and to error boxes owned by the main
// form. A begin callback fetches the window held in Conversion.FOggProgressForm, sets its gauge to
// the size of the job and shows it. Progress callbacks then move that gauge, and both end
// callbacks close the window through Conversion. Errors take their caption from what the cutter is
// doing at that moment.
constexpr uint32_t GaugeBlue = 0x00FF0000;

} // namespace

void TKIVForm::BindOggInsertProgress()
{
    // Assigning replaces the handler of an earlier call, so binding again at each recording start
    // is harmless. The lambdas hold the bare form pointer, so the form must outlive their use.
    TheTransport().OggSession.OnCutter = [this](TMvOggVorbis &cutter) {
        cutter.OnSplitBegin = [this](void *sender, int64_t size) { MvOggVorbis1SplitBegin(sender, size); };
        cutter.OnSplitEnd = [this](void *sender) { MvOggVorbis1SplitEnd(sender); };
        cutter.OnMergeBegin = [this](void *sender, int64_t size) { MvOggVorbis1MergeBegin(sender, size); };
        cutter.OnMergeEnd = [this](void *sender) { MvOggVorbis1MergeEnd(sender); };
        cutter.OnProgress = [this](void *sender, int64_t size) { MvOggVorbis1Progress(sender, size); };
        cutter.OnErrorMsg = [this](void *sender, const std::string &text) { MvOggVorbis1ErrorMsg(sender, text); };
    };
}

namespace {

// The window of a cut or join of size bytes, made when there is none, with its gauge at 0.
TChangeClothes &OggProgressWindow(TKIVForm &form, int64_t size)
{
    if (!form.Conversion.FOggProgressForm)
        form.Conversion.FOggProgressForm = new TChangeClothes(&form);
    TCGauge &gauge = *form.Conversion.FOggProgressForm->Gauge;
    // A window still open keeps the last job's values, so range and position are both reset. With
    // size 8000, a later progress of 2000 fills a quarter.
    gauge.MinValue = 0;
    gauge.MaxValue = size;
    gauge.SetProgress(0);
    return *form.Conversion.FOggProgressForm;
}

void ShowNow(TChangeClothes &window)
{
    window.show();
    window.Refresh();
}

} // namespace

void TKIVForm::MvOggVorbis1SplitBegin(void *, int64_t size)
{
    TChangeClothes &window = OggProgressWindow(*this, size);
    window.Gauge->ForeColor = GaugeBlue;
    window.ShowStatusNumber(pcSplittingSection, QString::number(FDocument.FMessageNumber));
    ShowNow(window);
}

void TKIVForm::MvOggVorbis1MergeBegin(void *, int64_t size)
{
    TChangeClothes &window = OggProgressWindow(*this, size);
    window.ShowStatus(pcInserting);
    ShowNow(window);
}

void TKIVForm::MvOggVorbis1SplitEnd(void *) { Conversion.CloseProgressWindow(); }

void TKIVForm::MvOggVorbis1MergeEnd(void *sender) { MvOggVorbis1SplitEnd(sender); }

void TKIVForm::MvOggVorbis1Progress(void *sender, int64_t size)
{
    // The cast is unchecked: sender must have been passed as a TMvOggVorbis pointer.
    const auto *cutter = static_cast<TMvOggVorbis *>(sender);
    // Progress reported outside a cut or join, such as while encoding, leaves the gauge alone.
    if (!Conversion.FOggProgressForm || !cutter || !(cutter->Splitting() || cutter->Merging()))
        return;
    Conversion.FOggProgressForm->Gauge->SetProgress(size);
    Conversion.FOggProgressForm->Refresh();
}

void TKIVForm::MvOggVorbis1ErrorMsg(void *sender, const std::string &errMsg)
{
    const auto *cutter = static_cast<TMvOggVorbis *>(sender);
    if (!cutter)
        return;
    // The first matching state wins, so a cutter both splitting and encoding reports a splitting
    // error. In none of the four states the caption stays null and no box appears.
    const char *caption = cutter->Splitting() ? "KIV (splitting error)"
                          : cutter->Merging() ? "KIV (merging error)"
                          : cutter->Encoding() ? "KIV (encoding error)"
                          : cutter->GetDecoding() ? "KIV (decoding error)"
                                                  : nullptr;
    if (!caption)
        return;
    Dialogs::MessageBox(this, QString::fromStdString(errMsg), QString::fromLatin1(caption), mbOK, TMsgDlgType::mtError);
}
