/*
 * Playback runs as a loop driven by the device: starting opens it and queues up to two blocks, and
 * each returned block that is still in the queue makes the done handler read and queue the next,
 * until the feed state says nothing is left and the queue is empty. The position is a base plus
 * what the device has played since it was opened. Jumps and speed steps do not reopen the device
 * themselves; they raise the feed state, mark the position as changed and reset the device, and
 * the handler does the rest. Stopping works the same way through its own flag.
 */
#include "recorder/PlaybackEngine.h"

#include "recorder/OggPlaySource.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "platform/AudioDevices.h"
#include "recorder/DocumentAudio.h"
#include "recorder/TransportButtons.h"

#include <algorithm>

TPlaybackError PlaybackErrorFor(int result)
{
    switch (result) {
    case WaveResult::Allocated:
        return {"Quorvel - Error #01", "Quorvel can not start playback because access to the sound card output is blocked by another program.\r\nYou have to close that program first and then try again."};
    case WaveResult::BadDeviceId:
        return {"Quorvel - Error #02", "Windows reported an error associated with the sound card so Quorvel can not start playback.\r\nCheck your sound card and look for possible conflicts in Device Manager.\r\nRestart your computer if necessary."};
    case WaveResult::NoDriver:
        return {"Quorvel - Error #03", "Quorvel can not start playback because sound card driver is not present.\r\nCheck your system configuration, install the missing driver and make sure there are no conflicts with other hardware devices."};
    case WaveResult::NoMem:
        return {"Quorvel - Error #04", "There is not enough memory for Quorvel to start playback.\r\nClose some programs and try again.\r\nRestart your computer if necessary."};
    case WaveResult::BadFormat:
        return {"Quorvel - Error #05", "Quorvel can not start playback because your sound card does not support audio format used for recording. Upgrading sound card driver if newer version is available might help. Contact sound card vendor if necessary."};
    case WaveResult::Sync:
        return {"Quorvel - Error #06", "The device is synchronous but WAVE_ALLOWSYNC flag was not used."};
    default:
        return {};
    }
}

// Buttons is declared before FOwnButtons and so is bound before that member is constructed; this
// works because just a reference is taken here.
PlaybackEngine::PlaybackEngine(IPlaybackHost &host, std::unique_ptr<WaveOut> device, TTransportButtons *buttons)
    : Buttons(buttons ? *buttons : FOwnButtons), FHost(host), FDevice(device ? std::move(device) : Audio::CreateWaveOut())
{
    FDevice->SetDoneHandler([this](const TWaveBufferPtr &b) { WMWaveOutDone(b); });
}

PlaybackEngine::~PlaybackEngine()
{
    // The handler goes first, so that blocks handed back by the close cannot call into an engine
    // that is being destroyed.
    FDevice->SetDoneHandler(nullptr);
    FDevice->Close();
}

// Frames are counted from the section start, not from the start of the file: with a start of 100
// and 4-byte frames, 111 becomes 108. The upper bound is held at or above the start because
// std::clamp needs ordered bounds.
int64_t PlaybackEngine::Align(int64_t position) const
{
    const int64_t frame = RawPositions ? 1 : std::max(Format.BlockAlign(), 1);
    position = std::clamp(position, MessageStart, std::max(MessageStart, MessageEnd));
    return MessageStart + (position - MessageStart) / frame * frame;
}

void PlaybackEngine::SetCurrentPos(int64_t position)
{
    FCurrentPosBase = Align(position);
    FCurrentPosDelta = 0;
}

int64_t PlaybackEngine::MessageDuration() const
{
    return DocumentMath::PcmSeconds(MessageEnd - MessageStart, OneSecondBytes());
}

int64_t PlaybackEngine::MessagePosition() const
{
    return DocumentMath::PcmSeconds(CurrentPos() - MessageStart, OneSecondBytes());
}

bool PlaybackEngine::OpenWaveOut(bool again)
{
    TWaveFormat f = Format;
    f.SampleRate = Rate();
    const int result = again && FDevice->IsOpen() ? FDevice->Reopen(f) : FDevice->Open(f);
    if (result != WaveResult::Ok) {
        FHost.ShowPlaybackError(result);
        return false;
    }
    // Positions reported by the device are taken as counted from this opening, so the counters
    // tied to it restart at zero. The delta must be folded into the base before it is cleared, or
    // the place would be lost. A failed opening returns earlier and leaves the position alone.
    FReadPos = CurrentPos();
    FCurrentPosBase = CurrentPos();
    FCurrentPosDelta = 0;
    FQueuedBytes = 0;
    FLastWaveOutPos = 0;
    return true;
}

void PlaybackEngine::CloseWaveOut()
{
    FDevice->Close();
    // With the queue empty, a block that comes back after the close is ignored by the handler.
    FOutHeaders.clear();
}

TWaveBufferPtr PlaybackEngine::NextBlock(bool &last)
{
    // Preset so that the early returns without a block also report the end.
    last = true;
    // A compressed section ends where its stream ends: the decoder reads pages ahead, so its raw
    // position reaches the file's end while decoded audio is still to come.
    if (Source)
        return Source->NextBlock(FReadPos, last);
    const int64_t left = MessageEnd - FReadPos;
    if (left <= 0)
        return nullptr;
    if (!Stream)
        return nullptr;
    const int64_t size = std::min<int64_t>(left, PLAY_BLOCK_SIZE);
    auto block = std::make_shared<TWaveBuffer>(static_cast<size_t>(size));
    int64_t got = 0;
    try {
        Stream->SetPosition(FReadPos);
        got = Stream->Read(block->Data.data(), size);
    } catch (const Exception &) {
        // A read error counts as the end of the audio, so no exception leaves the done handler;
        // playback drains the blocks it has and ends.
        got = 0;
    }
    if (got <= 0)
        return nullptr;
    block->Data.resize(static_cast<size_t>(got));
    FReadPos += got;
    // A short read is also the last block, even when the section claims to go on.
    last = FReadPos >= MessageEnd || got < size;
    return block;
}

bool PlaybackEngine::AddWaveOutBlock(const TWaveBufferPtr &block)
{
    // The block remembers the device position at which it begins, which the level display needs.
    // The total grows after the device has accepted the block, so a refused one leaves no gap in
    // the count.
    block->User = FQueuedBytes;
    if (FDevice->Write(block) != WaveResult::Ok)
        return false;
    FQueuedBytes += static_cast<int64_t>(block->Data.size());
    FOutHeaders.push_back(block);
    return true;
}

bool PlaybackEngine::StartPlayback()
{
    // Resuming from a pause keeps the open device and its queue; nothing is read again.
    if (PlayPaused) {
        PlayPaused = false;
        FDevice->Restart();
        TimerEnabled = true;
        return true;
    }
    TimerEnabled = false;
    if (CurrentPos() >= MessageEnd) {
        if (!LoopMessage)
            return false;
        SetCurrentPos(MessageStart);
    }
    SetCurrentPos(CurrentPos());
    if (!OpenWaveOut())
        return false;
    bool last = false;
    auto block = NextBlock(last);
    if (!block || !AddWaveOutBlock(block)) {
        CloseWaveOut();
        return false;
    }
    // Feed state 1 means that nothing more is to be queued and playback ends when the queue is
    // empty; above 1, a returned block asks for another. 0 is idle.
    PlayFeedState = last ? 1 : 2;
    TimerEnabled = true;
    Playing = true;
    Buttons.PlaybackStarted();
    // A second block in the queue gives the device something to play while the first is being
    // replaced.
    if (PlayFeedState > 1) {
        block = NextBlock(last);
        if (!block || !AddWaveOutBlock(block) || last)
            PlayFeedState = 1;
    }
    return true;
}

// Turns the device's progress into a fixed position. Stop needs this before the reset, while the
// device can still tell how far it got.
void PlaybackEngine::FoldDevicePosition()
{
    Timer2Timer();
    FCurrentPosBase = Align(CurrentPos());
    FCurrentPosDelta = 0;
}

void PlaybackEngine::ResetWaveOut()
{
    FDevice->Reset();
}

void PlaybackEngine::WMWaveOutDone(const TWaveBufferPtr &block)
{
    if (FOutHeaders.empty())
        return;
    // After a reopening the queue no longer holds the blocks from before it. When the reset
    // returns two blocks, the first one reopens the device and the second is dropped here, so
    // feeding is not doubled.
    const auto it = std::find(FOutHeaders.begin(), FOutHeaders.end(), block);
    if (it == FOutHeaders.end())
        return;
    FOutHeaders.erase(it);

    // Looping is handled as a jump to the section start once the last block is back: raising the
    // state and marking the position leads into the reopening below.
    if (PlayFeedState == 1 && FOutHeaders.empty() && LoopMessage && !StopPlayback) {
        PlayFeedState = 2;
        SetCurrentPos(MessageStart);
        isChangedCassPos = true;
    }
    if (PlayFeedState > 1 && !StopPlayback) {
        // Assume the end until another block has been read; if none comes, the remaining queue
        // plays out.
        PlayFeedState = 1;
        if (Playing) {
            bool reopened = false;
            bool opened = true;
            if (isChangedCassPos) {
                isChangedCassPos = false;
                SetCurrentPos(CurrentPos());
                // The device opens again at the new place and rate; one that can keeps its
                // stream running, so that the sound goes on without a pause.
                FOutHeaders.clear();
                opened = OpenWaveOut(true);
                reopened = opened;
            }
            bool last = true;
            const int64_t nextStart = FReadPos;
            auto next = opened ? NextBlock(last) : nullptr;
            if (next) {
                PlayFeedState = last ? 1 : 2;
                if (AddWaveOutBlock(next)) {
                    // Jumps and speed steps switched the timer off until the new place plays.
                    TimerEnabled = true;
                    Buttons.PlaybackBlockQueued();
                    // The reopened device starts with an empty queue, so it gets a second block
                    // just as at the start of playback.
                    if (reopened && PlayFeedState > 1) {
                        next = NextBlock(last);
                        if (!next || !AddWaveOutBlock(next) || last)
                            PlayFeedState = 1;
                    }
                    return;
                }
                // A block the device refused: with others still queued the next return tries
                // again; with none queued nothing would ever come back, so playback ends.
                PlayFeedState = FOutHeaders.empty() ? 1 : 2;
                // Asked for again from where it started (a compressed section's positions are
                // raw bytes of its file, not the block's decoded size).
                FReadPos = nextStart;
            }
        }
    }
    if ((PlayFeedState <= 1 && FOutHeaders.empty()) || StopPlayback)
        EndPlayback();
}

void PlaybackEngine::EndPlayback()
{
    // Must be read before the flags are cleared below.
    const bool ranOut = !StopPlayback;
    if (!ranOut)
        FoldDevicePosition();
    PlayFeedState = 0;
    PlayRate = 0;
    TimerEnabled = false;
    Playing = PlayPaused = StopPlayback = false;
    CloseWaveOut();
    Buttons.PlaybackEnded();
    if (ranOut) {
        // The last timer tick lags behind the true end, so the position is set to it outright.
        FCurrentPosBase = MessageEnd;
        FCurrentPosDelta = 0;
    }
    // A waiting insert needs the place where playback ended, so it suppresses the rewind.
    if (AutoRewindOnStop && !InsertPending)
        SetCurrentPos(MessageStart);
    else
        SetCurrentPos(CurrentPos());
    FHost.ShowPlaybackCounter(MessageDuration(), MessagePosition());
    FHost.PlaybackEnded(ranOut);
}

void PlaybackEngine::Stop()
{
    if (!Playing)
        return;
    // A paused device is set running again before it is reset.
    if (PlayPaused)
        FDevice->Restart();
    FoldDevicePosition();
    PlayPaused = false;
    // Set before the reset, so that the handler ends playback on the first returned block instead
    // of feeding another.
    StopPlayback = true;
    ResetWaveOut();
}

void PlaybackEngine::PauseResume()
{
    if (!Playing)
        return;
    if (!PlayPaused) {
        Timer2Timer();
        TimerEnabled = false;
        PlayPaused = true;
        FDevice->Pause();
        LevelsAtRest();
    } else {
        PlayPaused = false;
        FDevice->Restart();
        TimerEnabled = true;
    }
}

void PlaybackEngine::Jump(int64_t position, bool normalSpeed)
{
    if (normalSpeed)
        PlayRate = 0;
    SetCurrentPos(position);
    if (!Playing)
        return;
    // Even if the last block was already queued (state 1), this makes it 2, so the returned block
    // leads to a refill rather than the end.
    ++PlayFeedState;
    TimerEnabled = false;
    // Until the device is reopened this also keeps the timer from adding the old device position
    // to the new base.
    isChangedCassPos = true;
    ResetWaveOut();
    // What was shown belongs to the old place; the new one shows once it plays.
    LevelsAtRest();
}

void PlaybackEngine::LevelsAtRest()
{
    FHost.ShowPlaybackLevel(nullptr, 0, Format.Bits);
}

bool PlaybackEngine::PlayFaster()
{
    if (!Playing)
        return false;
    // The step scales with the normal rate and allows four steps each way. At 44100 Hz b is 4, a
    // step is 4096 Hz and the ceiling is 60484 Hz; at 8000 Hz b is 1 and the ceiling 12096 Hz.
    const int b = std::max(1, Format.SampleRate / 10000);
    if (Rate() + 1024 * b > Format.SampleRate + 4096 * b)
        return false;
    StepRate(Rate() + 1024 * b);
    return true;
}

bool PlaybackEngine::PlaySlower()
{
    if (!Playing)
        return false;
    const int b = std::max(1, Format.SampleRate / 10000);
    if (Rate() - 1024 * b < Format.SampleRate - 4096 * b)
        return false;
    StepRate(Rate() - 1024 * b);
    return true;
}

void PlaybackEngine::NormalSpeed()
{
    if (Playing)
        StepRate(0);
}

void PlaybackEngine::StepRate(int rate)
{
    ++PlayFeedState;
    TimerEnabled = false;
    PlayRate = rate;
    isChangedCassPos = true;
    ResetWaveOut();
    // The device still plays what was on its way to the loudspeaker: the new rate goes on from
    // where that ends, so that nothing is heard twice or skipped.
    const int64_t played = FDevice->ResetPositionBytes();
    // The played count covers everything since the opening, so it replaces the delta instead of
    // adding to it: with base 1000, delta 500 and 600 played, the uncompressed position becomes
    // 1600 before alignment.
    FCurrentPosBase = Align(FCurrentPosBase + (Source ? Source->PositionOfPlayed(played) : played));
    FCurrentPosDelta = 0;
}

void PlaybackEngine::Timer2Timer()
{
    if (!Playing || FOutHeaders.empty() || isChangedCassPos)
        return;
    const int64_t played = FDevice->PositionBytes();
    // Limited so that the position does not pass the section end.
    FCurrentPosDelta = std::min(Source ? Source->PositionOfPlayed(played) : played, MessageEnd - FCurrentPosBase);
    FHost.ShowPlaybackCounter(MessageDuration(), MessagePosition());
    // The level display shows what was played since the last tick, from the oldest block.
    const TWaveBufferPtr &oldest = FOutHeaders.front();
    int64_t offset = played - oldest->User;
    int64_t count = played - FLastWaveOutPos;
    FLastWaveOutPos = played;
    if (offset < 0) {
        count += offset;
        offset = 0;
    }
    // Keeps the read inside the oldest block; once the device is past that block the count is zero
    // or negative and no level is drawn.
    count = std::min(count, static_cast<int64_t>(oldest->Data.size()) - offset);
    if (count > 0)
        FHost.ShowPlaybackLevel(oldest->Data.data() + offset, static_cast<size_t>(count), Format.Bits);
}
