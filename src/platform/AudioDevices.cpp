#include "platform/AudioDevices.h"
#include "platform/AudioPortAudio.h"
#include "platform/AudioVirtualCard.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string setting()
{
    const char *value = std::getenv("QUORVEL_AUDIO");
    return value ? std::string(value) : std::string();
}

// The virtual card takes its options from the variable once, at the first device created.
void configureVirtualCard(const std::string &value, bool noDevice)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    auto &card = VirtualSoundCard::Instance();
    if (noDevice) {
        card.NoDevice = true;
        return;
    }
    const size_t colon = value.find(':');
    std::vector<std::string> problems;
    if (colon != std::string::npos)
        card.Configure(value.substr(colon + 1), &problems);
    for (const std::string &problem : problems)
        std::fprintf(stderr, "QUORVEL_AUDIO: %s\n", problem.c_str());
    // Outside the test programs (which drive the clock by hand) the card follows real time, and
    // played audio is kept only when a file was asked for.
    if (!std::getenv("QUORVEL_TEST_HOME")) {
        card.KeepOutput = !card.OutputWavPath.empty();
        card.SetManualClock(false);
    }
}

} // namespace

std::string Audio::BackendName()
{
    const std::string value = setting();
    if (value == "virtual" || value.rfind("virtual:", 0) == 0)
        return "virtual";
    if (value == "none")
        return "none";
    if (!value.empty()) {
        // Said once: a misspelt choice would otherwise pass for the real devices in silence.
        static bool told = false;
        if (!told)
            std::fprintf(stderr, "QUORVEL_AUDIO=%s is not understood (none, virtual or virtual:options); "
                                 "using the system's sound devices\n", value.c_str());
        told = true;
    }
    return "portaudio";
}

void Audio::StartBackend()
{
    if (BackendName() == "portaudio")
        PortAudioBackend::StartInBackground();
}

std::unique_ptr<WaveIn> Audio::CreateWaveIn()
{
    const std::string name = BackendName();
    if (name == "portaudio")
        return std::make_unique<PortAudioWaveIn>();
    configureVirtualCard(setting(), name == "none");
    return std::make_unique<VirtualWaveIn>();
}

std::unique_ptr<WaveOut> Audio::CreateWaveOut()
{
    const std::string name = BackendName();
    if (name == "portaudio")
        return std::make_unique<PortAudioWaveOut>();
    configureVirtualCard(setting(), name == "none");
    return std::make_unique<VirtualWaveOut>();
}
