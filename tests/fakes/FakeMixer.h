/*
 * Keeps a tree of destinations, connections and controls in vectors that the test fills directly.
 * Line, Read and Write all locate their target through Find and fail while open is false. A
 * successful Write and ChangeFromElsewhere both store first and then announce through
 * ControlChanged, but just Write adds to the writes count.
 */
#pragma once
// A mixer in memory: lines with controls and values set up by the test, writes counted, and
// changes "from elsewhere" announced as the sound card would.
#include "platform/Mixer.h"

#include <map>
#include <utility>

class FakeMixer : public Mixer {
public:
    struct Control {
        MixerControlInfo info;
        std::vector<int32_t> values;
    };
    struct FakeLine {
        std::string name;
        int channels = 2;
        std::vector<Control> controls;
    };
    struct Destination {
        FakeLine line;
        std::vector<FakeLine> connections;
    };
    std::vector<Destination> destinations;
    bool open = true;
    int writes = 0;

    static Control Volume(std::vector<int32_t> v, bool uniform = false)
    {
        return {{MixerControlType::Volume, uniform, false, false, 0}, std::move(v)};
    }
    static Control Mute(int32_t m) { return {{MixerControlType::Mute, true, false, false, 0}, {m}}; }
    static Control Selector(MixerControlType type, std::vector<int32_t> items)
    {
        // Braced initialisers are evaluated left to right, so the size is read before items is
        // moved from.
        return {{type, true, true, false, int(items.size())}, std::move(items)};
    }

    // A conn of -1 means the destination's own line, while 0 and up index its connections. With
    // two connections, 1 finds the second and 2 gives null.
    FakeLine *Find(int dest, int conn)
    {
        if (dest < 0 || size_t(dest) >= destinations.size())
            return nullptr;
        Destination &d = destinations[size_t(dest)];
        if (conn == -1)
            return &d.line;
        return conn >= 0 && size_t(conn) < d.connections.size() ? &d.connections[size_t(conn)] : nullptr;
    }
    const FakeLine *Find(int dest, int conn) const { return const_cast<FakeMixer *>(this)->Find(dest, conn); }

    // Another program changed a value.
    void ChangeFromElsewhere(int dest, int conn, int control, std::vector<int32_t> values)
    {
        // The line and control must exist, as the indexes are not checked here. The new list may
        // differ in length from the old one, which Write would refuse.
        Find(dest, conn)->controls[size_t(control)].values = std::move(values);
        ControlChanged();
    }

    MixerCaps caps{"", 0, 0, "Fake Mixer"};
    // A line came, went or changed, as a card announces it.
    void LineFromElsewhere(int dest, int conn) const { LineChanged(dest, conn); }

    bool IsOpen() const override { return open; }
    std::string ProductName() const override { return caps.ProductName; }
    MixerCaps Caps() const override { return caps; }
    int DestinationCount() const override { return int(destinations.size()); }
    bool Line(int dest, int conn, MixerLineInfo &info) const override
    {
        const FakeLine *l = open ? Find(dest, conn) : nullptr;
        if (!l)
            return false;
        // Only a destination's own line reports a connection count; a connection reports 0.
        info = {l->name, l->channels, conn == -1 ? int(destinations[size_t(dest)].connections.size()) : 0, {}};
        for (const Control &c : l->controls)
            info.controls.push_back(c.info);
        return true;
    }
    bool Read(int dest, int conn, int control, std::vector<int32_t> &values) const override
    {
        const FakeLine *l = open ? Find(dest, conn) : nullptr;
        if (!l || control < 0 || size_t(control) >= l->controls.size())
            return false;
        values = l->controls[size_t(control)].values;
        return true;
    }
    bool Write(int dest, int conn, int control, const std::vector<int32_t> &values) override
    {
        FakeLine *l = open ? Find(dest, conn) : nullptr;
        if (!l || control < 0 || size_t(control) >= l->controls.size())
            return false;
        // A control set up with two values accepts exactly two; one or three are refused, leaving
        // the values and the count untouched.
        std::vector<int32_t> &stored = l->controls[size_t(control)].values;
        // The device keeps as many values as the control has.
        if (values.size() != stored.size())
            return false;
        // Stored before the announcement, so a listener that reads back at once gets the new
        // values.
        stored = values;
        ++writes;
        ControlChanged();
        return true;
    }
};
