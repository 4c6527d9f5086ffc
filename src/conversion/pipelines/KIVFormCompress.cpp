// The main window's compress and decompress commands: the options dialog, then the controller.
#include "app/CompressDialogUnit.h"
#include "app/KIVMainForm.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/pipelines/CompressController.h"

namespace {

class WindowHost : public ICompressHost {
public:
    explicit WindowHost(TKIVForm &form) : FForm(form) {}
    void GoToSection(int32_t n) override { FForm.GoToSection(n); }
    QWidget *DialogParent() override { return &FForm; }

private:
    TKIVForm &FForm;
};

} // namespace

bool TKIVForm::CompressCassette(int32_t rate, int32_t quality)
{
    if (!Conversion.MvOggVorbisPos)
        Conversion.MvOggVorbisPos = new TMvOggVorbis(this);
    WindowHost host(*this);
    return CompressController(FDocument, *Conversion.MvOggVorbisPos, host).CompressCassette(rate, quality);
}

bool TKIVForm::DecompressCassette(int32_t rate)
{
    if (!Conversion.MvOggVorbisPos)
        Conversion.MvOggVorbisPos = new TMvOggVorbis(this);
    WindowHost host(*this);
    return CompressController(FDocument, *Conversion.MvOggVorbisPos, host).DecompressCassette(rate);
}

// "Compress Lecture file ..." / "Decompress Lecture file ...": asks for the options and
// converts the open document in place.
void TKIVForm::Compress1Click()
{
    if (Doc().FBusy)
        return;
    const int32_t rate = FDocument.FSampleRate;
    bool done = false;
    if (FDocument.CassTypeIsVorbis()) {
        int32_t chosen = rate;
        if (rate != 11025) {
            TCompressDialog dialog;
            dialog.PrepareDecompress(rate);
            if (dialog.exec() != QDialog::Accepted)
                return;
            chosen = dialog.ChosenRate(rate);
        }
        done = DecompressCassette(chosen);
    } else {
        TCompressDialog dialog;
        dialog.PrepareCompress(rate, Settings.FNewOggQuality);
        if (dialog.exec() != QDialog::Accepted)
            return;
        done = CompressCassette(dialog.ChosenRate(rate), dialog.ChosenQuality());
    }
    // The controller has set the document's kind and rate; the document now differs from its file.
    if (done)
        FDocument.SetModified(true);
}
