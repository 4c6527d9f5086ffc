#pragma once
// What the transport tests share: a host that notes what the window would show, and the virtual
// card run in 50 ms steps with the position timer ticking between them.
#include "platform/AudioVirtualCard.h"
#include "recorder/Transport.h"

#include <string>
#include <vector>

class TransportTestHost : public ITransportHost {
public:
    void ShowMessage(const std::string &caption, const std::string &text, bool) override
    {
        messages.push_back(caption + ": " + text);
    }
    void SetCounterText(const std::string &text) override { counter = text; }
    void SetStateLabel(const std::string &text) override { label = text; }
    void ShowTicker(const std::string &text) override { ticker = text; }
    void FlashSectionName(const std::string &name, const std::string &text) override
    {
        flashed = name;
        sectionText = text;
    }
    void PlayLimitSound() override { ++limitSounds; }
    std::string NewSectionTitleText() override { return "1%12.12.2026|2%11:00:00"; }

    std::vector<std::string> messages;
    std::string counter, label, ticker, flashed, sectionText;
    int limitSounds = 0;
};

inline void RunTransport(VirtualSoundCard &card, Transport &t, int64_t ms)
{
    for (int64_t done = 0; done < ms; done += 50) {
        card.RunFor(50);
        if (t.Player.TimerEnabled)
            t.Player.Timer2Timer();
    }
}
