#pragma once
// The transport on a document in a temporary folder, driven as the main window drives it: the
// event loop runs, and the 50 ms position timer ticks while playback asks for it.
#include "recorder/Transport.h"

#include <functional>
#include <string>
#include <vector>

class SilentHost : public ITransportHost {
public:
    void ShowMessage(const std::string &caption, const std::string &text, bool) override
    {
        messages.push_back(caption + ": " + text);
    }
    void SetCounterText(const std::string &) override {}
    void SetStateLabel(const std::string &) override {}
    void ShowTicker(const std::string &) override {}
    void FlashSectionName(const std::string &, const std::string &) override {}
    void PlayLimitSound() override {}
    std::string NewSectionTitleText() override { return "1%12.12.2026|2%11:00:00"; }

    std::vector<std::string> messages;
};

// Makes the document of folder (ending in "/") a cassette of the format holding audio as its
// only section (none when audio is empty), and makes that section current.
void OpenDocumentWith(Transport &t, const std::string &folder, const TWaveFormat &format,
                      const std::vector<uint8_t> &audio);

// The bytes of the current section as the cassette holds them.
std::vector<uint8_t> CurrentSectionBytes(const Transport &t);

// Runs the event loop until keepGoing() turns false or timeoutMs pass; false on the timeout.
bool RunWhile(Transport &t, const std::function<bool()> &keepGoing, int timeoutMs);

// The bytes of a mono 16-bit section holding Sweep(rate, seconds) (SignalMeasure.h).
std::vector<uint8_t> SweepSection(int rate, double seconds);

// Sets the sound server's speakers to full volume, not muted; false when pactl fails.
bool SpeakersFullVolume();
