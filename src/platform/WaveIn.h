#pragma once
// Wave input: a recording device that fills buffers queued by the program, one at a time and
// in queue order. A filled buffer (or the partly filled one that Stop or Reset returns) is
// handed back through the data handler, always posted to the thread that created the device and
// never delivered inside a call of this interface.
#include "platform/AudioFormat.h"

#include <QObject>
#include <functional>
#include <memory>

class WaveIn {
public:
    using DataHandler = std::function<void(const TWaveBufferPtr &)>;

    WaveIn();
    virtual ~WaveIn();
    WaveIn(const WaveIn &) = delete;
    WaveIn &operator=(const WaveIn &) = delete;

    // Opens the device for the format; WaveResult::Ok or a failure code.
    virtual int Open(const TWaveFormat &format) = 0;
    // The classic formats (WaveCaps bits) the device takes.
    virtual uint32_t SupportedFormats() = 0;
    // The rate the device runs at by itself (a USB microphone's 48 kHz, say), 0 when unknown: the
    // rate to try first when it refuses the document's.
    virtual int NativeRate() { return 0; }
    // Queues a buffer to be filled (its whole Data size).
    virtual int AddBuffer(const TWaveBufferPtr &buffer) = 0;
    // Starts or resumes capture.
    virtual int Start() = 0;
    // Stops capture; what was captured still fills the queued buffers, and the buffer holding
    // the last of it comes back with what it holds; empty buffers stay queued.
    virtual int Stop() = 0;
    // Stops capture and returns every queued buffer.
    virtual int Reset() = 0;
    // Closes the device; queued buffers are dropped without a completion.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Frames the device had to throw away because no buffer was queued in time.
    virtual int64_t OverrunFrames() const = 0;
    // Times since the open that the sound system reported input lost before it reached the
    // program (the capture callback came too late).
    virtual int64_t InputOverflows() const { return 0; }
    // Frames captured but not yet in a returned buffer; after Stop they still arrive as buffers
    // are queued, the last one partly filled.
    virtual int64_t PendingFrames() const = 0;
    // Delivers now, on the calling thread, the completions this device has already posted (the
    // owner calls it after Stop when it wants the last partial buffer before filing).
    void DeliverPosted();

    void SetDataHandler(DataHandler handler) { FHandler = std::move(handler); }
    const TWaveFormat &Format() const { return FFormat; }

protected:
    // Posts a completion to the owner's thread.
    void PostDone(const TWaveBufferPtr &buffer);
    // The checks of AddBuffer every device makes: open, and room for at least one frame. On
    // WaveResult::Ok the buffer is emptied, ready to be queued.
    int AcceptBuffer(bool open, const TWaveBufferPtr &buffer) const;

    TWaveFormat FFormat;

private:
    DataHandler FHandler;
    std::unique_ptr<QObject> FContext;
};
