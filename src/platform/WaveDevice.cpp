// The parts every wave device shares: posting completions to the owner's thread, error texts and
// the capability bits.
#include "platform/AudioDevices.h"
#include "platform/AudioPending.h"

#include <QCoreApplication>
#include <QEvent>
#include <atomic>

namespace {
// One count for recording and playback devices together.
std::atomic<int> outstanding{0};

// Counts a posted completion until its event is delivered or dropped.
struct PendingToken {
    PendingToken() { ++outstanding; }
    ~PendingToken() { --outstanding; }
};

template <class Handler>
void postTo(QObject *context, const Handler &handler, const TWaveBufferPtr &buffer)
{
    // Copies of the lambda share one token, so the count drops once, when the last copy goes. That
    // also happens when the context is destroyed before delivery and Qt discards the event.
    auto token = std::make_shared<PendingToken>();
    const Handler h = handler;
    // Queued even when posted from the context's own thread, so the handler never runs inside
    // PostDone.
    QMetaObject::invokeMethod(
        context,
        [h, buffer, token]() {
            if (h)
                h(buffer);
        },
        Qt::QueuedConnection);
}
} // namespace

int Audio::PendingCompletions() { return outstanding.load(); }

// The round limit ends the loop when handlers keep posting new completions, or when the
// outstanding ones belong to another thread, whose events this call cannot send.
void Audio::DeliverPending(int rounds)
{
    // All posted events are sent, as the event loop would: sending only one type leaves the
    // queue's bookkeeping growing until an unfiltered pass compacts it.
    for (int i = 0; i < rounds && outstanding.load() > 0; ++i)
        QCoreApplication::sendPostedEvents();
}

int WaveIn::AcceptBuffer(bool open, const TWaveBufferPtr &buffer) const
{
    if (!open)
        return WaveResult::InvalidHandle;
    // The buffer must have room for one whole block: with a block of 4 bytes, 3 are refused and 4
    // accepted.
    if (!buffer || buffer->Data.size() < static_cast<size_t>(FFormat.BlockAlign()))
        return WaveResult::Error;
    // Clears the marks of an earlier use; a refused buffer keeps its own.
    buffer->BytesRecorded = 0;
    buffer->Done = false;
    return WaveResult::Ok;
}

std::string WaveErrorText(int result)
{
    switch (result) {
    case WaveResult::Ok: return "The command completed successfully.";
    case WaveResult::BadDeviceId: return "The sound device cannot be addressed.";
    case WaveResult::NotEnabled: return "The sound device is not enabled.";
    case WaveResult::Allocated: return "The sound device is already in use by another program.";
    case WaveResult::InvalidHandle: return "The sound device is not open.";
    case WaveResult::NoDriver: return "There is no sound device.";
    case WaveResult::NoMem: return "There is not enough memory for the sound device.";
    case WaveResult::BadFormat: return "The sound device does not support the requested audio format.";
    case WaveResult::StillPlaying: return "The buffer is still in use by the sound device.";
    case WaveResult::Unprepared: return "The buffer was not prepared.";
    case WaveResult::Sync: return "The device is synchronous.";
    default: return "The sound device reported an unspecified error.";
    }
}

// Rates outside these three add no bits and repeats change nothing: 11025, 44100 and 48000 give
// 0x00F | 0xF00 = 0xF0F.
uint32_t WaveCaps::ForRates(const std::vector<int> &rates)
{
    uint32_t bits = 0;
    for (int rate : rates) {
        if (rate == 11025)
            bits |= 0x00F;
        else if (rate == 22050)
            bits |= 0x0F0;
        else if (rate == 44100)
            bits |= 0xF00;
    }
    return bits;
}

WaveIn::WaveIn() : FContext(std::make_unique<QObject>()) {}
WaveIn::~WaveIn() = default;
// Done is set before posting, so the handler finds it true. The buffer must not be null. The
// handler is copied here, so a later change of FHandler does not affect this completion.
void WaveIn::PostDone(const TWaveBufferPtr &buffer)
{
    buffer->Done = true;
    postTo(FContext.get(), FHandler, buffer);
}
// Sends only the queued calls of this device's context, unlike Audio::DeliverPending, and must run
// on that context's thread.
void WaveIn::DeliverPosted() { QCoreApplication::sendPostedEvents(FContext.get(), QEvent::MetaCall); }

WaveOut::WaveOut() : FContext(std::make_unique<QObject>()) {}
WaveOut::~WaveOut() = default;
void WaveOut::PostDone(const TWaveBufferPtr &block)
{
    block->Done = true;
    postTo(FContext.get(), FHandler, block);
}
void WaveOut::DeliverPosted() { QCoreApplication::sendPostedEvents(FContext.get(), QEvent::MetaCall); }
