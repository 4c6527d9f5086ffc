#include "SignalMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sndfile.h>

std::vector<int16_t> Sweep(int rate, double seconds)
{
    const auto frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples(frames);
    const double rise = (2000.0 - 200.0) / seconds;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        samples[i] = static_cast<int16_t>(std::lround(11000.0 * std::sin(2.0 * M_PI * (200.0 * t + rise * t * t / 2.0))));
    }
    return samples;
}

double SweepPitch(double seconds, double at)
{
    return 200.0 + (2000.0 - 200.0) / seconds * at;
}

bool WriteMonoWav(const std::string &file, int rate, const std::vector<int16_t> &samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f)
        return false;
    const auto frames = static_cast<sf_count_t>(samples.size());
    const bool ok = sf_write_short(f, samples.data(), frames) == frames;
    sf_close(f);
    return ok;
}

TPlayedSignal MeasurePlayed(const std::vector<int16_t> &samples, int threshold, size_t minGap)
{
    TPlayedSignal r;
    size_t quietRun = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(static_cast<int>(samples[i])) <= threshold) {
            ++quietRun;
            continue;
        }
        if (!r.Heard) {
            r.Heard = true;
            r.First = i;
        } else if (quietRun > 0) {
            r.LongestGap = std::max(r.LongestGap, quietRun);
            if (quietRun >= minGap) {
                ++r.Gaps;
                r.QuietSamples += quietRun;
            }
        }
        r.Last = i;
        quietRun = 0;
    }
    return r;
}

std::vector<double> EnergyEnvelope(const std::vector<int16_t> &samples, size_t window)
{
    std::vector<double> envelope;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i)
            sum += double(samples[i]) * samples[i];
        envelope.push_back(sum / double(window));
    }
    return envelope;
}

TEnvelopeMatch FindEnvelope(const std::vector<double> &haystack, const std::vector<double> &needle)
{
    TEnvelopeMatch best;
    const size_t n = needle.size();
    if (n == 0 || haystack.size() < n)
        return best;
    double needleMean = 0;
    for (double v : needle)
        needleMean += v;
    needleMean /= double(n);
    double needleVar = 0;
    for (double v : needle)
        needleVar += (v - needleMean) * (v - needleMean);
    for (size_t offset = 0; offset + n <= haystack.size(); ++offset) {
        double mean = 0;
        for (size_t i = 0; i < n; ++i)
            mean += haystack[offset + i];
        mean /= double(n);
        double cross = 0, var = 0;
        for (size_t i = 0; i < n; ++i) {
            const double h = haystack[offset + i] - mean;
            cross += h * (needle[i] - needleMean);
            var += h * h;
        }
        if (var <= 0 || needleVar <= 0)
            continue;
        const double c = cross / std::sqrt(var * needleVar);
        if (c > best.Correlation) {
            best.Correlation = c;
            best.Offset = offset;
        }
    }
    return best;
}

namespace {

// The pitch of a stretch of a recording: from its first to its last zero crossing (each placed
// between its two samples), half-cycles over time; 0 where it is too quiet or too short to tell.
struct TPitchWindow {
    double Centre = 0; // recording samples, halfway between the first and last crossing
    double Hertz = 0;
};

std::vector<TPitchWindow> PitchWindows(const std::vector<int16_t> &samples, size_t window, int rate)
{
    std::vector<TPitchWindow> windows;
    for (size_t start = 0; start + window <= samples.size(); start += window) {
        double first = 0, last = 0;
        int crossings = 0, peak = 0;
        for (size_t i = start + 1; i < start + window; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
            const double a = samples[i - 1], b = samples[i];
            if ((a < 0) == (b < 0))
                continue;
            const double at = double(i - 1) + a / (a - b);
            if (crossings++ == 0)
                first = at;
            last = at;
        }
        TPitchWindow w;
        if (peak >= 1000 && crossings >= 4) {
            w.Centre = (first + last) / 2.0;
            w.Hertz = (crossings - 1) / 2.0 / ((last - first) / rate);
        }
        windows.push_back(w);
    }
    return windows;
}

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

std::vector<TSweepSplice> SweepSplices(const std::vector<int16_t> &recorded, int recordRate, int sourceRate,
                                       double sweepSeconds, const std::vector<int> &playRates)
{
    // Windows of 20 ms. In a piece played at rate r, a window's pitch tells the sweep's frame it
    // came from, and that frame less the window's place times r / recordRate is the same for
    // every window of the piece: the piece's offset.
    const size_t window = static_cast<size_t>(recordRate / 50);
    const std::vector<TPitchWindow> windows = PitchWindows(recorded, window, recordRate);
    const double rise = (SweepPitch(sweepSeconds, 1.0) - SweepPitch(sweepSeconds, 0.0));
    auto offset = [&](size_t w, size_t piece) {
        const double scale = double(playRates[piece]) / sourceRate;
        const double frame = (windows[w].Hertz / scale - SweepPitch(sweepSeconds, 0.0)) / rise * sourceRate;
        return frame - windows[w].Centre * playRates[piece] / recordRate;
    };
    const double tolerance = 0.005 * sourceRate; // a window of the piece lies within 5 ms of its offset
    constexpr size_t kSettle = 5;                // windows in a row that start a piece
    struct Piece {
        double Offset;
        size_t First, Last; // windows
    };
    // A piece starts with kSettle windows in a row that agree with each other at its rate.
    auto settles = [&](size_t from, size_t piece) {
        std::vector<double> offsets;
        for (size_t i = from; i < from + kSettle && windows[i].Hertz > 0; ++i)
            offsets.push_back(offset(i, piece));
        return offsets.size() == kSettle &&
               *std::max_element(offsets.begin(), offsets.end()) - *std::min_element(offsets.begin(), offsets.end()) <
                   tolerance;
    };
    std::vector<Piece> pieces;
    size_t first = 0;
    for (size_t piece = 0; piece < playRates.size(); ++piece) {
        while (first + kSettle <= windows.size() && !settles(first, piece))
            ++first;
        if (first + kSettle > windows.size())
            break;
        std::vector<double> settled;
        for (size_t i = first; i < first + kSettle; ++i)
            settled.push_back(offset(i, piece));
        const double start = Median(settled);
        // It goes on while the windows agree; one stray window (a click) does not end it.
        auto agrees = [&](size_t i) {
            return i < windows.size() && windows[i].Hertz > 0 && std::abs(offset(i, piece) - start) < tolerance;
        };
        size_t last = first + kSettle - 1;
        for (size_t i = last + 1; i < windows.size(); ++i) {
            if (agrees(i))
                last = i;
            else if (!agrees(i + 1))
                break;
        }
        std::vector<double> offsets;
        for (size_t i = first; i <= last; ++i)
            if (agrees(i))
                offsets.push_back(offset(i, piece));
        pieces.push_back({Median(offsets), first, last});
        first = last + 1;
    }
    // Where one piece gives way to the next (between the last window of the one and the first of
    // the other), the sweep's frame each of them has reached.
    std::vector<TSweepSplice> splices;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        const double at = (double(pieces[i].Last + 1) + double(pieces[i + 1].First)) * double(window) / 2.0;
        const double before = pieces[i].Offset + at * playRates[i] / recordRate;
        const double after = pieces[i + 1].Offset + at * playRates[i + 1] / recordRate;
        splices.push_back({at / recordRate, (before - after) / sourceRate});
    }
    return splices;
}
