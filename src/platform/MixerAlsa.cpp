// The mixer over ALSA's simple mixer. Destination 0 is the playback master ("Master", or the first
// playback element) with the other playback elements as its connections ("PCM" is shown as
// "Wave (PCM)"); destination 1 is the capture line ("Capture") with the capture sources as its
// connections and the capture source selector ("Input Source" and the like) as its selector.
// Volumes are mapped linearly between 0..65535 and the element's range; mute is the inverted
// switch. Change events arrive through the mixer's poll descriptors.
#include "Mixer.h"

#include <QObject>
#include <QSocketNotifier>
#include <alsa/asoundlib.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <poll.h>

namespace {

enum class Kind { Volume, Mute, Mux };

// One control of a line. The element is borrowed from the mixer handle, and for a selector it is
// not the element of the line that carries it.
struct AlsaControl {
    Kind kind;
    snd_mixer_elem_t *elem;
};

// The place of a control in controls is the control number that Read and Write take: volume first,
// then mute, then the selector, each only where it exists.
struct AlsaLine {
    std::string name;
    snd_mixer_elem_t *elem = nullptr; // nullptr for a capture destination without an element
    // Chooses between ALSA's capture and playback calls wherever the line is read or written.
    bool capture = false;
    std::vector<AlsaControl> controls;
};

struct AlsaDestination {
    AlsaLine line;
    std::vector<AlsaLine> connections;
};

// Maps a value of an element's own range to 0..65535. In a range of 0..64 the value 32 gives
// 32767.5, rounded to 32768.
int32_t ToLevel(long value, long min, long max)
{
    // An empty range would divide by zero below; this also covers a range that could not be read
    // and stayed 0..0.
    if (max <= min)
        return 0;
    const double x = double(std::clamp(value, min, max) - min) * 65535.0 / double(max - min);
    return int32_t(std::lround(x));
}

// Swallows ALSA's error messages. The parameters have to match the library's handler type, and the
// handler holds for the whole process, not just for this mixer.
void quietAlsa(const char *, int, const char *, int, const char *, ...) {}

// The way back from ToLevel: in a range of 0..64 the level 32768 gives 32 again. Levels outside
// 0..65535 are clamped first, so the result stays within min..max.
long FromLevel(int32_t level, long min, long max)
{
    const double x = double(std::clamp<int32_t>(level, 0, 65535)) / 65535.0;
    return min + long(std::lround(x * double(max - min)));
}

// Keeps a list of lines built from ALSA's elements and answers each call by line and control
// number through it. Values are not stored here but asked of ALSA each time. ALSA's events only
// set flags while they are handled; Events then rebuilds the list and calls the handlers. The
// object's address is registered with ALSA and the notifiers, so it must stay where it was built.
class AlsaMixer final : public Mixer {
public:
    explicit AlsaMixer(const std::string &card)
    {
        // ALSA would print the probe of a missing card to the terminal; without a card the
        // mixer simply stays closed.
        snd_lib_error_set_handler(quietAlsa);
        if (snd_mixer_open(&FHandle, 0) < 0) {
            // A null handle is what marks the mixer as closed, for IsOpen, Find and the destructor
            // alike.
            FHandle = nullptr;
            return;
        }
        // The order matters: the simple element class has to be registered on an attached card
        // before loading can create its elements.
        if (snd_mixer_attach(FHandle, card.c_str()) < 0 || snd_mixer_selem_register(FHandle, nullptr, nullptr) < 0 ||
            snd_mixer_load(FHandle) < 0) {
            snd_mixer_close(FHandle);
            FHandle = nullptr;
            return;
        }
        // Has to be set before ReadCardInfo, which looks the card up by this name.
        FCard = card;
        ReadCardInfo();
        // Set only after loading, so the elements found at the start are not reported as added;
        // Build picks those up by walking the list.
        snd_mixer_set_callback(FHandle, &AlsaMixer::MixerEvent);
        snd_mixer_set_callback_private(FHandle, this);
        Build();
        Watch();
    }

    ~AlsaMixer() override
    {
        // The notifiers watch descriptors that belong to the handle, so they have to go before it
        // is closed.
        FNotifiers.clear();
        if (FHandle)
            snd_mixer_close(FHandle);
    }

    bool IsOpen() const override { return FHandle != nullptr; }
    // Falls back to the name the card was opened by; empty for a closed mixer, where neither name
    // was set.
    std::string ProductName() const override { return FCaps.ProductName.empty() ? FCard : FCaps.ProductName; }
    MixerCaps Caps() const override
    {
        MixerCaps caps = FCaps;
        caps.ProductName = ProductName();
        return caps;
    }
    int DestinationCount() const override { return IsOpen() ? int(FDest.size()) : 0; }

    bool Line(int dest, int conn, MixerLineInfo &info) const override
    {
        const AlsaLine *line = Find(dest, conn);
        if (!line)
            return false;
        // Starts from a clean record, since the controls are appended below and the caller may
        // pass in a used one.
        info = {};
        info.name = line->name;
        info.channels = Channels(*line);
        info.connections = conn == -1 ? int(FDest[size_t(dest)].connections.size()) : 0;
        for (const AlsaControl &c : line->controls) {
            MixerControlInfo ci;
            switch (c.kind) {
            case Kind::Volume:
                ci.type = MixerControlType::Volume;
                ci.uniform = info.channels == 1;
                break;
            case Kind::Mute:
                ci.type = MixerControlType::Mute;
                // A joined switch has one state for both channels, so a stereo line can have a
                // uniform mute beside a volume with two values.
                ci.uniform = info.channels == 1 || Joined(*line, c);
                break;
            case Kind::Mux:
                ci.type = MixerControlType::Mux;
                // One choice applies to the whole line, so there is one value per item and no
                // multiplication by channels.
                ci.uniform = true;
                ci.multiple = true;
                // A negative count is an error code and is shown as no items.
                ci.items = std::max(0, snd_mixer_selem_get_enum_items(c.elem));
                break;
            }
            info.controls.push_back(ci);
        }
        return true;
    }

    // Asks ALSA for its current copy of the values, which Events keeps up to date. The contents of
    // values count only when the result is true, as a failure can come after some were added.
    bool Read(int dest, int conn, int control, std::vector<int32_t> &values) const override
    {
        const AlsaLine *line = Find(dest, conn);
        if (!line || control < 0 || size_t(control) >= line->controls.size())
            return false;
        const AlsaControl &c = line->controls[size_t(control)];
        const int channels = Channels(*line);
        values.clear();
        if (c.kind == Kind::Mux) {
            const int items = snd_mixer_selem_get_enum_items(c.elem);
            unsigned int chosen = 0;
            if (items <= 0 || snd_mixer_selem_get_enum_item(c.elem, SND_MIXER_SCHN_FRONT_LEFT, &chosen) < 0)
                return false;
            // Turns the chosen index into one flag per item: item 1 of 3 gives 0, 1, 0.
            for (int i = 0; i < items; ++i)
                values.push_back(unsigned(i) == chosen ? 1 : 0);
            return true;
        }
        // Has to agree with what Line reports as uniform, because callers size their values by it.
        const int count = c.kind == Kind::Mute && Joined(*line, c) ? 1 : channels;
        for (int ch = 0; ch < count; ++ch) {
            // ALSA numbers front left 0 and front right 1, so the loop counter serves as the
            // channel.
            const auto channel = static_cast<snd_mixer_selem_channel_id_t>(ch);
            if (c.kind == Kind::Volume) {
                long min = 0, max = 0, v = 0;
                // The comma operator drops the result of the range call: rc is that of the volume
                // call alone.
                const int rc = line->capture ? (snd_mixer_selem_get_capture_volume_range(c.elem, &min, &max),
                                                snd_mixer_selem_get_capture_volume(c.elem, channel, &v))
                                             : (snd_mixer_selem_get_playback_volume_range(c.elem, &min, &max),
                                                snd_mixer_selem_get_playback_volume(c.elem, channel, &v));
                if (rc < 0)
                    return false;
                values.push_back(ToLevel(v, min, max));
            } else {
                int on = 0;
                const int rc = line->capture ? snd_mixer_selem_get_capture_switch(c.elem, channel, &on)
                                             : snd_mixer_selem_get_playback_switch(c.elem, channel, &on);
                if (rc < 0)
                    return false;
                // ALSA's switch is 1 when sound passes, while the program's mute is 1 when it does
                // not.
                values.push_back(on ? 0 : 1);
            }
        }
        return true;
    }

    // Does not call the change handler itself; that happens only in Events.
    bool Write(int dest, int conn, int control, const std::vector<int32_t> &values) override
    {
        const AlsaLine *line = Find(dest, conn);
        // An empty list is refused here because the channel loop relies on values.size() - 1.
        if (!line || control < 0 || size_t(control) >= line->controls.size() || values.empty())
            return false;
        const AlsaControl &c = line->controls[size_t(control)];
        if (c.kind == Kind::Mux) {
            const int items = snd_mixer_selem_get_enum_items(c.elem);
            // The first item with a nonzero value is chosen and the rest are ignored: 0, 1, 1
            // selects item 1.
            for (int i = 0; i < items && size_t(i) < values.size(); ++i)
                if (values[size_t(i)] != 0)
                    return snd_mixer_selem_set_enum_item(c.elem, SND_MIXER_SCHN_FRONT_LEFT, unsigned(i)) >= 0;
            return false; // a selector always has one source chosen
        }
        const int channels = Channels(*line);
        for (int ch = 0; ch < channels; ++ch) {
            const auto channel = static_cast<snd_mixer_selem_channel_id_t>(ch);
            // Channels beyond the list take its last value, so a single value sets both sides of a
            // stereo line. Values beyond the channels are ignored.
            const int32_t value = values[std::min(size_t(ch), values.size() - 1)];
            int rc = 0;
            if (c.kind == Kind::Volume) {
                long min = 0, max = 0;
                if (line->capture) {
                    snd_mixer_selem_get_capture_volume_range(c.elem, &min, &max);
                    rc = snd_mixer_selem_set_capture_volume(c.elem, channel, FromLevel(value, min, max));
                } else {
                    snd_mixer_selem_get_playback_volume_range(c.elem, &min, &max);
                    rc = snd_mixer_selem_set_playback_volume(c.elem, channel, FromLevel(value, min, max));
                }
            } else {
                rc = line->capture ? snd_mixer_selem_set_capture_switch(c.elem, channel, value ? 0 : 1)
                                   : snd_mixer_selem_set_playback_switch(c.elem, channel, value ? 0 : 1);
            }
            // Stops at the first failure; a channel written before it keeps its new value.
            if (rc < 0)
                return false;
        }
        return true;
    }

private:
    // The common check of dest and conn for Line, Read and Write; on a closed mixer it finds
    // nothing. The pointer holds only until the next Build, which replaces the lines.
    const AlsaLine *Find(int dest, int conn) const
    {
        if (!FHandle || dest < 0 || size_t(dest) >= FDest.size())
            return nullptr;
        const AlsaDestination &d = FDest[size_t(dest)];
        if (conn == -1)
            return &d.line;
        if (conn < 0 || size_t(conn) >= d.connections.size())
            return nullptr;
        return &d.connections[size_t(conn)];
    }

    // Tells mono from everything else: a line with more than two channels is handled as front left
    // and front right.
    static int Channels(const AlsaLine &line)
    {
        // The capture destination may carry just a selector, and ALSA must not be asked about a
        // null element.
        if (!line.elem)
            return 1;
        if (line.capture)
            return snd_mixer_selem_is_capture_mono(line.elem) ? 1 : 2;
        return snd_mixer_selem_is_playback_mono(line.elem) ? 1 : 2;
    }

    static bool Joined(const AlsaLine &line, const AlsaControl &c)
    {
        return line.capture ? snd_mixer_selem_has_capture_switch_joined(c.elem)
                            : snd_mixer_selem_has_playback_switch_joined(c.elem);
    }

    // Makes a line for one side of an element. An element with both playback and capture controls
    // gets a line on each side, with only that side's controls. The element must not be null.
    static AlsaLine MakeLine(snd_mixer_elem_t *elem, bool capture)
    {
        AlsaLine line;
        line.elem = elem;
        line.capture = capture;
        line.name = snd_mixer_selem_get_name(elem);
        if (!capture && line.name == "PCM")
            line.name = "Wave (PCM)";
        if (capture ? snd_mixer_selem_has_capture_volume(elem) : snd_mixer_selem_has_playback_volume(elem))
            line.controls.push_back({Kind::Volume, elem});
        if (capture ? snd_mixer_selem_has_capture_switch(elem) : snd_mixer_selem_has_playback_switch(elem))
            line.controls.push_back({Kind::Mute, elem});
        return line;
    }

    // The card behind the mixer: its driver, number and name, and the version of ALSA (major and
    // minor of "1.2.8" as 0x0102).
    void ReadCardInfo()
    {
        const char *version = snd_asoundlib_version();
        unsigned major = 0, minor = 0;
        // A version that does not parse leaves DriverVersion at 0.
        if (version && std::sscanf(version, "%u.%u", &major, &minor) == 2)
            FCaps.DriverVersion = ((major & 0xFF) << 8) | (minor & 0xFF);
        snd_hctl_t *hctl = nullptr;
        // Without the card's control handle the other fields stay empty, and ProductName falls
        // back to FCard.
        if (snd_mixer_get_hctl(FHandle, FCard.c_str(), &hctl) < 0 || !hctl)
            return;
        snd_ctl_card_info_t *info = nullptr;
        if (snd_ctl_card_info_malloc(&info) < 0)
            return;
        if (snd_ctl_card_info(snd_hctl_ctl(hctl), info) >= 0) {
            FCaps.Manufacturer = Text(snd_ctl_card_info_get_driver(info));
            FCaps.ProductName = Text(snd_ctl_card_info_get_name(info));
            FCaps.ProductId = std::max(0, snd_ctl_card_info_get_card(info));
        }
        snd_ctl_card_info_free(info);
    }

    // Constructing a std::string from a null pointer is undefined, so null becomes an empty
    // string.
    static std::string Text(const char *text) { return text ? std::string(text) : std::string(); }

    // Where an element stands among the lines: destination and connection (-1 the destination
    // line itself), or dest -1 when no line uses it.
    std::pair<int, int> PositionOf(const snd_mixer_elem_t *elem) const
    {
        // Playback is searched first, so an element with lines on both sides is reported at its
        // playback place.
        for (size_t d = 0; d < FDest.size(); ++d) {
            // Compares the controls rather than the line's own element, so that the selector is
            // found too, at the capture destination itself.
            for (const AlsaControl &c : FDest[d].line.controls)
                if (c.elem == elem)
                    return {int(d), -1};
            for (size_t i = 0; i < FDest[d].connections.size(); ++i)
                if (FDest[d].connections[i].elem == elem)
                    return {int(d), int(i)};
        }
        return {-1, -1};
    }

    // An element was added to the card.
    static int MixerEvent(snd_mixer_t *mixer, unsigned int mask, snd_mixer_elem_t *elem)
    {
        auto *self = static_cast<AlsaMixer *>(snd_mixer_get_callback_private(mixer));
        // Only takes notes: this runs inside snd_mixer_handle_events, and Events rebuilds the
        // lines once that call has returned.
        if (self && (mask & SND_CTL_EVENT_MASK_ADD)) {
            self->FRebuild = true;
            self->FAdded.push_back(elem);
        }
        return 0;
    }

    // An element of a line changed its value, what it offers, or went.
    static int ElementEvent(snd_mixer_elem_t *elem, unsigned int mask)
    {
        auto *self = static_cast<AlsaMixer *>(snd_mixer_elem_get_callback_private(elem));
        if (!self)
            return 0;
        // Compared as a whole because ALSA's remove mask has all bits set: a test with & would
        // take every other event for a removal.
        if (mask == SND_CTL_EVENT_MASK_REMOVE) {
            // The element is freed once the events are handled: the lines are built again
            // before anything reads them.
            self->FRebuild = true;
            // The element is not put into FAdded, since its pointer will not be valid afterwards.
            self->FRemoved = true;
        } else if (mask & SND_CTL_EVENT_MASK_INFO) {
            // What the element offers may have changed, even whether it is active, so the lines
            // are rebuilt and its new place is announced. A plain value change sets no flag;
            // Events reports it through ControlChanged.
            self->FRebuild = true;
            self->FAdded.push_back(elem);
        }
        return 0;
    }

    // Rebuilds all lines from the elements ALSA has now: first sorts them into playback, capture
    // and selector, then makes the two destinations. Line numbers and pointers from before are no
    // longer valid afterwards.
    void Build()
    {
        FDest.clear();
        std::vector<snd_mixer_elem_t *> playback, capture;
        snd_mixer_elem_t *master = nullptr, *captureLine = nullptr, *selector = nullptr;
        for (snd_mixer_elem_t *e = snd_mixer_first_elem(FHandle); e; e = snd_mixer_elem_next(e)) {
            // Set before the active check, so an inactive element can still report that it became
            // active.
            snd_mixer_elem_set_callback(e, &AlsaMixer::ElementEvent);
            snd_mixer_elem_set_callback_private(e, this);
            if (!snd_mixer_selem_is_active(e))
                continue;
            const std::string name = snd_mixer_selem_get_name(e);
            if (snd_mixer_selem_is_enumerated(e)) {
                // Only the first capture enumeration becomes the selector; other enumerated
                // elements get no line.
                if (!selector && snd_mixer_selem_is_enum_capture(e))
                    selector = e;
                continue;
            }
            // Separate from the capture test below, not an alternative to it: one element may
            // belong to both sides.
            if (snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e)) {
                if (!master && name == "Master")
                    master = e;
                else
                    playback.push_back(e);
            }
            if (snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e)) {
                if (!captureLine && name == "Capture")
                    captureLine = e;
                else
                    capture.push_back(e);
            }
        }
        // Without a "Master" the first playback element takes its place, and is erased from the
        // list so that it does not also show up as its own connection.
        if (!master && !playback.empty()) {
            master = playback.front();
            playback.erase(playback.begin());
        }
        AlsaDestination out;
        if (master)
            out.line = MakeLine(master, false);
        else
            out.line.name = "Master";
        for (snd_mixer_elem_t *e : playback)
            out.connections.push_back(MakeLine(e, false));
        AlsaDestination in;
        if (captureLine)
            in.line = MakeLine(captureLine, true);
        else
            in.line.name = "Capture";
        // MakeLine has set this already; it is needed for the line without an element.
        in.line.capture = true;
        // Goes last, so its control number depends on what stands before it: 2 after a volume and
        // a mute, 0 on a capture line without an element.
        if (selector)
            in.line.controls.push_back({Kind::Mux, selector});
        for (snd_mixer_elem_t *e : capture)
            in.connections.push_back(MakeLine(e, true));
        // The order gives the destination numbers, 0 for playback and 1 for capture. Both are
        // added even when empty, so the numbers do not shift.
        FDest.push_back(std::move(out));
        FDest.push_back(std::move(in));
    }

    // Runs once, after loading. The notifiers belong to the thread that creates the mixer, and
    // that thread's event loop has to run for changes to arrive.
    void Watch()
    {
        const int count = snd_mixer_poll_descriptors_count(FHandle);
        if (count <= 0)
            return;
        std::vector<pollfd> fds(static_cast<size_t>(count));
        const int got = snd_mixer_poll_descriptors(FHandle, fds.data(), unsigned(count));
        // A negative result is an error, and the loop then does not run.
        for (int i = 0; i < got; ++i) {
            if (!(fds[size_t(i)].events & POLLIN))
                continue;
            auto notifier = std::make_unique<QSocketNotifier>(fds[size_t(i)].fd, QSocketNotifier::Read);
            // Capturing this is sound because the notifiers are destroyed with the mixer, which
            // ends their connections.
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { Events(); });
            FNotifiers.push_back(std::move(notifier));
        }
    }

    void Events()
    {
        // The mixer updates its own copy of the values before the program reads them again.
        FRebuild = FRemoved = false;
        FAdded.clear();
        // Calls MixerEvent and ElementEvent before it returns, which is why the flags are cleared
        // above and read below.
        const int handled = snd_mixer_handle_events(FHandle);
        if (FRebuild) {
            // Comes before any handler is called, since handlers may read lines at once and the
            // old ones may point to freed elements.
            Build();
            // Announced once however many elements went, as they no longer have a number.
            if (FRemoved)
                LineChanged(-1, -1);
            for (snd_mixer_elem_t *elem : FAdded) {
                const auto [dest, conn] = PositionOf(elem);
                // An element that got no line, such as an inactive one, is not announced.
                if (dest >= 0)
                    LineChanged(dest, conn);
            }
            FAdded.clear();
        }
        // Also follows a rebuild, so a handler for values hears of changed lines as well.
        if (handled >= 0)
            ControlChanged();
    }

    // Owned here, and the owner of all elements the lines point to; null while the mixer is
    // closed.
    snd_mixer_t *FHandle = nullptr;
    std::string FCard;
    MixerCaps FCaps;
    std::vector<AlsaDestination> FDest;
    // What the events being handled did to the lines.
    bool FRebuild = false, FRemoved = false;
    // Elements that were added or changed what they offer, kept only until Events has announced
    // them.
    std::vector<snd_mixer_elem_t *> FAdded;
    std::vector<std::unique_ptr<QSocketNotifier>> FNotifiers;
};

} // namespace

// The result is not null even without a card: callers ask IsOpen to learn whether there is a
// mixer.
std::unique_ptr<Mixer> OpenAlsaMixer(const std::string &card) { return std::make_unique<AlsaMixer>(card); }
