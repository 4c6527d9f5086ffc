// The length of an Ogg Vorbis file read from its first and last pages, against a decoder's count.
#include "OggTestSupport.h"
#include "conversion/OggLength.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

using namespace oggtest;

// Files of every bitrate, the rest of a file cut a little way in (its start trimmed) and a file
// whose end is missing (a recording cut short) measure what vorbisfile's granule count says; a
// chained file, a file without its headers and no Ogg file at all are left to a decoder (-1).
TEST(OggLength, FromTheFirstAndLastPagesIsTheDecodersCount)
{
    TempDir dir;
    std::vector<std::string> files;
    for (const char *name : {"q-1_mono_8k.ogg", "q3_mono_22k.ogg", "q6_stereo_44k.ogg"})
        files.push_back(std::string(QUORVEL_FIXTURES_DIR) + "/audioedit/" + name);
    const PcmFormat stereo {44100, 2, 16};
    const std::string encoded = EncodeFile(dir.file("encoded.ogg"), Generate(Signal::Noise, stereo, 3.0), stereo);
    TMvOggVorbis ogg;
    ASSERT_TRUE(ogg.FileSplit(encoded, std::string(), dir.file("rest.ogg"), 12345, cutPCMSamples));
    files.push_back(dir.file("rest.ogg"));
    std::vector<uint8_t> bytes = ReadAll(encoded);
    ASSERT_GT(bytes.size(), 3000u);
    bytes.erase(bytes.end() - 3000, bytes.end());
    WriteAll(dir.file("short.ogg"), bytes);
    files.push_back(dir.file("short.ogg"));
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        const Decoded decoded = DecodeFile(file);
        ASSERT_TRUE(decoded.Ok);
        int32_t rate = 0;
        EXPECT_EQ(OggLengthFromPages(file, &rate), decoded.TotalFrames);
        EXPECT_EQ(rate, decoded.Rate);
    }

    std::vector<uint8_t> chained = ReadAll(encoded);
    const std::vector<uint8_t> second =
        ReadAll(EncodeFile(dir.file("second.ogg"), Generate(Signal::Sine, stereo, 1.0), stereo, 0.3f, 42));
    chained.insert(chained.end(), second.begin(), second.end());
    WriteAll(dir.file("chained.ogg"), chained);
    const std::vector<uint8_t> whole = ReadAll(encoded);
    WriteAll(dir.file("headless.ogg"), std::vector<uint8_t>(whole.begin() + 8000, whole.end()));
    WriteAll(dir.file("text.ogg"), std::vector<uint8_t>(100000, 'x'));
    for (const char *name : {"chained.ogg", "headless.ogg", "text.ogg", "missing.ogg"})
        EXPECT_EQ(OggLengthFromPages(dir.file(name)), -1) << name;
}
