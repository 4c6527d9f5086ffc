/*
 * Encodes sections of a PCM cassette into separate Ogg Vorbis files on several threads and checks
 * the length of each result by opening it again. In Run, the workers claim jobs in order under one
 * mutex, and each calls Encode with its own component and file stream. They pass byte counts and
 * results back through shared variables. The calling thread alone invokes the progress and done
 * handlers, taking results in job order. After a failure no new section starts, but those already
 * running are finished before Run returns.
 */
#include "conversion/pipelines/SectionEncodePool.h"

#include "base/Classes.h"
#include "conversion/MvOggVorbis.h"
#include "platform/UsableProcessors.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// A full piece holds whole frames for 1-, 2- and 4-byte frames, as 4096 is a multiple of each.
constexpr int64_t PieceSize = 4096;
// Progress is handed to the calling thread in steps of this many bytes (and at a section's end).
constexpr int64_t ProgressStep = 256 * 1024;

std::string SectionText(const char *what, int32_t n) { return "Section " + std::to_string(n) + " " + what; }

} // namespace

// The three results are set only once the stream has been opened. readError is written only for a
// stream error, so the caller sets it to 0 first to tell an unreadable file from one that is no
// Ogg Vorbis.
bool OggStreamFrames(const std::string &file, int64_t &frames, int32_t &rate, int32_t &channels, int *readError)
{
    TMvOggVorbis probe;
    probe.ConvertPCMOnDecode = false;
    try {
        if (!probe.PrepareDecode(file))
            return false;
    } catch (const EStreamError &e) {
        // A stream error without a code becomes EIO, because 0 would look like no read error at
        // all.
        if (readError)
            *readError = e.ErrorCode != 0 ? e.ErrorCode : EIO;
        return false;
    } catch (const std::exception &) {
        return false;
    }
    frames = probe.TotalInPCMSamples();
    rate = probe.SampleRate;
    channels = probe.Channels;
    probe.FinishDecode();
    return channels > 0 && rate > 0;
}

// With 16 processors, 3 sections get 3 workers and 20 sections get 8. No sections still give 1.
int SectionEncodePool::WorkersFor(size_t count)
{
    // The processors this process may run on, not all of the machine's: under taskset or in a
    // container with a processor quota, more workers than those would only take turns.
    const auto cores = static_cast<size_t>(Processors::Usable());
    return static_cast<int>(std::clamp<size_t>(std::min(cores, count), 1, 8));
}

// Runs on a worker thread and shares no component with other jobs. report receives the size of
// each piece just encoded, not a running total.
SectionEncodeResult SectionEncodePool::Encode(const SectionEncodeSettings &settings, const SectionEncodeJob &job,
                                              const std::function<void(int64_t)> &report)
{
    SectionEncodeResult result;
    std::string componentError;
    TMvOggVorbis ogg;
    ogg.OnErrorMsg = [&](void *, const std::string &message) {
        if (componentError.empty())
            componentError = message;
    };
    ogg.Compression = settings.Compression;
    ogg.SetBits(settings.Bits);
    ogg.SetChannels(settings.Channels);
    ogg.Channels = settings.Channels;
    ogg.SampleRate = settings.SampleRate;
    ogg.EncodeToSampleRate = settings.EncodeToSampleRate;
    ogg.Serial = settings.Serial;
    ogg.ConvertPCMOnEncode = true;
    ogg.SetComments(settings.Comments);
    ogg.SetEncOffset(0);
    // The component's own first message takes precedence over the general text, as it is closer to
    // the cause.
    const auto fail = [&](std::string text) {
        result.Error = componentError.empty() ? std::move(text) : componentError;
        return result;
    };
    try {
        TFileStream in(settings.Cassette, fmOpenRead | fmShareDenyNone);
        if (!ogg.PrepareEncode(job.Target))
            return fail(SectionText("could not be encoded.", job.Number));
        std::vector<uint8_t> piece(PieceSize);
        in.Seek(job.Start, soBeginning);
        int64_t position = job.Start;
        while (position < job.End && !ogg.EncodeFailed()) {
            // Cleared so that a code left by an earlier call is not taken for the cause of this
            // read's failure.
            errno = 0;
            const int64_t got = in.Read(piece.data(), std::min(PieceSize, job.End - position));
            if (got < 0)
                throw EReadError(SReadError, errno != 0 ? errno : EIO, settings.Cassette);
            // The cassette ended before job.End. The loop just stops here; the length check below
            // rejects the section if too much is missing.
            if (got == 0)
                break;
            ogg.Encode(piece.data(), static_cast<int32_t>(got));
            position += got;
            report(got);
        }
        // The encode has to be finished before the target is opened again for the check below.
        ogg.FinishEncode();
    } catch (const std::exception &e) {
        // An exception can leave the encode open. Finishing it comes before fail, so a message the
        // component gives while closing is still used.
        if (ogg.Encoding())
            ogg.FinishEncode();
        return fail(e.what());
    }
    if (ogg.EncodeFailed())
        return fail(SectionText("could not be written.", job.Number));
    // The section must read back as Ogg Vorbis of the length given to it.
    const int64_t frameBytes = std::max(1, settings.Channels * settings.Bits / 8);
    // Multiplying before dividing keeps the precision: 1,000,000 bytes of 16-bit mono are 500,000
    // frames, which from 44100 to 22050 give 250,000.
    const int64_t expected = (job.End - job.Start) / frameBytes * settings.EncodeToSampleRate
                             / std::max(1, settings.SampleRate);
    int64_t frames = 0;
    int32_t rate = 0, channels = 0;
    int unread = 0;
    // The length may differ by a hundredth of a second, or 64 frames if that is more: at 22050 the
    // margin is 220 frames.
    if (!OggStreamFrames(job.Target, frames, rate, channels, &unread) || std::llabs(frames - expected) > std::max<int64_t>(64, rate / 100))
        return fail(SectionText("could not be read back after encoding.", job.Number)
                    + (unread != 0 ? "\r\n" + WorkingFiles::ReadFailureText(job.Target, unread, SReadError) : ""));
    result.Ok = true;
    return result;
}

// Blocks until all workers have ended. True means that each job succeeded and done accepted it; an
// empty list gives true without any call to done.
bool SectionEncodePool::Run(const SectionEncodeSettings &settings, const std::vector<SectionEncodeJob> &jobs,
                            int workers, const Progress &progress, const Done &done)
{
    // Guards all the variables below that the workers share. ended needs it even for different
    // indexes, since vector<bool> packs its flags into common words.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SectionEncodeResult> results(jobs.size());
    std::vector<bool> ended(jobs.size(), false);
    int64_t unreported = 0;
    size_t next = 0;
    size_t running = 0;
    bool stop = false;

    const auto work = [&] {
        for (;;) {
            size_t index;
            {
                std::lock_guard lock(mutex);
                if (stop || next >= jobs.size())
                    return;
                index = next++;
                ++running;
            }
            // Counted without the lock, so a worker takes the mutex about once in 64 full pieces
            // rather than for each one.
            int64_t pending = 0;
            SectionEncodeResult result;
            try {
                result = Encode(settings, jobs[index], [&](int64_t bytes) {
                    pending += bytes;
                    if (pending >= ProgressStep) {
                        std::lock_guard lock(mutex);
                        unreported += pending;
                        pending = 0;
                        changed.notify_one();
                    }
                });
            } catch (...) {
                // Nothing may leave a worker thread.
                result.Ok = false;
                result.Error = SectionText("could not be encoded.", jobs[index].Number);
            }
            std::lock_guard lock(mutex);
            // The remainder below one ProgressStep is added here, also for a failed section. The
            // result is stored before ended is set, so a set flag means the result is complete.
            unreported += pending;
            results[index] = std::move(result);
            ended[index] = true;
            --running;
            if (!results[index].Ok)
                stop = true;
            changed.notify_one();
        }
    };

    bool ok = true;
    size_t reported = 0;
    {
        // Declared before the lock, so it is destroyed after it: the mutex is released first, and
        // only then are the threads joined. The other way round, workers waiting for the mutex
        // could never end.
        std::vector<std::jthread> pool;
        for (int i = 0; i < std::max(1, workers); ++i)
            pool.emplace_back(work);
        // Jobs start in order, so every job before a failed one has been started and ends: the
        // reports reach the first failure before the run is over.
        std::unique_lock lock(mutex);
        for (;;) {
            // Wakes for bytes to report, for the next section in order, or when no worker has
            // anything left. If section 2 ends before section 1, its result waits for section 1.
            changed.wait(lock, [&] {
                return unreported > 0 || (ok && reported < jobs.size() && ended[reported])
                       || ((stop || next >= jobs.size()) && running == 0);
            });
            const int64_t bytes = std::exchange(unreported, 0);
            std::vector<size_t> finished;
            // Takes at most one section a pass, so a refusal by done sets stop before the next
            // result is handed over.
            while (ok && reported < jobs.size() && ended[reported] && finished.empty())
                finished.push_back(reported++);
            // Needs a pass with nothing left to hand over, so the last bytes and results reach the
            // handlers before the loop ends.
            const bool over = (stop || next >= jobs.size()) && running == 0 && bytes == 0 && finished.empty();
            lock.unlock();
            // The caller's handlers run without the lock, so the workers go on meanwhile. Should
            // one of them throw, no further section starts before the exception leaves.
            try {
                if (bytes > 0)
                    progress(bytes);
                // Reading results without the lock works because the vector is not resized and a
                // worker does not touch its entry after setting ended. done also receives a failed
                // section, with its error text, as the last one reported.
                for (size_t index : finished)
                    if (!done(index, results[index]) || !results[index].Ok)
                        ok = false;
            } catch (...) {
                lock.lock();
                stop = true;
                throw;
            }
            lock.lock();
            // Sections still running go on to their end and their bytes are still reported, but
            // done is not called again.
            if (!ok)
                stop = true;
            if (over)
                break;
        }
    }
    return ok && reported == jobs.size();
}
