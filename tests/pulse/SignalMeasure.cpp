#include "SignalMeasure.h"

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
