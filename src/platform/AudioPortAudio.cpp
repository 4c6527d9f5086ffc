#include "platform/AudioPortAudio.h"

#include "platform/DynamicLibrary.h"
#include "platform/Resampler.h"

#include <alsa/asoundlib.h>
#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <portaudio.h>

namespace {

// Captured audio the audio thread collects before it wakes the owner: ten hand-overs a second
// keep the owner's thread (the window's) asleep most of the time, match the level display's
// picture rate, and are what PulseAudio's capture fragments give anyway.
constexpr int kHandOverMs = 100;
// How long after a played block was heard the audio thread wakes the owner to return it, when
// the owner's position queries have not returned it before.
constexpr int kReturnLatenessMs = 60;
constexpr int kInputRingSeconds = 10;
// Audio the owner keeps converted ahead of the output. The ring holds twice as much, so that
// after a Reset the new audio fits beside the old that the audio thread is about to drop.
constexpr int kOutputRingMs = 500;
// The least buffering asked of a device. A sound server's own default for ALSA clients is a few
// milliseconds; a callback that comes late by more than that leaves the server without audio, and
// the server then plays silence until its stream has been refilled and restarted (up to seconds
// on a sink that runs with long blocks). A quarter of a second rides out the scheduling delays of
// a busy machine; neither recording nor playback needs a shorter path to the loudspeaker.
constexpr double kMinDeviceLatency = 0.25;
// Audio the output callback renders at a time. Left to the host, ALSA's plug-in for the sound
// server calls every 40-60 ms, and each call also wakes the server's client thread; a tenth of a
// second within the quarter-second buffer halves both, and the queue ahead of the loudspeaker
// stays as long as it was.
constexpr unsigned long kOutputCallbackMs = 100;
// How many callbacks' worth of the ring the audio before a Reset still plays: a callback running
// at the Reset may take one, and one more gives the owner that long to write the new audio
// before the old runs out (callbacks may come close together), so that no silence comes between.
constexpr size_t kResetLeadCallbacks = 2;

void quietAlsa(const char *, int, const char *, int, const char *, ...) {}
void quietJack(const char *) {}

// PortAudio tries the JACK server, and so does ALSA's JACK plug-in while ALSA's devices are
// probed; where no server runs, the JACK library prints each failed try. Its messages go nowhere
// from here on. The library stays loaded, so that the setting holds for the plug-in that loads it
// later; where it is not installed, nothing can print through it.
void silenceJack()
{
    using Handler = void (*)(const char *);
    using SetHandler = void (*)(Handler);
    static DynamicLibrary jack;
    if (!jack.Loaded() && !jack.Load("libjack.so.0"))
        return;
    SetHandler set = nullptr;
    if (jack.Take(set, "jack_set_error_function"))
        set(quietJack);
    if (jack.Take(set, "jack_set_info_function"))
        set(quietJack);
}

// PortAudio starts once per process and stays started. Starting it takes tens of milliseconds
// (ALSA reads its configuration and every device is probed), so the program starts it in the
// background at start-up (StartInBackground); the first use waits for that start, or starts it
// itself when nobody did.
std::mutex startMutex;
std::shared_future<bool> started;

bool startPortAudio()
{
    // ALSA would print every probe of a missing device to the terminal; the open result says enough.
    snd_lib_error_set_handler(quietAlsa);
    silenceJack();
    return Pa_Initialize() == paNoError;
}

bool initialised()
{
    std::shared_future<bool> f;
    {
        const std::lock_guard<std::mutex> lock(startMutex);
        if (!started.valid())
            started = std::async(std::launch::deferred, startPortAudio).share();
        f = started;
    }
    return f.get();
}

int mapError(PaError e)
{
    switch (e) {
    case paNoError: return WaveResult::Ok;
    case paDeviceUnavailable: return WaveResult::Allocated;
    case paInsufficientMemory: return WaveResult::NoMem;
    case paInvalidSampleRate:
    case paInvalidChannelCount:
    case paSampleFormatNotSupported: return WaveResult::BadFormat;
    case paInvalidDevice: return WaveResult::BadDeviceId;
    default: return WaveResult::Error;
    }
}

// Opens parameters at the document's rate when the device takes it, else at the device's own
// rate (the owner then converts); returns the rate or 0.
int chooseRate(const PaStreamParameters *in, const PaStreamParameters *out, int wanted, double deviceRate)
{
    if (Pa_IsFormatSupported(in, out, wanted) == paFormatIsSupported)
        return wanted;
    const int own = static_cast<int>(deviceRate);
    if (own > 0 && Pa_IsFormatSupported(in, out, own) == paFormatIsSupported)
        return own;
    return 0;
}

// Picks the default device of one direction and a rate it takes for the format (the format's own
// rate, else the device's, which is then converted). Returns WaveResult::Ok and fills parameters
// and rate, or the error to report.
int prepareDevice(bool input, const TWaveFormat &format, PaStreamParameters &p, int &rate)
{
    if (!initialised())
        return WaveResult::NoDriver;
    const PaDeviceIndex device = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    if (device == paNoDevice)
        return WaveResult::NoDriver;
    if (!format.IsValid())
        return WaveResult::BadFormat;
    const PaDeviceInfo *info = Pa_GetDeviceInfo(device);
    if (!info)
        return WaveResult::BadDeviceId;
    p = PaStreamParameters{};
    p.device = device;
    p.channelCount = format.Channels;
    p.sampleFormat = paInt16;
    p.suggestedLatency =
        std::max(kMinDeviceLatency, input ? info->defaultHighInputLatency : info->defaultHighOutputLatency);
    rate = input ? chooseRate(&p, nullptr, format.SampleRate, info->defaultSampleRate)
                 : chooseRate(nullptr, &p, format.SampleRate, info->defaultSampleRate);
    return rate == 0 ? WaveResult::BadFormat : WaveResult::Ok;
}

// A converter between the two rates, or nullptr when libsoxr refuses them.
std::unique_ptr<Resampler> makeResampler(int from, int to, int channels)
{
    auto r = std::make_unique<Resampler>(from, to, static_cast<unsigned>(channels));
    return r->Valid() ? std::move(r) : nullptr;
}

// Opens a stream on the default device for format; where the device runs at another rate, a
// converter between the two is made as well.
int openStream(bool input, const TWaveFormat &format, PaStreamCallback *callback, void *user, PaStream *&stream,
               int &rate, std::unique_ptr<Resampler> &resampler)
{
    PaStreamParameters p;
    if (const int result = prepareDevice(input, format, p, rate); result != WaveResult::Ok)
        return result;
    const unsigned long perBuffer =
        input ? paFramesPerBufferUnspecified : static_cast<unsigned long>(rate) * kOutputCallbackMs / 1000;
    const PaError e =
        Pa_OpenStream(&stream, input ? &p : nullptr, input ? nullptr : &p, rate, perBuffer, paClipOff, callback, user);
    if (e != paNoError)
        return mapError(e);
    if (rate != format.SampleRate) {
        resampler = input ? makeResampler(rate, format.SampleRate, format.Channels)
                          : makeResampler(format.SampleRate, rate, format.Channels);
        if (!resampler) {
            Pa_CloseStream(stream);
            stream = nullptr;
            return WaveResult::NoMem;
        }
    }
    return WaveResult::Ok;
}

int inputCallback(const void *input, void *, unsigned long frames, const PaStreamCallbackTimeInfo *,
                  PaStreamCallbackFlags flags, void *user)
{
    auto *device = static_cast<PortAudioWaveIn *>(user);
    // The device lost input before it reached this callback (the program was too late).
    if (flags & paInputOverflow)
        device->CountInputOverflow();
    if (input)
        device->Captured(static_cast<const int16_t *>(input), frames);
    return paContinue;
}

int outputCallback(const void *, void *output, unsigned long frames, const PaStreamCallbackTimeInfo *time,
                   PaStreamCallbackFlags, void *user)
{
    // How long the audio already queued takes to reach the loudspeaker: the device's buffer and,
    // behind ALSA's plug-in, the sound server's. 0 when the host does not tell.
    const double ahead = time ? time->outputBufferDacTime - time->currentTime : 0.0;
    static_cast<PortAudioWaveOut *>(user)->Render(static_cast<int16_t *>(output), frames, ahead);
    return paContinue;
}

} // namespace

void PortAudioBackend::StartInBackground()
{
    const std::lock_guard<std::mutex> lock(startMutex);
    if (!started.valid())
        started = std::async(std::launch::async, startPortAudio).share();
}

bool PortAudioBackend::Started()
{
    const std::lock_guard<std::mutex> lock(startMutex);
    return started.valid() && started.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool PortAudioBackend::Available()
{
    return initialised() && (Pa_GetDefaultInputDevice() != paNoDevice || Pa_GetDefaultOutputDevice() != paNoDevice);
}

// ---------------------------------------------------------------------------------------------
// Input

PortAudioWaveIn::PortAudioWaveIn() : FWakeup([this]() { Pump(); }) {}

PortAudioWaveIn::~PortAudioWaveIn() { Close(); }

int PortAudioWaveIn::Open(const TWaveFormat &format)
{
    if (FStream)
        return WaveResult::Allocated;
    PaStream *stream = nullptr;
    int rate = 0;
    if (const int result = openStream(true, format, inputCallback, this, stream, rate, FResampler);
        result != WaveResult::Ok)
        return result;
    // The stream has not started: its callback cannot run yet.
    FRing.Resize(static_cast<size_t>(kInputRingSeconds) * rate * format.Channels, static_cast<size_t>(format.Channels));
    FStream = stream;
    FDeviceRate = rate;
    FFormat = format;
    FOverrun = 0;
    FInputOverflows = 0;
    FSinceWake = 0;
    FWakeFrames = std::max<size_t>(1, static_cast<size_t>(rate) * kHandOverMs / 1000);
    return WaveResult::Ok;
}

uint32_t PortAudioWaveIn::SupportedFormats()
{
    if (!initialised() || Pa_GetDefaultInputDevice() == paNoDevice)
        return 0;
    // Rates the device does not take itself are converted, so every classic format is taken.
    return 0xFFF;
}

int PortAudioWaveIn::NativeRate()
{
    if (!initialised())
        return 0;
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    const PaDeviceInfo *info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    return info ? static_cast<int>(info->defaultSampleRate) : 0;
}

void PortAudioWaveIn::Captured(const int16_t *samples, unsigned long frames)
{
    const size_t count = frames * static_cast<size_t>(FFormat.Channels);
    const size_t written = FRing.Write(samples, count);
    if (written < count)
        FOverrun += static_cast<int64_t>((count - written) / static_cast<size_t>(FFormat.Channels));
    FSinceWake += frames;
    if (FSinceWake >= FWakeFrames) {
        FSinceWake = 0;
        FWakeup.Signal();
    }
}

int PortAudioWaveIn::AddBuffer(const TWaveBufferPtr &buffer)
{
    if (const int result = AcceptBuffer(FStream != nullptr, buffer); result != WaveResult::Ok)
        return result;
    FQueue.push_back(buffer);
    Pump();
    return WaveResult::Ok;
}

int PortAudioWaveIn::Start()
{
    if (!FStream)
        return WaveResult::InvalidHandle;
    if (!Pa_IsStreamActive(FStream)) {
        const PaError e = Pa_StartStream(FStream);
        if (e != paNoError)
            return mapError(e);
    }
    FCapturing = true;
    FDraining = false;
    return WaveResult::Ok;
}

int PortAudioWaveIn::Stop()
{
    if (!FStream)
        return WaveResult::InvalidHandle;
    if (Pa_IsStreamActive(FStream))
        Pa_StopStream(FStream);
    FCapturing = false;
    FDraining = FResampler != nullptr;
    Pump();
    return WaveResult::Ok;
}

int64_t PortAudioWaveIn::PendingFrames() const
{
    const size_t channels = static_cast<size_t>(FFormat.Channels);
    return static_cast<int64_t>((FRing.Available() + FConverted.size()) / channels) + (FDraining ? 1 : 0);
}

size_t PortAudioWaveIn::RoomFrames() const
{
    const size_t align = static_cast<size_t>(FFormat.BlockAlign());
    size_t room = 0;
    for (const auto &b : FQueue)
        room += (b->Data.size() - b->BytesRecorded) / align;
    const size_t waiting = FConverted.size() / static_cast<size_t>(FFormat.Channels);
    return room > waiting ? room - waiting : 0;
}

int PortAudioWaveIn::Reset()
{
    if (!FStream)
        return WaveResult::InvalidHandle;
    if (Pa_IsStreamActive(FStream))
        Pa_AbortStream(FStream);
    FRing.Clear();
    FConverted.clear();
    FCapturing = FDraining = false;
    if (FResampler)
        FResampler->Clear();
    auto queue = std::move(FQueue);
    FQueue.clear();
    for (auto &b : queue)
        PostDone(b);
    return WaveResult::Ok;
}

void PortAudioWaveIn::Close()
{
    if (!FStream)
        return;
    Pa_AbortStream(FStream);
    Pa_CloseStream(FStream);
    FStream = nullptr;
    FQueue.clear();
    FConverted.clear();
    FResampler.reset();
}

void PortAudioWaveIn::Pump()
{
    if (!FStream)
        return;
    const size_t channels = static_cast<size_t>(FFormat.Channels);
    Deliver(nullptr, 0);
    // Only as much leaves the ring as the queued buffers can take; the rest waits there, so a
    // slow owner costs ring space, never unbounded memory.
    for (;;) {
        const size_t room = RoomFrames();
        const size_t available = FRing.Available() / channels;
        if (room == 0 || available == 0)
            break;
        size_t take = room;
        if (FResampler)
            take = room * static_cast<size_t>(FDeviceRate) / static_cast<size_t>(FFormat.SampleRate) + 1;
        take = std::min(take, available);
        FScratch.resize(take * channels);
        const size_t got = FRing.Read(FScratch.data(), FScratch.size()) / channels;
        if (!FResampler) {
            Deliver(FScratch.data(), got);
            continue;
        }
        FResampled.resize((got * static_cast<size_t>(FFormat.SampleRate) / FDeviceRate + 64) * channels);
        Deliver(FResampled.data(), FResampler->Process(FScratch.data(), got, FResampled.data(), FResampled.size() / channels));
    }
    if (FDraining && FRing.Available() == 0) {
        // Push out what the converter still holds, so a stop loses no captured audio.
        FResampled.resize(4096 * channels);
        while (const size_t made = FResampler->Drain(FResampled.data(), 4096))
            FConverted.insert(FConverted.end(), FResampled.begin(),
                              FResampled.begin() + static_cast<ptrdiff_t>(made * channels));
        FResampler->Clear();
        FDraining = false;
        Deliver(nullptr, 0);
    }
    // Stopped and everything captured is placed: the partly filled buffer comes back.
    if (!FCapturing && !FDraining && FRing.Available() == 0 && FConverted.empty() && !FQueue.empty() &&
        FQueue.front()->BytesRecorded > 0) {
        auto b = FQueue.front();
        FQueue.pop_front();
        PostDone(b);
    }
}

void PortAudioWaveIn::Deliver(const int16_t *samples, size_t frames)
{
    const size_t channels = static_cast<size_t>(FFormat.Channels);
    if (samples && frames)
        FConverted.insert(FConverted.end(), samples, samples + frames * channels);
    const size_t align = static_cast<size_t>(FFormat.BlockAlign());
    size_t used = 0; // samples of FConverted placed into buffers
    while (!FQueue.empty() && used < FConverted.size()) {
        auto &b = FQueue.front();
        while (b->BytesRecorded + align <= b->Data.size() && used < FConverted.size()) {
            for (size_t c = 0; c < channels; ++c) {
                b->BytesRecorded += static_cast<uint32_t>(
                    WritePcmSample(FConverted[used++], FFormat.Bits == 8, b->Data.data() + b->BytesRecorded));
            }
        }
        if (b->BytesRecorded + align > b->Data.size()) {
            auto done = b;
            FQueue.pop_front();
            PostDone(done);
        }
    }
    FConverted.erase(FConverted.begin(), FConverted.begin() + static_cast<ptrdiff_t>(used));
}

// ---------------------------------------------------------------------------------------------
// Output

PortAudioWaveOut::PortAudioWaveOut() : FWakeup([this]() { Pump(); }) {}

PortAudioWaveOut::~PortAudioWaveOut() { Close(); }

int PortAudioWaveOut::Open(const TWaveFormat &format)
{
    if (FStream)
        return WaveResult::Allocated;
    PaStream *stream = nullptr;
    int rate = 0;
    if (const int result = openStream(false, format, outputCallback, this, stream, rate, FResampler);
        result != WaveResult::Ok)
        return result;
    // The stream has not started: its callback cannot run yet.
    FFillSamples = static_cast<size_t>(rate) * kOutputRingMs / 1000 * static_cast<size_t>(format.Channels);
    FRing.Resize(2 * FFillSamples, static_cast<size_t>(format.Channels));
    FStream = stream;
    FDeviceRate = rate;
    FFormat = format;
    FPaused = false;
    FRenderedFrames = FSilentFrames = 0;
    FHeardFrames = 0;
    FResamplerDrained = false;
    FReturnLateFrames = static_cast<int64_t>(rate) * kReturnLatenessMs / 1000;
    FHandedFrames = 0;
    const PaStreamInfo *streamInfo = Pa_GetStreamInfo(stream);
    FLatencyFrames = streamInfo ? static_cast<int64_t>(streamInfo->outputLatency * rate) : 0;
    FQueuedFrames = 0;
    FSeenHeard = -1;
    FShownFrames = 0;
    FResetLeadSamples =
        kResetLeadCallbacks * static_cast<size_t>(rate) * kOutputCallbackMs / 1000 * static_cast<size_t>(format.Channels);
    FSegmentStart = 0;
    FResetBytes = 0;
    FResetDone.store(FResetAsked.load());
    ArmWakeups();
    const PaError e = Pa_StartStream(stream);
    if (e != paNoError) {
        Close();
        return mapError(e);
    }
    return WaveResult::Ok;
}

size_t PortAudioWaveOut::FollowResets(int16_t *samples, size_t count, uint64_t asked, size_t &before)
{
    size_t got = 0;
    uint64_t done = FResetDone.load(std::memory_order_relaxed);
    while (done != asked) {
        const ResetMarks &marks = FResetMarks[(done + 1) % kResetSlots];
        const size_t cut = marks.Cut.load(std::memory_order_relaxed);
        const size_t read = FRing.Consumed();
        if (static_cast<std::ptrdiff_t>(cut - read) > 0)
            got += FRing.Read(samples + got, std::min(count - got, cut - read));
        if (got == count && FRing.Consumed() != cut)
            break;
        // The cut is reached: the rest of the old audio is dropped at once, so that the ring has
        // room for the new. The owner writes that at once, long before the cut has been played;
        // until it is there the device plays silence. What went to the device before stays
        // ahead of the new audio, which is heard after it.
        FRing.DropBefore(marks.Drop.load(std::memory_order_relaxed));
        before = got;
        FRenderedFrames = FSilentFrames = 0;
        FHeardFrames.store(0, std::memory_order_relaxed);
        FHandedFrames.store(0, std::memory_order_relaxed);
        FResetDone.store(++done, std::memory_order_release);
    }
    if (done == asked)
        got += FRing.Read(samples + got, count - got);
    return got;
}

void PortAudioWaveOut::Render(int16_t *samples, unsigned long frames, double aheadSeconds)
{
    const auto channels = static_cast<size_t>(FFormat.Channels);
    const size_t count = frames * channels;
    size_t got = 0;
    size_t before = 0; // of those, the samples from before a Reset this buffer followed
    if (!FPaused.load())
        got = FollowResets(samples, count, FResetAsked.load(std::memory_order_acquire), before);
    std::fill(samples + got, samples + count, int16_t(0));
    const auto frameCount = static_cast<int64_t>(frames);
    FRenderedFrames += static_cast<int64_t>((got - before) / channels);
    FHandedFrames.store(FRenderedFrames, std::memory_order_release);
    if (got > 0)
        FSilentFrames = frameCount - static_cast<int64_t>(got / channels);
    else
        FSilentFrames += frameCount;
    // Audio frames not heard yet: what is queued ahead of this buffer and the buffer itself, less
    // the silence rendered since the last audio frame. Where the host does not tell how much is
    // queued, the stream's nominal latency stands in for it.
    const int64_t ahead = aheadSeconds > 0 ? std::llround(aheadSeconds * FDeviceRate) : FLatencyFrames;
    const int64_t unheard = std::clamp<int64_t>(ahead + frameCount - FSilentFrames, 0, FRenderedFrames);
    const int64_t heard = FRenderedFrames - unheard;
    if (heard > FHeardFrames.load(std::memory_order_relaxed))
        FHeardFrames.store(heard, std::memory_order_release);
    // The owner has work when the ring needs feeding or the front block has been heard: at
    // once when nothing more is to be played, else a little later, so that the owner's position
    // queries usually return it first.
    const int64_t available = static_cast<int64_t>(FRing.Available());
    const int64_t returnAt = FReturnAt.load(std::memory_order_acquire);
    const int64_t heardNow = FHeardFrames.load(std::memory_order_relaxed);
    if (available <= FFeedBelow.load(std::memory_order_acquire) ||
        (heardNow >= returnAt && (available == 0 || heardNow - returnAt >= FReturnLateFrames)))
        FWakeup.Signal();
}

int PortAudioWaveOut::Write(const TWaveBufferPtr &block)
{
    if (!FStream)
        return WaveResult::InvalidHandle;
    if (!block)
        return WaveResult::Error;
    block->Done = false;
    FResamplerDrained = false;
    FQueuedFrames += static_cast<int64_t>(block->Data.size() / static_cast<size_t>(FFormat.BlockAlign()));
    FQueue.push_back({block, FQueuedFrames, 0});
    Pump();
    return WaveResult::Ok;
}

int PortAudioWaveOut::Pause()
{
    if (!FStream)
        return WaveResult::InvalidHandle;
    FPaused = true;
    return WaveResult::Ok;
}

int PortAudioWaveOut::Restart()
{
    if (!FStream)
        return WaveResult::InvalidHandle;
    // The position is carried on from now, not from before the pause.
    FSeenAt = std::chrono::steady_clock::now();
    FPaused = false;
    return WaveResult::Ok;
}

void PortAudioWaveOut::ReturnAll()
{
    auto queue = std::move(FQueue);
    FQueue.clear();
    for (auto &q : queue)
        PostDone(q.Block);
}

int PortAudioWaveOut::Reset()
{
    if (!FStream)
        return WaveResult::InvalidHandle;
    // The stream keeps running: the audio thread plays the ring on up to the cut, drops the rest
    // and counts from 0 again once new audio follows it; until then the position reads 0.
    const int64_t heard = PlayedSourceFrames();
    const size_t written = FRing.Written();
    const uint64_t asked = FResetAsked.load(std::memory_order_relaxed);
    const uint64_t done = FResetDone.load(std::memory_order_acquire);
    // The audio written since the last Reset is read from where the ring is read now, or, while
    // the audio thread has not come to it yet, from its start; it plays on from there up to the
    // cut (paused: nothing more of it), and ends there for the listener, after what the device
    // was handed before.
    const size_t from = done == asked ? FRing.Consumed() : FSegmentStart;
    const size_t cut = std::min(written, from + (FPaused.load() ? 0 : FResetLeadSamples));
    const auto deviceFrames = static_cast<int64_t>((cut - FSegmentStart) / static_cast<size_t>(FFormat.Channels));
    FResetBytes = std::min(deviceFrames * FFormat.SampleRate / FDeviceRate, FQueuedFrames) * FFormat.BlockAlign();
    if (asked + 1 - done < kResetSlots) {
        ResetMarks &marks = FResetMarks[(asked + 1) % kResetSlots];
        marks.Cut.store(cut, std::memory_order_relaxed);
        marks.Drop.store(written, std::memory_order_relaxed);
        FResetAsked.store(asked + 1, std::memory_order_release);
    } else {
        // Too many Resets in a row before the audio thread came to them: this one joins the
        // last, none of whose audio is then heard.
        FResetMarks[asked % kResetSlots].Drop.store(written, std::memory_order_relaxed);
        FResetBytes = 0;
    }
    FSegmentStart = written;
    FPending.clear();
    FResamplerDrained = false;
    if (FResampler)
        FResampler->Clear();
    ReturnAll();
    FQueuedFrames = 0;
    FSeenHeard = -1;
    FShownFrames = 0;
    FPaused = false;
    ArmWakeups();
    if (!Pa_IsStreamActive(FStream)) {
        // A stream the host stopped (after an error) starts again, its counters with it; of the
        // old audio only what was heard before it stopped was played.
        Pa_AbortStream(FStream);
        FRing.Clear();
        FSegmentStart = 0;
        FResetBytes = std::min(FResetBytes, heard * FFormat.BlockAlign());
        FRenderedFrames = FSilentFrames = 0;
        FHeardFrames = 0;
        FHandedFrames = 0;
        FResetDone.store(FResetAsked.load());
        return mapError(Pa_StartStream(FStream));
    }
    return WaveResult::Ok;
}

int PortAudioWaveOut::Reopen(const TWaveFormat &format)
{
    if (!FStream || !format.IsValid() || format.Channels != FFormat.Channels || format.Bits != FFormat.Bits) {
        Close();
        return Open(format);
    }
    if (const int result = Reset(); result != WaveResult::Ok)
        return result;
    if (format.SampleRate != FFormat.SampleRate) {
        // The stream goes on at the device's rate; only the conversion into it changes.
        std::unique_ptr<Resampler> resampler;
        if (format.SampleRate != FDeviceRate) {
            resampler = makeResampler(format.SampleRate, FDeviceRate, format.Channels);
            if (!resampler) {
                Close();
                return Open(format);
            }
        }
        FResampler = std::move(resampler);
        FFormat = format;
    }
    ArmWakeups();
    return WaveResult::Ok;
}

void PortAudioWaveOut::Close()
{
    if (!FStream)
        return;
    Pa_AbortStream(FStream);
    Pa_CloseStream(FStream);
    FStream = nullptr;
    ReturnAll();
    ArmWakeups();
    FPending.clear();
    FResampler.reset();
}

size_t PortAudioWaveOut::FillRoom() const
{
    // What the ring holds before a Reset the audio thread has not carried out yet is about to be
    // dropped: the new audio fills up as much beside it. The ring holds twice as much, so that
    // the audio of a second Reset soon after still finds room.
    const size_t available = ResetPending() ? FRing.Written() - FSegmentStart : FRing.Available();
    return available < FFillSamples ? std::min(FFillSamples - available, FRing.Room()) : 0;
}

int64_t PortAudioWaveOut::PlayedSourceFrames() const
{
    // Frames count as played once they have reached the loudspeaker, so a block comes back (and
    // playback may end) only when it has been heard.
    if (ResetPending())
        return 0;
    return FHeardFrames.load(std::memory_order_acquire) * FFormat.SampleRate / FDeviceRate;
}

int64_t PortAudioWaveOut::PositionBytes()
{
    if (!FStream)
        return 0;
    // The owner asks for the position many times a second while it plays: each time, the ring
    // is topped up and heard blocks come back, so that the audio thread seldom has to wake it.
    Pump();
    return std::min(PositionFrames(), FQueuedFrames) * FFormat.BlockAlign();
}

int64_t PortAudioWaveOut::PositionFrames()
{
    if (ResetPending())
        return 0;
    // The heard frames move once a callback, a tenth of a second apart, while the owner asks
    // about as often: between two moves the position is carried on at the rate from when the
    // owner saw the last one (so never ahead of the loudspeaker), by at most one callback's
    // audio and never past what the device was handed. The counter and the level display then
    // move at every tick.
    const int64_t heard = PlayedSourceFrames();
    const auto now = std::chrono::steady_clock::now();
    if (heard != FSeenHeard) {
        FSeenHeard = heard;
        FSeenAt = now;
    }
    int64_t position = heard;
    if (!FPaused.load() && heard > 0) {
        const int64_t micros = std::chrono::duration_cast<std::chrono::microseconds>(now - FSeenAt).count();
        const int64_t rate = FFormat.SampleRate;
        const int64_t carried = std::min(micros * rate / 1000000, rate * static_cast<int64_t>(kOutputCallbackMs) / 1000);
        const int64_t handed = FHandedFrames.load(std::memory_order_acquire) * rate / FDeviceRate;
        position = std::max(heard, std::min(heard + carried, handed));
    }
    FShownFrames = std::max(FShownFrames, position);
    return FShownFrames;
}

int64_t PortAudioWaveOut::RenderedBytes()
{
    if (!FStream)
        return 0;
    const int64_t handed =
        ResetPending() ? 0 : FHandedFrames.load(std::memory_order_acquire) * FFormat.SampleRate / FDeviceRate;
    return std::max(PositionBytes(), std::min(handed, FQueuedFrames) * FFormat.BlockAlign());
}

void PortAudioWaveOut::Pump()
{
    if (!FStream)
        return;
    const size_t channels = static_cast<size_t>(FFormat.Channels);
    // Feed: converted samples that waited first, then the blocks not yet converted.
    if (!FPending.empty()) {
        const size_t n = FRing.Write(FPending.data(), std::min(FPending.size(), FillRoom()));
        FPending.erase(FPending.begin(), FPending.begin() + static_cast<ptrdiff_t>(n));
    }
    bool allFed = true;
    for (auto &q : FQueue) {
        if (!FPending.empty()) {
            allFed = false;
            break;
        }
        const size_t size = q.Block->Data.size() / static_cast<size_t>(FFormat.BlockAlign()) * FFormat.BlockAlign();
        if (q.Fed >= size)
            continue;
        const size_t bytesPerSample = static_cast<size_t>(FFormat.Bits / 8);
        const size_t room = std::max<size_t>(FillRoom(), 4096 * channels);
        size_t samples = std::min((size - q.Fed) / bytesPerSample, room / channels * channels);
        FScratch.resize(samples);
        const uint8_t *p = q.Block->Data.data() + q.Fed;
        for (size_t i = 0; i < samples; ++i)
            FScratch[i] = ReadPcmSample(p, i, FFormat.Bits == 8);
        q.Fed += samples * bytesPerSample;
        if (FResampler) {
            FResampled.resize((samples / channels * static_cast<size_t>(FDeviceRate) / FFormat.SampleRate + 64) * channels);
            const size_t made =
                FResampler->Process(FScratch.data(), samples / channels, FResampled.data(), FResampled.size() / channels);
            FResampled.resize(made * channels);
        }
        const std::vector<int16_t> &pcm = FResampler ? FResampled : FScratch;
        const size_t n = FRing.Write(pcm.data(), std::min(pcm.size(), FillRoom()));
        FPending.assign(pcm.begin() + static_cast<ptrdiff_t>(n), pcm.end());
        if (q.Fed < size) {
            // The rest of this block comes first: the next block waits even when the ring
            // took everything converted so far.
            allFed = false;
            break;
        }
    }
    if (allFed && FPending.empty() && FResampler && FRing.Available() == 0 && !FQueue.empty()) {
        // Everything queued went through the converter: push out what it still holds.
        FResampled.resize(4096 * channels);
        FResampled.resize(FResampler->Drain(FResampled.data(), 4096) * channels);
        const size_t n = FRing.Write(FResampled.data(), FResampled.size());
        FPending.assign(FResampled.begin() + static_cast<ptrdiff_t>(n), FResampled.end());
        FResampler->Clear();
        FResamplerDrained = true;
    }
    // Return the blocks the device has played.
    const int64_t slack = FResampler ? FFormat.SampleRate / FDeviceRate + 1 : 0;
    const int64_t played = PlayedSourceFrames();
    while (!FQueue.empty() && FQueue.front().EndFrame <= played + slack) {
        auto block = FQueue.front().Block;
        FQueue.pop_front();
        PostDone(block);
    }
    ArmWakeups();
}

void PortAudioWaveOut::ArmWakeups()
{
    if (!FStream || FQueue.empty()) {
        FFeedBelow.store(-1, std::memory_order_release);
        FReturnAt.store(kNever, std::memory_order_release);
        return;
    }
    // The front block comes back once its last frame (less the converter's rounding) is heard;
    // the audio thread wakes the owner for it a little later, when no position query did so.
    const int64_t slack = FResampler ? FFormat.SampleRate / FDeviceRate + 1 : 0;
    const int64_t sourceEnd = std::max<int64_t>(0, FQueue.front().EndFrame - slack);
    const int64_t heardEnd = (sourceEnd * FDeviceRate + FFormat.SampleRate - 1) / FFormat.SampleRate;
    FReturnAt.store(heardEnd, std::memory_order_release);
    // Something still to feed: wake when half the ring has been played (position queries
    // usually top it up long before). All fed but the converter still holds its tail: wake
    // when the ring has run empty, to push it out.
    const size_t align = static_cast<size_t>(FFormat.BlockAlign());
    bool unfed = !FPending.empty();
    for (const auto &q : FQueue)
        unfed = unfed || q.Fed < q.Block->Data.size() / align * align;
    if (unfed)
        FFeedBelow.store(static_cast<int64_t>(FFillSamples / 2), std::memory_order_release);
    else if (FResampler && !FResamplerDrained)
        FFeedBelow.store(0, std::memory_order_release);
    else
        FFeedBelow.store(-1, std::memory_order_release);
}
