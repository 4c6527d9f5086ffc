#include "recorder/RecordingEngine.h"

#include "platform/AudioDevices.h"
#include "platform/Files.h"

#include <algorithm>
#include <cstdlib>

RecordingEngine::RecordingEngine(IRecordingHost &host, std::unique_ptr<WaveIn> device)
    : FHost(host), FDevice(device ? std::move(device) : Audio::CreateWaveIn()),
      FFreeSpace([this] { return Files::FreeSpace(FHost.WorkingFolder()); })
{
    FDevice->SetDataHandler([this](const TWaveBufferPtr &b) { WMWaveInData(b); });
}

RecordingEngine::~RecordingEngine()
{
    FDevice->SetDataHandler(nullptr);
    FDevice->Close();
}

std::string RecordingEngine::SupportedFormatsText(uint32_t caps)
{
    static const struct {
        uint32_t bit;
        const char *text;
    } lines[] = {
        {0x001, "  11.025 kHz, mono, 8-bit\r\n"},  {0x004, "  11.025 kHz, mono, 16-bit\r\n"},
        {0x002, "  11.025 kHz, stereo, 8-bit\r\n"}, {0x008, "  11.025 kHz, stereo, 16-bit\r\n"},
        {0x010, "  22.05 kHz, mono, 8-bit\r\n"},   {0x040, "  22.05 kHz, mono, 16-bit\r\n"},
        {0x020, "  22.05 kHz, stereo, 8-bit\r\n"},  {0x080, "  22.05 kHz, stereo, 16-bit\r\n"},
        {0x100, "  44.1 kHz, mono, 8-bit\r\n"},    {0x400, "  44.1 kHz, mono, 16-bit\r\n"},
        {0x200, "  44.1 kHz, stereo, 8-bit\r\n"},   {0x800, "  44.1 kHz, stereo, 16-bit\r\n"},
        {0x1000, "  (!?!)"},
    };
    std::string text = "Suported formats are:\r\n";
    for (const auto &line : lines)
        if (caps & line.bit)
            text += line.text;
    return text;
}

bool RecordingEngine::BufferHasSound(const uint8_t *data, size_t size, const TWaveFormat &format, int micSense)
{
    // Every 16th frame (8-bit) or every 8th frame (16-bit) is looked at, each of its channels.
    const size_t align = static_cast<size_t>(format.BlockAlign());
    if (format.Bits == 8) {
        const int centre = 127;
        int peak = centre;
        for (size_t frame = 0; frame * align < size; frame += 16)
            for (size_t c = 0; c < align && frame * align + c < size; ++c) {
                const int v = data[frame * align + c];
                if (std::abs(v - centre) > std::abs(peak - centre))
                    peak = v;
            }
        return std::abs(peak - centre) > micSense;
    }
    int peak = 0;
    const size_t channels = static_cast<size_t>(format.Channels);
    for (size_t frame = 0; frame * align + 1 < size; frame += 8)
        for (size_t c = 0; c < channels; ++c) {
            const size_t at = frame * align + 2 * c;
            if (at + 1 >= size)
                break;
            const int v = static_cast<int16_t>(data[at] | (data[at + 1] << 8));
            if (std::abs(v) > std::abs(peak))
                peak = v;
        }
    return std::abs(peak) > micSense * 50;
}

void RecordingEngine::ResetResampler()
{
    FResampler.reset();
    if (FOpenFormat.SampleRate == Format.SampleRate)
        return;
    FResampler = std::make_unique<Resampler>(FOpenFormat.SampleRate, Format.SampleRate,
                                             static_cast<unsigned>(Format.Channels));
    if (!FResampler->Valid())
        FResampler.reset();
}

std::vector<int> RecordingEngine::OtherRates()
{
    std::vector<int> rates;
    auto add = [&](int rate) {
        if (rate > 0 && rate != Format.SampleRate && std::find(rates.begin(), rates.end(), rate) == rates.end())
            rates.push_back(rate);
    };
    add(FDevice->NativeRate());
    // At or above the document's rate nothing is lost in the conversion: the nearest first.
    for (int rate : WAVE_IN_FALLBACK_RATES)
        if (rate > Format.SampleRate)
            add(rate);
    for (auto it = std::rbegin(WAVE_IN_FALLBACK_RATES); it != std::rend(WAVE_IN_FALLBACK_RATES); ++it)
        add(*it);
    return rates;
}

bool RecordingEngine::OpenWaveIn()
{
    FFreeSpace.Reset();
    CurrentPos = 0;
    DroppedSilence = 0;
    VorSilenceCount = 0;
    FAborted = false;
    FOpenFormat = Format;
    int result = FDevice->Open(Format);
    if (result == WaveResult::BadFormat) {
        // Many devices run at one rate only (48 kHz is common): record at a rate the device takes
        // and convert. The user hears of it only when no rate opens.
        for (int rate : OtherRates()) {
            FOpenFormat.SampleRate = rate;
            if (FDevice->Open(FOpenFormat) == WaveResult::Ok) {
                result = WaveResult::Ok;
                break;
            }
        }
        if (result != WaveResult::Ok) {
            FOpenFormat = Format;
            FHost.ShowDeviceMessage(WaveErrorText(result));
            FHost.ShowDeviceMessage(SupportedFormatsText(FDevice->SupportedFormats()));
        }
    }
    if (result != WaveResult::Ok)
        return false;
    ResampleRatio = static_cast<float>(Format.SampleRate) / static_cast<float>(FOpenFormat.SampleRate);
    ResetResampler();
    if (FOpenFormat.SampleRate != Format.SampleRate && !FResampler) {
        FDevice->Close();
        return false;
    }
    return true;
}

bool RecordingEngine::AddWaveInBuffer()
{
    if (FInHeaders.size() >= MAX_WAVE_IN_BUFFERS || !FDevice->IsOpen())
        return false;
    auto buffer = std::make_shared<TWaveBuffer>(WAVE_IN_BUFFER_LENGTH);
    if (FDevice->AddBuffer(buffer) != WaveResult::Ok)
        return false;
    FInHeaders.push_back(buffer);
    return true;
}

bool RecordingEngine::StartWaveIn()
{
    if (FDevice->Start() != WaveResult::Ok)
        return false;
    while (AddWaveInBuffer()) {
    }
    WaveInStopped = false;
    Files::SetHighPriority(true);
    return true;
}

bool RecordingEngine::PauseWaveIn()
{
    // The audio captured up to the pause is stored before the pause takes effect.
    const bool paused = RecordPaused;
    RecordPaused = false;
    const int result = FDevice->Stop();
    DrainDevice();
    RecordPaused = paused;
    if (result != WaveResult::Ok)
        return false;
    AddWaveInBuffer();
    return true;
}

void RecordingEngine::CloseWaveIn()
{
    Files::SetHighPriority(false);
    if (FDevice->IsOpen()) {
        FClosing = true;
        if (!WaveInStopped && !RecordPaused) {
            FDevice->Stop();
            DrainDevice();
        }
        if (FResampler && Recording && !FAborted)
            Store(nullptr, 0, true);
        WaveInStopped = true;
        FDevice->Reset();
        FDevice->DeliverPosted();
        FDevice->Close();
        FClosing = false;
    }
    WaveInStopped = true;
    FInHeaders.clear();
}

void RecordingEngine::DrainDevice()
{
    // Every returned buffer is stored and replaced, which lets the device place the rest of
    // what it captured before the stop; this ends when nothing is left or nothing moves.
    FDevice->DeliverPosted();
    for (int64_t left = FDevice->PendingFrames(); left > 0 && !FAborted;) {
        FDevice->DeliverPosted();
        const int64_t now = FDevice->PendingFrames();
        if (now >= left)
            break;
        left = now;
    }
    FDevice->DeliverPosted();
}

bool RecordingEngine::Abort(TRecordAbort reason)
{
    if (FAborted)
        return false;
    FAborted = true;
    if (!FClosing)
        FHost.RecordingMustStop(reason);
    return false;
}

void RecordingEngine::Store(const uint8_t *data, size_t size, bool flush)
{
    if (!FResampler) {
        if (size == 0)
            return;
        if (!FHost.WriteRecordedAudio(data, size)) {
            Abort(TRecordAbort::WriteError);
            return;
        }
        CurrentPos += static_cast<int64_t>(size);
        return;
    }
    const size_t channels = static_cast<size_t>(Format.Channels);
    const bool eight = Format.Bits == 8;
    const size_t frames = size / static_cast<size_t>(Format.BlockAlign());
    std::vector<int16_t> in(frames * channels);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = ReadPcmSample(data, i, eight);
    const size_t room = frames * static_cast<size_t>(Format.SampleRate) / static_cast<size_t>(FOpenFormat.SampleRate) + 256;
    std::vector<int16_t> out(room * channels);
    FConverted.clear();
    auto append = [&](size_t count) {
        for (size_t i = 0; i < count * channels; ++i) {
            uint8_t bytes[2];
            FConverted.insert(FConverted.end(), bytes, bytes + WritePcmSample(out[i], eight, bytes));
        }
    };
    if (frames) {
        append(FResampler->Process(in.data(), frames, out.data(), room));
    }
    if (flush) {
        while (const size_t made = FResampler->Drain(out.data(), room))
            append(made);
    }
    if (FConverted.empty())
        return;
    if (!FHost.WriteRecordedAudio(FConverted.data(), FConverted.size())) {
        Abort(TRecordAbort::WriteError);
        return;
    }
    CurrentPos += static_cast<int64_t>(FConverted.size());
}

void RecordingEngine::WMWaveInData(const TWaveBufferPtr &buffer)
{
    if (!Recording)
        return;
    const auto it = std::find(FInHeaders.begin(), FInHeaders.end(), buffer);
    if (it == FInHeaders.end())
        return;
    FInHeaders.erase(it);
    if (WaveInStopped || FAborted)
        return;
    if (RecordPaused) {
        AddWaveInBuffer();
        return;
    }
    // Only the bytes the device delivered count, never the buffer's size.
    const uint8_t *data = buffer->Data.data();
    const size_t length = std::min<size_t>(buffer->BytesRecorded, buffer->Data.size());
    const int cap = Format.BytesPerSecond() / (2 * WAVE_IN_BUFFER_LENGTH);
    if (!VoiceOperated)
        VorSilenceCount = 0;
    else if (BufferHasSound(data, length, FOpenFormat, MicSense))
        VorSilenceCount = 0;
    else
        VorSilenceCount = std::min(VorSilenceCount + 1, cap);

    if (VoiceOperated && VorSilenceCount == cap) {
        FHost.ShowRecordingState("pssst");
        DroppedSilence += static_cast<int64_t>(length);
    } else {
        FHost.ShowRecordingState(Ogg ? (Insert ? "insert (ogg)" : "rec (ogg)") : (Insert ? "insert (pcm)" : "rec (pcm)"));
        // An insert recording will need the room of its audio a second time when it is spliced
        // into the cassette: what it stored so far and this buffer are held back as well.
        const int64_t held = ExtraSpaceNeeded + (Insert ? CurrentPos + static_cast<int64_t>(length) : 0);
        // The disk is looked at again after a second of stored audio, or when the estimate
        // from the last look falls short.
        constexpr auto minBytes = static_cast<int64_t>(FREE_SPACE_MIN_MB * 1024 * 1024);
        if (!FFreeSpace.Enough(CurrentPos, held, minBytes, Format.BytesPerSecond())) {
            Abort(TRecordAbort::LowDiskSpace);
            return;
        }
        if (FHost.DocumentSize() + InsertBaseSize > static_cast<int64_t>(FileSizeLimitMB) * (1 << 20)) {
            Abort(TRecordAbort::SizeLimit);
            return;
        }
        Store(data, length, false);
        if (FAborted)
            return;
        FHost.ShowRecordingCounter(CurrentPos / Format.BytesPerSecond());
    }
    FHost.ShowRecordingLevel(data, length, Format.Bits);
    AddWaveInBuffer();
}
