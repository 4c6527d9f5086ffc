#pragma once
// The wave-sound component's editors for a form being built: the property editor of a wave-sound
// property and the component editor of a wave-sound component. Both choose a wave file, ask
// whether its bytes are to be stored with the form, and put the new sound in place.
#include "dormant/RbWave.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// How the editors ask the user; the defaults show the program's file dialog and message box.
struct TRbWaveChooser {
    // The open-file dialog: wave files first, the file must exist, started at startFile (its
    // folder and name) when there is one. No value when the user cancels.
    std::function<std::optional<std::string>(const std::string &startFile)> ChooseFile;
    // The "Option" question: true stores the bytes with the form.
    std::function<bool()> AskEmbedded;

    static TRbWaveChooser Dialogs(QWidget *owner = nullptr);
};

// Chooses a new sound for current: false (current unchanged) when the user cancels. The chosen
// data keeps its bytes only when they are to be stored with the form.
bool ChooseWaveSound(TRbWaveData &current, const TRbWaveChooser &chooser);

class TRbWaveDataProperty {
public:
    TRbWaveDataProperty(TRbWaveData &data, TRbWaveChooser chooser) : FData(data), FChooser(std::move(chooser)) {}
    // "(Silence)" for an empty sound, else the file it came from.
    std::string GetValue() const;
    // An empty text clears the sound; any other text changes nothing (the dialog chooses files).
    void SetValue(const std::string &text);
    // The dialog button.
    void Edit();
    std::function<void()> Modified;

private:
    TRbWaveData &FData;
    TRbWaveChooser FChooser;
};

class TRbWaveEditor {
public:
    explicit TRbWaveEditor(TRbWaveChooser chooser) : FChooser(std::move(chooser)) {}
    // The default action on a wave-sound component: choose its sound.
    void Edit(TRbWave &wave);
    std::function<void()> Modified;

private:
    TRbWaveChooser FChooser;
};
