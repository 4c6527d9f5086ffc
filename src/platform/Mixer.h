#pragma once
// The sound card's mixer as the program sees it: destinations (0 = playback, 1 = recording), each
// a line with controls and with source lines ("connections") of its own. A control holds 32-bit
// values: one per channel, or one for all channels when it is uniform, and for a multiple-item
// control (a selector) one per item. Volumes run 0..65535, mute is 1 for muted, a selector item
// is 1 when that source is chosen. Changes made elsewhere are announced through the callback on
// the thread of the event loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class MixerControlType { Volume, Mute, Mixer, Mux, Meter };

struct MixerControlInfo {
    MixerControlType type = MixerControlType::Volume;
    bool uniform = false;  // one value for all channels
    bool multiple = false; // one value per item
    bool disabled = false;
    int items = 0; // item count of a multiple control, else 0
};

struct MixerLineInfo {
    std::string name;
    int channels = 1;
    int connections = 0; // source lines of a destination; 0 for a source line
    std::vector<MixerControlInfo> controls;
};

// What a mixer tells about its card.
struct MixerCaps {
    std::string Manufacturer;   // who made the driver (the card's driver name)
    uint32_t DriverVersion = 0; // the driver's version: major in bits 8-15, minor in bits 0-7
    int ProductId = 0;          // the card's number among the system's cards
    std::string ProductName;    // the card's name
};

class Mixer {
public:
    virtual ~Mixer() = default;
    virtual bool IsOpen() const = 0;
    virtual std::string ProductName() const = 0;
    // The card's information; a mixer that knows nothing more gives its product name only.
    virtual MixerCaps Caps() const
    {
        MixerCaps caps;
        caps.ProductName = ProductName();
        return caps;
    }
    virtual int DestinationCount() const = 0;
    // Line of destination dest, or of its connection conn (-1 = the destination line itself).
    // False when there is no such line.
    virtual bool Line(int dest, int conn, MixerLineInfo &info) const = 0;
    // Values of control `control` of that line: channels (1 when uniform) times items (at least 1).
    virtual bool Read(int dest, int conn, int control, std::vector<int32_t> &values) const = 0;
    virtual bool Write(int dest, int conn, int control, const std::vector<int32_t> &values) = 0;
    // Called after a control changed, by this program or another one.
    void SetOnControlChange(std::function<void()> handler) { FOnControlChange = std::move(handler); }
    // Called after a line came, went or changed what it offers (a card's element appeared or was
    // removed), with the line as it is numbered afterwards (dest -1 when it went).
    void SetOnLineChange(std::function<void(int dest, int conn)> handler) { FOnLineChange = std::move(handler); }

protected:
    void ControlChanged() const
    {
        if (FOnControlChange)
            FOnControlChange();
    }
    void LineChanged(int dest, int conn) const
    {
        if (FOnLineChange)
            FOnLineChange(dest, conn);
    }

private:
    std::function<void()> FOnControlChange;
    std::function<void(int dest, int conn)> FOnLineChange;
};

// The default sound card's mixer through ALSA; closed (IsOpen false) where there is none.
std::unique_ptr<Mixer> OpenAlsaMixer(const std::string &card = "default");
