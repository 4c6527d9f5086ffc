/*
 * Plays the part of sound hardware in software: one shared card keeps the time, and open wave
 * inputs and outputs are attached to it by raw pointer. Time enters through AdvanceMicros, called
 * directly, by RunFor or by the Qt timer, and ticks the inputs before the outputs. A tick turns
 * the time since the device was opened into frames: an input lets the card's signal function write
 * them into queued buffers, an output copies them from queued blocks into the card's Output.
 * Finished buffers go back through PostDone. Open must come before the other device calls, and
 * Close detaches the device again.
 */
#include "platform/AudioVirtualCard.h"
#include "platform/AudioPending.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

constexpr int64_t kInputRingSeconds = 10; // captured audio the card holds while no buffer waits
constexpr int kRealTimeTickMs = 50;       // the clock step while the card follows real time

// Rounds down, so callers convert the whole time since open and subtract the frames already
// counted; converting each step by itself would lose a fraction every time. At 44100 Hz a step of
// 50 microseconds is 2.2 frames, yet 20 such steps still come to 44.
int64_t clockFrames(int64_t micros, int rate) { return micros * rate / 1000000; }

// Writes one sample as WAV data holds it: 8 bits unsigned around 128, otherwise 16 bits signed
// with the low byte first. At 16 bits 0.5 gives 16384, the bytes 00 40. Scaling by 127 and 32767
// keeps both ends symmetrical, so -1 gives 1 and -32767.
void putSample(uint8_t *out, int bits, double value) // value in -1..1
{
    value = std::clamp(value, -1.0, 1.0);
    if (bits == 8) {
        *out = static_cast<uint8_t>(std::lround(128.0 + value * 127.0));
    } else {
        const auto s = static_cast<int16_t>(std::lround(value * 32767.0));
        out[0] = static_cast<uint8_t>(s & 0xFF);
        out[1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
}

// Appends byte by byte, low byte first, so the header comes out the same whatever the byte order
// of the machine.
void put32(std::string &s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put16(std::string &s, uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

} // namespace

// The card is built at the first call and lives until the program ends, so devices and tests share
// one clock and one set of options.
VirtualSoundCard &VirtualSoundCard::Instance()
{
    static VirtualSoundCard card;
    return card;
}

VirtualSoundCard::VirtualSoundCard() { Reset(); }

// The clock value and the lists of attached devices stay as they are: an open device measures from
// its own opening time and would miscount if the clock jumped back.
void VirtualSoundCard::Reset()
{
    FManual = true;
    FInput = Sine(1000.0, 0.5);
    NoDevice = false;
    InputOpenError = InputStartError = OutputOpenError = OutputWriteError = 0;
    RefusedInputRates.clear();
    RefusedOutputRates.clear();
    OnlyInputRates.clear();
    InputCaps = 0xFFF;
    KeepOutput = true;
    Output.clear();
    OutputOpens.clear();
    InputOpens.clear();
    OutputWavPath.clear();
    OutputLatencyMs = 0;
    // With the clock manual again, this stops a timer that was still running.
    UpdateRealTime();
}

// Items are applied from left to right, so a later one replaces an earlier one with the same key.
// A bad item makes the result false and is described, but the others still take effect. A value
// cannot contain a comma, though it may contain a further equals sign.
bool VirtualSoundCard::Configure(const std::string &options, std::vector<std::string> *problems)
{
    bool ok = true;
    auto problem = [&](const std::string &text) {
        ok = false;
        if (problems)
            problems->push_back(text);
    };
    size_t pos = 0;
    while (pos < options.size()) {
        size_t comma = options.find(',', pos);
        if (comma == std::string::npos)
            comma = options.size();
        const std::string item = options.substr(pos, comma - pos);
        pos = comma + 1;
        // Lets a doubled or trailing comma pass without a problem being reported.
        if (item.empty())
            continue;
        const size_t eq = item.find('=');
        // Without an equals sign the whole item is the key and the value is empty.
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        if (key == "input") {
            if (value == "sine")
                FInput = Sine(1000.0, 0.5);
            else if (value == "silence")
                FInput = Silence();
            else if (!SetInputWav(value))
                problem("input=" + value + ": not a readable PCM WAV file; ignored");
        } else if (key == "output") {
            OutputWavPath = value;
        } else if (key == "rate") {
            // A card that takes only this input rate (others are converted by the program).
            const int r = std::atoi(value.c_str());
            // Turning the number back into text rejects what atoi would let through: "8000x"
            // parses as 8000 but does not compare equal.
            if (r > 0 && std::to_string(r) == value) {
                OnlyInputRates.clear();
                OnlyInputRates.insert(r);
            } else {
                problem("rate=" + value + ": not a sample rate; the card takes every input rate");
            }
        } else {
            problem("\"" + item + "\" is not an option (input=, output=, rate=); ignored");
        }
    }
    return ok;
}

void VirtualSoundCard::SetManualClock(bool manual)
{
    FManual = manual;
    UpdateRealTime();
}

// FNow moves before the ticks, so a device that asks for the time during its tick gets the new
// one. A step of zero or less is ignored: the clock never runs backwards.
void VirtualSoundCard::AdvanceMicros(int64_t micros)
{
    if (micros <= 0)
        return;
    FNow += micros;
    // Devices may close (and detach) from inside a tick only through posted handlers, which run
    // later; the lists are copied anyway so that a tick never walks a changing list.
    const auto ins = FIns;
    for (auto *in : ins)
        in->Tick(FNow);
    const auto outs = FOuts;
    for (auto *out : outs)
        out->Tick(FNow);
}

// The last step is cut to what remains: 25 ms in steps of 10 runs as 10, 10 and 5. The step must
// be above zero, since it alone moves the loop on.
void VirtualSoundCard::RunFor(int64_t milliseconds, int64_t stepMilliseconds)
{
    // Completions posted earlier are handled before time moves, so buffers their handlers queue
    // are in place for the first step.
    Audio::DeliverPending();
    for (int64_t done = 0; done < milliseconds; done += stepMilliseconds) {
        AdvanceMicros(std::min(stepMilliseconds, milliseconds - done) * 1000);
        Audio::DeliverPending();
    }
}

VirtualSoundCard::InputSource VirtualSoundCard::Sine(double hertz, double amplitude)
{
    // The signal depends only on the frame number, so it joins up without a click however the
    // frames are divided among calls.
    return [hertz, amplitude](const TWaveFormat &f, int64_t first, int64_t count, uint8_t *out) {
        const int bytes = f.Bits / 8;
        for (int64_t i = 0; i < count; ++i) {
            const int64_t frame = first + i;
            for (int c = 0; c < f.Channels; ++c) {
                // The second channel runs at 1.5 times the frequency, so channel swaps show.
                const double hz = c == 0 ? hertz : hertz * 1.5;
                // Wrapping every two seconds keeps the sine's argument small on long runs. Two
                // seconds hold a whole number of cycles of both channels when hertz is whole: 1001
                // Hz makes 2002 cycles and its 1501.5 Hz partner 3003, so the wrap is not heard.
                const double phase = 2.0 * M_PI * hz * static_cast<double>(frame % (int64_t(f.SampleRate) * 2)) / f.SampleRate;
                putSample(out, f.Bits, amplitude * std::sin(phase));
                out += bytes;
            }
        }
    };
}

VirtualSoundCard::InputSource VirtualSoundCard::Silence()
{
    return [](const TWaveFormat &f, int64_t, int64_t count, uint8_t *out) {
        // The middle of the unsigned 8-bit range is 128; a zero there would be the lowest level,
        // not silence.
        std::memset(out, f.Bits == 8 ? 128 : 0, static_cast<size_t>(count * f.BlockAlign()));
    };
}

// Reads the whole file, walks its chunks up to the data and turns the samples into doubles. FInput
// is replaced only at the end, so a failure leaves the previous input in use.
bool VirtualSoundCard::SetInputWav(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Neither helper checks bounds: the caller must know that the bytes are there. The result is
    // 32 bits wide so that u32 can shift it by 16.
    auto u16 = [&](size_t p) { return uint32_t(bytes[p]) | uint32_t(bytes[p + 1]) << 8; };
    auto u32 = [&](size_t p) { return u16(p) | u16(p + 2) << 16; };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    int channels = 0, bits = 0;
    size_t dataPos = 0, dataLen = 0;
    for (size_t p = 12; p + 8 <= bytes.size();) {
        const uint32_t len = u32(p + 4);
        if (std::memcmp(bytes.data() + p, "fmt ", 4) == 0 && len >= 16 && p + 8 + 16 <= bytes.size()) {
            // Format tag 1 is plain PCM. Offsets count from the chunk body at p + 8: channels at
            // 2, bits per sample at 14.
            if (u16(p + 8) != 1)
                return false;
            channels = static_cast<int>(u16(p + 10));
            bits = static_cast<int>(u16(p + 22));
        } else if (std::memcmp(bytes.data() + p, "data", 4) == 0) {
            dataPos = p + 8;
            // The declared length may exceed what the file holds, as in a cut-off recording; only
            // bytes really present are used.
            dataLen = std::min<size_t>(len, bytes.size() - dataPos);
            break;
        }
        // Chunks start at even offsets, so an odd length is followed by a pad byte: a 5-byte chunk
        // takes 8 + 5 + 1 = 14.
        p += 8 + len + (len & 1);
    }
    // Also catches a file with no format chunk before its data, since channels is then still 0.
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || dataPos == 0)
        return false;
    const int frameBytes = channels * bits / 8;
    std::vector<double> samples; // interleaved, -1..1
    samples.reserve(dataLen / (bits / 8));
    // The scaling is the reverse of putSample, so a sample written at its own width keeps its
    // value: 8-bit 192 becomes 64/127 and then 192 again. The lowest codes land just below -1 and
    // are clamped there.
    for (size_t p = dataPos; p + frameBytes <= dataPos + dataLen; p += bits / 8)
        samples.push_back(bits == 8 ? (bytes[p] - 128.0) / 127.0 : static_cast<int16_t>(u16(p)) / 32767.0);
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
    // The function owns the samples, so the input outlives this call. The file's rate is not read:
    // its frame n is the card's frame n at any opened rate.
    FInput = [samples = std::move(samples), channels, frames](const TWaveFormat &f, int64_t first, int64_t count,
                                                              uint8_t *out) {
        const int bytes = f.Bits / 8;
        for (int64_t i = 0; i < count; ++i) {
            const int64_t frame = first + i;
            // A mono file feeds every opened channel; a stereo file opened as mono gives its first
            // channel only.
            for (int c = 0; c < f.Channels; ++c) {
                double v = 0.0;
                if (frame < frames)
                    v = samples[static_cast<size_t>(frame * channels + std::min(c, channels - 1))];
                putSample(out, f.Bits, v);
                out += bytes;
            }
        }
    };
    return true;
}

// The card does not own the device. Whatever is attached must be detached before it is destroyed,
// which the device destructors do through Close.
void VirtualSoundCard::Attach(VirtualWaveIn *in)
{
    FIns.push_back(in);
    UpdateRealTime();
}
void VirtualSoundCard::Detach(VirtualWaveIn *in)
{
    FIns.erase(std::remove(FIns.begin(), FIns.end(), in), FIns.end());
    UpdateRealTime();
}
void VirtualSoundCard::Attach(VirtualWaveOut *out)
{
    FOuts.push_back(out);
    UpdateRealTime();
}
void VirtualSoundCard::Detach(VirtualWaveOut *out)
{
    FOuts.erase(std::remove(FOuts.begin(), FOuts.end(), out), FOuts.end());
    UpdateRealTime();
}

// Brings the timer in line with the clock mode and the device lists, so it must run after a change
// to either. Calling it again without a change does nothing.
void VirtualSoundCard::UpdateRealTime()
{
    const bool wanted = !FManual && (!FIns.empty() || !FOuts.empty());
    if (wanted && !FTimer) {
        FTimer = new QTimer;
        FElapsed = std::make_unique<QElapsedTimer>();
        FElapsed->start();
        // Measuring starts afresh with each new timer, so real time that passed without an open
        // device does not reach the card.
        FElapsedSeen = 0;
        QObject::connect(FTimer, &QTimer::timeout, [this]() {
            const int64_t now = FElapsed->nsecsElapsed() / 1000;
            // Uses the time really elapsed, not the nominal interval: a timeout that comes after
            // 80 ms moves the card by 80 ms, so a busy event loop does not slow it down.
            const int64_t step = now - FElapsedSeen;
            FElapsedSeen = now;
            AdvanceMicros(step);
        });
        // A sound card hands audio over in pieces of tens of milliseconds; a finer tick would
        // only wake the program more often for the same work.
        FTimer->start(kRealTimeTickMs);
    } else if (!wanted && FTimer) {
        delete FTimer;
        FTimer = nullptr;
    }
}

// Rewrites the file from all of Output, which gathers over several openings until it is cleared;
// the header takes the format of the device now closing.
void VirtualSoundCard::WriteOutputWav(const TWaveFormat &format)
{
    if (OutputWavPath.empty())
        return;
    std::string header;
    header += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    put32(header, static_cast<uint32_t>(36 + Output.size()));
    header += "WAVEfmt ";
    put32(header, 16);
    put16(header, 1);
    put16(header, static_cast<uint16_t>(format.Channels));
    put32(header, static_cast<uint32_t>(format.SampleRate));
    put32(header, static_cast<uint32_t>(format.BytesPerSecond()));
    put16(header, static_cast<uint16_t>(format.BlockAlign()));
    put16(header, static_cast<uint16_t>(format.Bits));
    header += "data";
    put32(header, static_cast<uint32_t>(Output.size()));
    std::ofstream file(OutputWavPath, std::ios::binary | std::ios::trunc);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
    file.write(reinterpret_cast<const char *>(Output.data()), static_cast<std::streamsize>(Output.size()));
}

// ---------------------------------------------------------------------------------------------
// Input

VirtualWaveIn::VirtualWaveIn() = default;
// The card would otherwise keep ticking a pointer to a destroyed device.
VirtualWaveIn::~VirtualWaveIn() { Close(); }

int VirtualWaveIn::Open(const TWaveFormat &format)
{
    auto &card = VirtualSoundCard::Instance();
    if (card.NoDevice)
        return WaveResult::NoDriver;
    if (FOpen)
        return WaveResult::Allocated;
    if (card.InputOpenError)
        return card.InputOpenError;
    // The requested failures come before this check, so a test gets its code even with a format
    // the card would refuse.
    if (!format.IsValid() || card.RefusedInputRates.count(format.SampleRate) ||
        (!card.OnlyInputRates.empty() && !card.OnlyInputRates.count(format.SampleRate)))
        return WaveResult::BadFormat;
    FFormat = format;
    FOpen = true;
    FRunning = false;
    // Frame 0 of the device is the moment of opening, whatever the card's clock shows.
    FOpenMicros = card.NowMicros();
    FClockFrames = FPendingFirst = FPending = FOverrun = 0;
    card.InputOpens.push_back(format);
    card.Attach(this);
    return WaveResult::Ok;
}

uint32_t VirtualWaveIn::SupportedFormats()
{
    auto &card = VirtualSoundCard::Instance();
    if (card.NoDevice)
        return 0;
    // A card limited to some rates takes only the classic formats at those.
    if (!card.OnlyInputRates.empty())
        return card.InputCaps & WaveCaps::ForRates({card.OnlyInputRates.begin(), card.OnlyInputRates.end()});
    return card.InputCaps;
}

// With several allowed rates the lowest is reported, as the set is ordered; 0 means the card has
// no preference.
int VirtualWaveIn::NativeRate()
{
    const auto &rates = VirtualSoundCard::Instance().OnlyInputRates;
    return rates.empty() ? 0 : *rates.begin();
}

int VirtualWaveIn::AddBuffer(const TWaveBufferPtr &buffer)
{
    if (const int result = AcceptBuffer(FOpen, buffer); result != WaveResult::Ok)
        return result;
    FQueue.push_back(buffer);
    // Frames captured while no buffer waited go into the new one at once, without waiting for the
    // next tick.
    Fill();
    return WaveResult::Ok;
}

int VirtualWaveIn::Start()
{
    if (!FOpen)
        return WaveResult::InvalidHandle;
    if (const int e = VirtualSoundCard::Instance().InputStartError)
        return e;
    // Nothing has to be caught up here: Tick counts clock frames while stopped too, so capture
    // begins at the present frame.
    FRunning = true;
    return WaveResult::Ok;
}

int VirtualWaveIn::Stop()
{
    if (!FOpen)
        return WaveResult::InvalidHandle;
    // Takes in the time up to now while the device still counts as running; after the flag falls,
    // a tick captures nothing.
    Tick(VirtualSoundCard::Instance().NowMicros());
    FRunning = false;
    // With FRunning false, Fill also hands back a partly filled buffer. Untouched buffers stay
    // queued, and frames that found no room stay pending for a later AddBuffer.
    Fill();
    return WaveResult::Ok;
}

// Drops the pending frames and returns every queued buffer in order, with what is already recorded
// in it. The queue is emptied before the first buffer is posted.
int VirtualWaveIn::Reset()
{
    if (!FOpen)
        return WaveResult::InvalidHandle;
    FRunning = false;
    FPending = 0;
    auto queue = std::move(FQueue);
    FQueue.clear();
    for (auto &b : queue)
        PostDone(b);
    return WaveResult::Ok;
}

void VirtualWaveIn::Close()
{
    if (!FOpen)
        return;
    // Buffers still queued are let go without a completion; a caller that wants them back calls
    // Reset first.
    FQueue.clear();
    FOpen = FRunning = false;
    VirtualSoundCard::Instance().Detach(this);
}

void VirtualWaveIn::Tick(int64_t now)
{
    if (!FOpen)
        return;
    const int64_t total = clockFrames(now - FOpenMicros, FFormat.SampleRate);
    const int64_t fresh = total - FClockFrames;
    // Moves on even while stopped, otherwise the next Start would capture the whole pause at once.
    FClockFrames = total;
    if (!FRunning || fresh <= 0)
        return;
    // With nothing pending, capture resumes at the first of the fresh frames, so the signal skips
    // the time spent stopped.
    if (FPending == 0)
        FPendingFirst = total - fresh;
    FPending += fresh;
    const int64_t cap = kInputRingSeconds * FFormat.SampleRate;
    // At 8000 Hz the limit is 80000 frames: with 80400 pending, 400 are counted as overrun and the
    // first pending frame moves up by 400. FPending must change last, as both sums need its old
    // value. The limit comes before Fill, so it also bounds a single long step.
    if (FPending > cap) {
        // The oldest captured frames are lost, as a full ring would lose them.
        FOverrun += FPending - cap;
        FPendingFirst += FPending - cap;
        FPending = cap;
    }
    Fill();
}

// Moves pending frames into the front buffer until frames or buffers run out. Only the front one
// is ever partly filled, which keeps the recording in order.
void VirtualWaveIn::Fill()
{
    const int align = FFormat.BlockAlign();
    auto &card = VirtualSoundCard::Instance();
    while (FPending > 0 && !FQueue.empty()) {
        auto &b = FQueue.front();
        const int64_t room = static_cast<int64_t>((b->Data.size() / align) - b->BytesRecorded / align);
        const int64_t n = std::min(room, FPending);
        card.FInput(FFormat, FPendingFirst, n, b->Data.data() + b->BytesRecorded);
        b->BytesRecorded += static_cast<uint32_t>(n * align);
        FPendingFirst += n;
        FPending -= n;
        // Full means that no further frame fits: a 10-byte buffer with 4-byte frames is done at 8.
        // A buffer smaller than one frame goes back empty, so the loop cannot stall on it.
        if (b->BytesRecorded + static_cast<uint32_t>(align) > b->Data.size()) {
            // The reference b points into the queue and is invalid after the erase, so the buffer
            // is held by a copy of its pointer.
            auto done = b;
            FQueue.erase(FQueue.begin());
            PostDone(done);
        }
    }
    // Stopped and everything captured is placed: the partly filled buffer comes back.
    if (!FRunning && FPending == 0 && !FQueue.empty() && FQueue.front()->BytesRecorded > 0) {
        auto done = FQueue.front();
        FQueue.erase(FQueue.begin());
        PostDone(done);
    }
}

// ---------------------------------------------------------------------------------------------
// Output

VirtualWaveOut::VirtualWaveOut() = default;
VirtualWaveOut::~VirtualWaveOut() { Close(); }

int VirtualWaveOut::Open(const TWaveFormat &format)
{
    auto &card = VirtualSoundCard::Instance();
    if (card.NoDevice)
        return WaveResult::NoDriver;
    if (FOpen)
        return WaveResult::Allocated;
    if (card.OutputOpenError)
        return card.OutputOpenError;
    if (!format.IsValid() || card.RefusedOutputRates.count(format.SampleRate))
        return WaveResult::BadFormat;
    FFormat = format;
    FOpen = true;
    FPaused = false;
    FOpenMicros = card.NowMicros();
    FClockFrames = FPosition = FWritten = FRenderedAtPause = FResetBytes = 0;
    FFrontOffset = 0;
    FHandedOn.clear();
    card.OutputOpens.push_back(format);
    card.Attach(this);
    return WaveResult::Ok;
}

// Audio already handed on can carry over only if its bytes keep their meaning, so a change of
// channels or width goes to the base class. A new rate is accepted, and the kept bytes are not
// converted.
int VirtualWaveOut::Reopen(const TWaveFormat &format)
{
    if (!FOpen || format.Channels != FFormat.Channels || format.Bits != FFormat.Bits)
        return WaveOut::Reopen(format);
    // What was handed on is still heard after the reopen.
    Reset();
    // Taken out between Reset, which fills it, and Close and Open, which both clear it. If Open
    // fails, this audio is dropped.
    auto handedOn = std::move(FHandedOn);
    Close();
    const int result = Open(format);
    if (result == WaveResult::Ok)
        FHandedOn = std::move(handedOn);
    return result;
}

int VirtualWaveOut::Write(const TWaveBufferPtr &block)
{
    if (!FOpen)
        return WaveResult::InvalidHandle;
    if (const int e = VirtualSoundCard::Instance().OutputWriteError)
        return e;
    if (!block)
        return WaveResult::Error;
    block->Done = false;
    FQueue.push_back(block);
    FWritten += static_cast<int64_t>(block->Data.size());
    return WaveResult::Ok;
}

// Counts the bytes out of the program's hands: those played plus as much written audio as the
// latency covers. 100 ms at 8000 Hz, 16-bit mono, is 1600 bytes; with 600 left from before a
// Reset, 1000 remain. At position 4000 with 4500 written the result is 4500.
int64_t VirtualWaveOut::RenderedBytes()
{
    if (FPaused)
        return FRenderedAtPause;
    const int64_t latency =
        static_cast<int64_t>(VirtualSoundCard::Instance().OutputLatencyMs) * FFormat.SampleRate / 1000 * FFormat.BlockAlign();
    // What was handed on before a Reset takes its share of the latency.
    const int64_t room = std::max<int64_t>(0, latency - static_cast<int64_t>(FHandedOn.size()));
    return std::max(FPosition, std::min(FPosition + room, FWritten));
}

int VirtualWaveOut::Pause()
{
    if (!FOpen)
        return WaveResult::InvalidHandle;
    Tick(VirtualSoundCard::Instance().NowMicros());
    // Must be taken before FPaused is set, because RenderedBytes then returns this stored value.
    // That also makes a second Pause harmless: it stores the same number again.
    FRenderedAtPause = RenderedBytes();
    FPaused = true;
    return WaveResult::Ok;
}

int VirtualWaveOut::Restart()
{
    if (!FOpen)
        return WaveResult::InvalidHandle;
    // Counts the time up to now while still paused, so it is not played as if the device had been
    // running.
    Tick(VirtualSoundCard::Instance().NowMicros());
    FPaused = false;
    return WaveResult::Ok;
}

void VirtualWaveOut::ReturnAll()
{
    auto queue = std::move(FQueue);
    FQueue.clear();
    // The offset belongs to the block that was in front; the next block written must start at its
    // beginning.
    FFrontOffset = 0;
    for (auto &b : queue)
        PostDone(b);
}

// Saves the audio within the latency in FHandedOn, returns the blocks and starts the position at
// zero. A pause ends too. FClockFrames is left alone, so the saved audio plays on without a jump
// in time.
int VirtualWaveOut::Reset()
{
    if (!FOpen)
        return WaveResult::InvalidHandle;
    Tick(VirtualSoundCard::Instance().NowMicros());
    // What was handed on is heard still; the rest is dropped.
    const int64_t handed = RenderedBytes();
    FResetBytes = handed;
    // With position 1000 and 2600 handed on, 1600 bytes are to be saved. From blocks of 1200 with
    // 1000 already played from the first, the loop takes 200, 1200 and 200.
    int64_t left = handed - FPosition;
    size_t offset = FFrontOffset;
    for (const auto &b : FQueue) {
        const auto n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(b->Data.size() - offset)));
        FHandedOn.insert(FHandedOn.end(), b->Data.begin() + static_cast<ptrdiff_t>(offset),
                         b->Data.begin() + static_cast<ptrdiff_t>(offset + n));
        left -= static_cast<int64_t>(n);
        offset = 0;
    }
    // Tick plays this store in whole frames, so a partial frame at the end would shift the
    // channels of whatever a later Reset appends.
    FHandedOn.resize(FHandedOn.size() / static_cast<size_t>(FFormat.BlockAlign()) * static_cast<size_t>(FFormat.BlockAlign()));
    // Only now may the blocks go: the loop above copies from them.
    ReturnAll();
    FPosition = FWritten = FRenderedAtPause = 0;
    FPaused = false;
    return WaveResult::Ok;
}

// Unlike the input, queued blocks come back as completions. What was handed on but not yet heard
// is dropped and does not reach the WAV file.
void VirtualWaveOut::Close()
{
    if (!FOpen)
        return;
    ReturnAll();
    FHandedOn.clear();
    FOpen = false;
    auto &card = VirtualSoundCard::Instance();
    card.Detach(this);
    card.WriteOutputWav(FFormat);
}

void VirtualWaveOut::Tick(int64_t now)
{
    if (!FOpen)
        return;
    const int64_t total = clockFrames(now - FOpenMicros, FFormat.SampleRate);
    int64_t frames = total - FClockFrames;
    // Time passes with an empty queue too, and no silence is recorded for it: Output holds only
    // audio that was written.
    FClockFrames = total;
    auto &card = VirtualSoundCard::Instance();
    const int align = FFormat.BlockAlign();
    // What was handed on before a Reset is heard first, during a pause too.
    const auto fromHandedOn = std::min<int64_t>(frames, static_cast<int64_t>(FHandedOn.size()) / align);
    // FPosition stays put here, as these bytes were already counted in FResetBytes. They use up
    // frames of this tick, so new blocks begin only after them.
    if (fromHandedOn > 0) {
        const auto end = FHandedOn.begin() + static_cast<ptrdiff_t>(fromHandedOn * align);
        if (card.KeepOutput)
            card.Output.insert(card.Output.end(), FHandedOn.begin(), end);
        FHandedOn.erase(FHandedOn.begin(), end);
        frames -= fromHandedOn;
    }
    // A pause still lets what was handed on before it be heard.
    if (FPaused)
        frames = std::min<int64_t>(frames, (FRenderedAtPause - FPosition) / align);
    while (frames > 0 && !FQueue.empty()) {
        auto &b = FQueue.front();
        // Whole frames only. A block shorter than a frame gives 0 here and is returned below
        // without using up any time.
        const size_t left = (b->Data.size() - FFrontOffset) / align;
        const size_t n = std::min<size_t>(left, static_cast<size_t>(frames));
        if (card.KeepOutput)
            card.Output.insert(card.Output.end(), b->Data.begin() + static_cast<ptrdiff_t>(FFrontOffset),
                               b->Data.begin() + static_cast<ptrdiff_t>(FFrontOffset + n * align));
        FFrontOffset += n * align;
        FPosition += static_cast<int64_t>(n) * align;
        frames -= static_cast<int64_t>(n);
        if (b->Data.size() - FFrontOffset < static_cast<size_t>(align)) {
            // A block's odd trailing bytes (less than a frame) are not played.
            auto done = b;
            FQueue.erase(FQueue.begin());
            FFrontOffset = 0;
            PostDone(done);
        }
    }
}
