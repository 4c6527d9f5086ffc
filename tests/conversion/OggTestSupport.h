#pragma once
// Generated signals, an encoder run over the component, an independent decoder (vorbisfile), a page
// lister and the reference tools, shared by the Ogg Vorbis tests.
#include "conversion/MvOggVorbis.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace oggtest {

enum class Signal { Sine, Noise, Silence };

struct PcmFormat {
    int Rate = 44100;
    int Channels = 1;
    int Bits = 16;
    int FrameBytes() const { return Channels * Bits / 8; }
};

// Interleaved PCM of the format: a 440 Hz sine (the right channel at 660 Hz), white noise or
// silence, at about a third of full scale.
inline std::vector<uint8_t> Generate(Signal signal, const PcmFormat &f, double seconds)
{
    const size_t frames = static_cast<size_t>(f.Rate * seconds);
    std::vector<uint8_t> out;
    out.reserve(frames * static_cast<size_t>(f.FrameBytes()));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    for (size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < f.Channels; ++c) {
            double v = 0.0;
            if (signal == Signal::Sine)
                v = std::sin(2 * M_PI * (c == 0 ? 440.0 : 660.0) * static_cast<double>(i) / f.Rate);
            else if (signal == Signal::Noise)
                v = noise(random);
            v *= 0.35;
            if (f.Bits == 16) {
                const auto s = static_cast<int16_t>(std::lround(v * 32767));
                out.push_back(static_cast<uint8_t>(s & 0xFF));
                out.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
            } else {
                out.push_back(static_cast<uint8_t>(std::lround(128 + v * 127)));
            }
        }
    }
    return out;
}

// Samples as floats in -1 .. 1.
inline std::vector<double> ToDouble(const std::vector<uint8_t> &pcm, int bits)
{
    std::vector<double> out;
    if (bits == 16) {
        for (size_t i = 0; i + 1 < pcm.size(); i += 2)
            out.push_back(static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8)) / 32768.0);
    } else {
        for (uint8_t b : pcm)
            out.push_back((b - 128) / 128.0);
    }
    return out;
}

inline double SnrDb(const std::vector<double> &ref, const std::vector<double> &got)
{
    double signal = 0, error = 0;
    const size_t n = std::min(ref.size(), got.size());
    for (size_t i = 0; i < n; ++i) {
        signal += ref[i] * ref[i];
        error += (ref[i] - got[i]) * (ref[i] - got[i]);
    }
    return error == 0 ? 200.0 : 10 * std::log10(signal / error);
}

inline void SetFormat(TMvOggVorbis &ogg, const PcmFormat &f)
{
    ogg.SampleRate = f.Rate;
    ogg.Channels = f.Channels;
    ogg.SetBits(f.Bits);
}

// Encodes pcm through the component in pieces of the given size; with endInput a zero-length
// Encode ends the input before FinishEncode.
inline void EncodeInPieces(TMvOggVorbis &ogg, const std::string &target, const std::vector<uint8_t> &pcm, size_t piece,
                           bool endInput = true)
{
    ogg.SetEncOffset(0);
    if (!ogg.PrepareEncode(target))
        return;
    for (size_t at = 0; at < pcm.size(); at += piece)
        ogg.Encode(pcm.data() + at, static_cast<int32_t>(std::min(piece, pcm.size() - at)));
    if (endInput)
        ogg.Encode(nullptr, 0);
    ogg.FinishEncode();
}

inline std::string EncodeFile(const std::string &target, const std::vector<uint8_t> &pcm, const PcmFormat &f,
                              float quality = 0.3f, int serial = 1234567890)
{
    TMvOggVorbis ogg;
    ogg.Serial = serial;
    SetFormat(ogg, f);
    ogg.Compression = quality;
    EncodeInPieces(ogg, target, pcm, 1024);
    return target;
}

struct Decoded {
    bool Ok = false;
    int Rate = 0;
    int Channels = 0;
    int64_t Frames = 0;          // samples per channel actually read
    int64_t TotalFrames = 0;     // what the granules say
    std::vector<uint8_t> Pcm16;  // interleaved signed 16-bit
};

// Decodes with vorbisfile directly, independent of the component.
inline Decoded DecodeFile(const std::string &name)
{
    Decoded d;
    OggVorbis_File vf;
    if (ov_fopen(name.c_str(), &vf) != 0)
        return d;
    const vorbis_info *vi = ov_info(&vf, -1);
    d.Rate = static_cast<int>(vi->rate);
    d.Channels = vi->channels;
    d.TotalFrames = ov_pcm_total(&vf, -1);
    char buffer[8192];
    int link = 0;
    long n;
    while ((n = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &link)) > 0)
        d.Pcm16.insert(d.Pcm16.end(), buffer, buffer + n);
    d.Ok = n == 0;
    d.Frames = static_cast<int64_t>(d.Pcm16.size()) / (2 * d.Channels);
    ov_clear(&vf);
    return d;
}

struct PageInfo {
    int64_t Granule;
    int Serial;
    bool Bos;
    bool Eos;
    int64_t Offset;
};

inline std::vector<PageInfo> Pages(const std::string &name)
{
    std::vector<PageInfo> pages;
    std::ifstream in(name, std::ios::binary);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    int64_t offset = 0;
    for (;;) {
        const int r = ogg_sync_pageseek(&sync, &page);
        if (r > 0) {
            pages.push_back({ogg_page_granulepos(&page), ogg_page_serialno(&page), ogg_page_bos(&page) != 0,
                             ogg_page_eos(&page) != 0, offset});
            offset += r;
            continue;
        }
        if (r < 0) {
            offset -= r;
            continue;
        }
        char *buffer = ogg_sync_buffer(&sync, 65536);
        in.read(buffer, 65536);
        if (in.gcount() <= 0)
            break;
        ogg_sync_wrote(&sync, in.gcount());
    }
    ogg_sync_clear(&sync);
    return pages;
}

// Runs a reference tool; the exit code, or -1 when the tool is missing. Output goes to output.
inline int RunTool(const QString &tool, const QStringList &args, QString *output = nullptr)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return -1;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

// ogginfo and oggdec both accept the file (ogginfo without a warning).
inline ::testing::AssertionResult ToolsAccept(const std::string &name)
{
    QString info;
    const int infoCode = RunTool("ogginfo", {QString::fromStdString(name)}, &info);
    if (infoCode == -1)
        return ::testing::AssertionSuccess() << "ogginfo missing";
    if (infoCode != 0 || info.contains("WARNING", Qt::CaseInsensitive) || info.contains("ERROR", Qt::CaseInsensitive))
        return ::testing::AssertionFailure() << "ogginfo: " << info.toStdString();
    QString dec;
    const int decCode = RunTool("oggdec", {"-Q", "-o", "/dev/null", QString::fromStdString(name)}, &dec);
    if (decCode > 0)
        return ::testing::AssertionFailure() << "oggdec: " << dec.toStdString();
    return ::testing::AssertionSuccess();
}

inline std::vector<uint8_t> ReadAll(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::string &name, const std::vector<uint8_t> &bytes)
{
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One page as owned bytes, with its checksum set again after a change.
struct RawPage {
    std::vector<unsigned char> Header, Body;
    void Seal()
    {
        ogg_page page {Header.data(), static_cast<long>(Header.size()), Body.data(), static_cast<long>(Body.size())};
        ogg_page_checksum_set(&page);
    }
    void SetPageNo(uint32_t n)
    {
        for (int i = 0; i < 4; ++i)
            Header[18 + i] = static_cast<unsigned char>(n >> (8 * i));
        Seal();
    }
    void SetGranule(int64_t g)
    {
        for (int i = 0; i < 8; ++i)
            Header[6 + i] = static_cast<unsigned char>(static_cast<uint64_t>(g) >> (8 * i));
        Seal();
    }
    void SetSerial(uint32_t s)
    {
        for (int i = 0; i < 4; ++i)
            Header[14 + i] = static_cast<unsigned char>(s >> (8 * i));
        Seal();
    }
    int64_t Granule() const
    {
        uint64_t g = 0;
        for (int i = 7; i >= 0; --i)
            g = g << 8 | Header[6 + i];
        return static_cast<int64_t>(g);
    }
};

inline std::vector<RawPage> ReadPages(const std::string &file)
{
    const std::vector<uint8_t> bytes = ReadAll(file);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::vector<RawPage> pages;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) == 1)
        pages.push_back({{page.header, page.header + page.header_len}, {page.body, page.body + page.body_len}});
    ogg_sync_clear(&sync);
    return pages;
}

inline void WritePages(const std::string &file, const std::vector<RawPage> &pages, const std::vector<uint8_t> &tail = {})
{
    std::vector<uint8_t> bytes;
    for (const RawPage &p : pages) {
        bytes.insert(bytes.end(), p.Header.begin(), p.Header.end());
        bytes.insert(bytes.end(), p.Body.begin(), p.Body.end());
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    WriteAll(file, bytes);
}

// How another stream's pages get into a section's file.
enum class TForeignPages {
    RunOnSameSerial,  // the section's stream, its last page missing (never ended), then the other whole
    RunOnOtherSerial, // the same with the other stream under a serial number of its own
    Interleaved,      // the section's stream whole, a page of the other (own serial) after each audio page
};

// own with other's pages put in as how says; kept: the section's own pages in the result.
inline std::vector<RawPage> WithForeignPages(const std::vector<RawPage> &own, std::vector<RawPage> other,
                                             TForeignPages how, std::vector<RawPage> &kept)
{
    const uint32_t serial = own[0].Header[14] | own[0].Header[15] << 8 | own[0].Header[16] << 16 |
                            static_cast<uint32_t>(own[0].Header[17]) << 24;
    for (RawPage &p : other)
        p.SetSerial(how == TForeignPages::RunOnSameSerial ? serial : serial + 1);
    std::vector<RawPage> pages;
    if (how == TForeignPages::Interleaved) {
        kept = own;
        size_t next = 0;
        for (size_t i = 0; i < own.size(); ++i) {
            pages.push_back(own[i]);
            if (i >= 2 && i + 1 < own.size() && next < other.size())
                pages.push_back(other[next++]);
        }
        return pages;
    }
    kept.assign(own.begin(), own.end() - 1);
    pages = kept;
    pages.insert(pages.end(), other.begin(), other.end());
    return pages;
}

} // namespace oggtest
