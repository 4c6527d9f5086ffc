#pragma once
// Measures on recorded sound: where a played signal without pauses of its own began and ended,
// and the silences inside it; where a known sound lies in a longer recording. And the signal the
// sound-server tests play.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A tone at a third of full scale that sweeps from 200 Hz to 2 kHz, mono: it has no pauses of its
// own, so every quiet stretch in a recording of it is a break, and no stretch of it repeats, so
// where a recorded piece lies in it is plain.
std::vector<int16_t> Sweep(int rate, double seconds);
// The pitch of Sweep(rate, seconds) at a second of it, in Hz.
double SweepPitch(double seconds, double at);
// Writes mono 16-bit samples as a WAV file; false when it cannot be written.
bool WriteMonoWav(const std::string &file, int rate, const std::vector<int16_t> &samples);

struct TPlayedSignal {
    bool Heard = false;
    size_t First = 0, Last = 0;   // first and last sample louder than the threshold
    size_t LongestGap = 0;        // longest run of quiet samples between them
    int Gaps = 0;                 // quiet runs of at least the given length between them
    size_t QuietSamples = 0;      // samples inside those runs
};
// A sample counts as quiet when its magnitude is at most threshold.
TPlayedSignal MeasurePlayed(const std::vector<int16_t> &samples, int threshold, size_t minGap);

// The mean square of each window of `window` samples.
std::vector<double> EnergyEnvelope(const std::vector<int16_t> &samples, size_t window);

struct TEnvelopeMatch {
    double Correlation = 0; // normalised correlation of the envelopes at the best offset
    size_t Offset = 0;      // windows from the start of the haystack
};
// Slides the needle's envelope over the haystack's and returns the best-matching offset.
TEnvelopeMatch FindEnvelope(const std::vector<double> &haystack, const std::vector<double> &needle);

// Where a recording of a sweep (Sweep(sourceRate, sweepSeconds)) played in pieces goes on from one
// piece to the next: piece i plays playRates[i] source frames a second, so its pitch is the sweep's
// times playRates[i] / sourceRate. For each change from one piece to the next, the recording's
// second where it is heard, and the sweep's seconds heard twice there (below 0: skipped). Fewer
// changes than pieces less one where the recording does not show them all.
struct TSweepSplice {
    double At = 0;      // seconds into the recording
    double Overlap = 0; // seconds of the sweep heard twice (below 0: skipped)
};
std::vector<TSweepSplice> SweepSplices(const std::vector<int16_t> &recorded, int recordRate, int sourceRate,
                                       double sweepSeconds, const std::vector<int> &playRates);
