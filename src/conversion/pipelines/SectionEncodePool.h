#pragma once
// Encodes sections of a PCM cassette into Ogg Vorbis section files on a small pool of worker
// threads. Each section is an independent stream with a component of its own, read through a
// file handle of its own. Progress and the end of each section reach the caller on the calling
// thread, the ends in the order of the sections; after the first failure no further section is
// started, and Run returns only when every started section has ended.
#include "base/StringList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SectionEncodeSettings {
    std::string Cassette;        // the PCM source
    float Compression = 0.3f;    // 0..1
    int32_t Bits = 16;
    int32_t Channels = 2;
    int32_t SampleRate = 44100;  // of the cassette
    int32_t EncodeToSampleRate = 44100;
    int32_t Serial = 0;
    TStringList Comments;
};

struct SectionEncodeJob {
    int32_t Number = 0;
    int64_t Start = 0;           // byte range of the section in the cassette
    int64_t End = 0;
    std::string Target;          // the section file, written new
};

struct SectionEncodeResult {
    bool Ok = false;
    std::string Error;           // the component's first message, else what went wrong
};

class SectionEncodePool {
public:
    using Progress = std::function<void(int64_t bytes)>;
    // Called for job i, failed or not, once jobs 0..i-1 have been reported and accepted; false
    // stops the run (a failed job stops it anyway).
    using Done = std::function<bool(size_t index, const SectionEncodeResult &result)>;

    // The number of workers for count jobs: no more than the processors this process may use (at
    // least one, at most eight).
    static int WorkersFor(size_t count);
    // Runs the jobs; true when every one was encoded and read back and done() accepted it.
    static bool Run(const SectionEncodeSettings &settings, const std::vector<SectionEncodeJob> &jobs, int workers,
                    const Progress &progress, const Done &done);
    // One job on the calling thread; report(bytes) after each piece read.
    static SectionEncodeResult Encode(const SectionEncodeSettings &settings, const SectionEncodeJob &job,
                                      const std::function<void(int64_t)> &report);
};

// Frames of an Ogg Vorbis file at its own rate, with its channels; false when it is not one, or
// when it cannot be opened or read: readError (when given) then gets the system's errno.
bool OggStreamFrames(const std::string &file, int64_t &frames, int32_t &rate, int32_t &channels,
                     int *readError = nullptr);
