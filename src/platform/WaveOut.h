#pragma once
// Wave output: a playback device that plays queued blocks in order. Each played block (and every
// block that Reset or Close returns) is handed back through the done handler, posted to the
// thread that created the device and never delivered inside a call of this interface.
#include "platform/AudioFormat.h"

#include <QObject>
#include <functional>
#include <memory>

class WaveOut {
public:
    using DoneHandler = std::function<void(const TWaveBufferPtr &)>;

    WaveOut();
    virtual ~WaveOut();
    WaveOut(const WaveOut &) = delete;
    WaveOut &operator=(const WaveOut &) = delete;

    virtual int Open(const TWaveFormat &format) = 0;
    // Opens the device again for format, at the position 0, as Close and then Open would (queued
    // blocks come back as Reset returns them). A device that can keep its stream running does
    // so and only changes the rate it converts from: a speed step or a jump then goes on
    // without the pause of a new stream.
    virtual int Reopen(const TWaveFormat &format)
    {
        Close();
        return Open(format);
    }
    // Queues a block (its whole Data) for playing.
    virtual int Write(const TWaveBufferPtr &block) = 0;
    virtual int Pause() = 0;
    virtual int Restart() = 0;
    // Stops playing; every queued block comes back as its own completion; the position goes to 0.
    // A device whose stream keeps running still plays what was already on its way to the
    // loudspeaker, and the blocks written after the Reset are heard after that.
    virtual int Reset() = 0;
    // After a Reset: the position, counted as PositionBytes counted it before the Reset, where
    // the audio queued before it ends for the listener (what was played, and what the device
    // still plays of it). Blocks written after the Reset go on from there.
    virtual int64_t ResetPositionBytes() const = 0;
    // Closes the device, returning queued blocks as Reset does.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Bytes of the opened format played since the device was opened or reset; whole frames,
    // never decreasing while the device stays open, frozen while paused.
    virtual int64_t PositionBytes() = 0;
    // Bytes handed on towards the loudspeaker: those played and those on their way (the output
    // latency), which a pause no longer holds back. At least PositionBytes.
    virtual int64_t RenderedBytes() { return PositionBytes(); }

    // Delivers now the completions this device has already posted.
    void DeliverPosted();

    void SetDoneHandler(DoneHandler handler) { FHandler = std::move(handler); }
    const TWaveFormat &Format() const { return FFormat; }

protected:
    void PostDone(const TWaveBufferPtr &block);

    TWaveFormat FFormat;

private:
    DoneHandler FHandler;
    std::unique_ptr<QObject> FContext;
};
