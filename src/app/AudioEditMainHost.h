#pragma once
// The main window as the audio editor's host: its document, transport commands and settings.
#include "app/AudioEditHost.h"

class TKIVForm;

class TAudioEditMainHost : public IAudioEditHost {
public:
    explicit TAudioEditMainHost(TKIVForm &form) : FForm(form) {}
    LectureDocument &Document() override;
    bool Playing() override;
    bool PlayPaused() override;
    void Play() override;
    void Stop() override;
    bool DecodeOpen() override;
    bool AutoRewind() override;
    void SetAutoRewind(bool on) override;
    std::string ReadSetting(const std::string &name) override;
    void WriteSetting(const std::string &name, const std::string &value) override;
    std::string SkinFile() override;
    void SectionChanged() override;

private:
    TKIVForm &FForm;
};
