// Playing a compressed section block by block: the blocks from the start to the last one carry
// the whole decoded stream once and in order, whatever the size of the file's pages, including
// pages that hold more audio than one play block (other encoders write pages of up to 64 KB,
// which at a low bitrate hold a minute of audio).
#include "recorder/OggPlaySource.h"

#include "conversion/MvOggVorbis.h"
#include "recorder/DocumentAudio.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void WritePage(std::FILE *out, const ogg_page &page)
{
    std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out);
    std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out);
}

// Encodes a warbling tone (or silence, at amplitude 0) at the lowest quality into pages filled
// up to pageFill bytes of packets.
void Encode(const std::string &path, int rate, int channels, int seconds, double amplitude, long pageFill)
{
    vorbis_info info;
    vorbis_info_init(&info);
    ASSERT_EQ(vorbis_encode_init_vbr(&info, channels, rate, -0.1f), 0);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    std::FILE *out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        WritePage(out, page);

    const int frames = seconds * rate;
    for (int done = 0;;) {
        const int count = std::min(1024, frames - done);
        if (count > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, count);
            for (int i = 0; i < count; ++i) {
                const double t = static_cast<double>(done + i) / rate;
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = static_cast<float>(amplitude * std::sin(2 * M_PI * (300 + 200 * std::sin(t)) * t));
            }
            done += count;
        }
        vorbis_analysis_wrote(&dsp, std::max(count, 0));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout_fill(&stream, &page, static_cast<int>(pageFill)) != 0)
                    WritePage(out, page);
            }
        }
        if (count <= 0)
            break;
    }
    while (ogg_stream_flush_fill(&stream, &page, static_cast<int>(pageFill)) != 0)
        WritePage(out, page);
    std::fclose(out);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
}

std::vector<uint8_t> DecodeWhole(const std::string &path)
{
    TMvOggVorbis reader;
    reader.ConvertPCMOnDecode = false;
    reader.SetBits(16);
    std::vector<uint8_t> pcm;
    if (!reader.PrepareDecode(path))
        return pcm;
    std::vector<uint8_t> buffer(65536);
    for (int32_t got; (got = reader.Decode(buffer.data(), static_cast<int32_t>(buffer.size()))) > 0;)
        pcm.insert(pcm.end(), buffer.begin(), buffer.begin() + got);
    reader.FinishDecode();
    return pcm;
}

TEST(OggPlaySource, BlocksFromTheStartCarryTheWholeStreamOnceWhateverThePageSize)
{
    TempDir dir;
    struct Case {
        int rate, channels, seconds;
        double amplitude;
        long pageFill;
    };
    // Speech-like audio in pages as our encoder writes them; silence, whose tiny packets put
    // 255 of them (6 s, 1 MB decoded) on one page; pages of 60 KB as other encoders may write.
    for (const Case c : {Case{8000, 1, 20, 0.4, 4096}, Case{44100, 2, 20, 0.0, 4096},
                         Case{8000, 1, 120, 0.4, 60000}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, amplitude " << c.amplitude << ", pages of " << c.pageFill);
        const std::string file = dir.path() + "/section.ogg";
        Encode(file, c.rate, c.channels, c.seconds, c.amplitude, c.pageFill);
        const std::vector<uint8_t> whole = DecodeWhole(file);
        ASSERT_EQ(whole.size(), static_cast<size_t>(c.seconds * c.rate * c.channels * 2));

        OggPlaySource source;
        TWaveFormat format;
        ASSERT_TRUE(source.Open(file, format));
        std::vector<uint8_t> played;
        int64_t readPos = 0;
        bool last = false;
        // Bounded so that a source handing out the same block again fails instead of hanging.
        for (size_t blocks = 0; !last && played.size() <= whole.size(); ++blocks) {
            const int64_t before = readPos;
            const TWaveBufferPtr block = source.NextBlock(readPos, last);
            ASSERT_NE(block, nullptr);
            EXPECT_GE(readPos, before);
            played.insert(played.end(), block->Data.begin(), block->Data.end());
        }
        EXPECT_TRUE(last);
        EXPECT_EQ(played.size(), whole.size());
        EXPECT_TRUE(played == whole);
    }
}

} // namespace
