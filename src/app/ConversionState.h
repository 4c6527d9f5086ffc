#pragma once
// What export, import, compress and the insert into a compressed document keep in the main window
// between their steps: the audio converter and the Ogg Vorbis component (made on first use, owned
// by the window), the progress window of a running step, and the import dialog's folder.
#include <memory>
#include <string>

class TChangeClothes;
class TMVAConv;
class TMvOggVorbis;

struct TConversionState {
    std::shared_ptr<TMVAConv> MVAConv1;
    TMvOggVorbis *MvOggVorbisPos = nullptr;
    TChangeClothes *FOggProgressForm = nullptr;
    bool FTextExported = false;
    std::string FImportInitialDir; // empty until the import dialog's first use
    // Fills the gauge, closes the progress window of an Ogg step or a conversion and frees it.
    void CloseProgressWindow();
};
