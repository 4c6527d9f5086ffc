// The page checksum against the one libogg puts on a page.
#include "conversion/OggChecksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// A page of one segment table entry per 255 bytes of body, its checksum set by libogg.
struct Page {
    std::vector<unsigned char> Header, Body;
    ogg_page View()
    {
        return {Header.data(), static_cast<long>(Header.size()), Body.data(), static_cast<long>(Body.size())};
    }
};

Page MakePage(size_t bodyBytes, std::mt19937 &random)
{
    Page page;
    const size_t segments = bodyBytes / 255 + 1;
    page.Header.resize(27 + segments);
    for (size_t i = 0; i < 27; ++i)
        page.Header[i] = static_cast<unsigned char>(random());
    page.Header[26] = static_cast<unsigned char>(segments);
    for (size_t i = 0; i < segments; ++i)
        page.Header[27 + i] = static_cast<unsigned char>(i + 1 < segments ? 255 : bodyBytes % 255);
    page.Body.resize(bodyBytes);
    for (auto &b : page.Body)
        b = static_cast<unsigned char>(random());
    ogg_page view = page.View();
    ogg_page_checksum_set(&view);
    return page;
}

} // namespace

// Bodies of every length around the 16- and 64-byte steps of the fast path, up to the largest
// page, give libogg's checksum whole and in two pieces (the second going on from the first);
// one bit changed anywhere in a page is found.
TEST(OggChecksum, IsLibOggsOnEveryLengthAndFindsAChangedBit)
{
    std::mt19937 random(7);
    for (size_t bytes : {0, 1, 15, 16, 17, 63, 64, 65, 79, 127, 128, 129, 200, 1000, 4096, 4111, 65025 - 37}) {
        SCOPED_TRACE(bytes);
        Page page = MakePage(bytes, random);
        ogg_page view = page.View();
        EXPECT_TRUE(OggPageChecksumRight(view));

        // The body alone, as a running checksum from a value of its own.
        uint32_t expected = 0x9E3779B9u;
        for (unsigned char b : page.Body) {
            expected ^= static_cast<uint32_t>(b) << 24;
            for (int bit = 0; bit < 8; ++bit)
                expected = (expected & 0x80000000u) ? (expected << 1) ^ 0x04C11DB7u : expected << 1;
        }
        EXPECT_EQ(OggChecksumUpdate(0x9E3779B9u, page.Body.data(), bytes), expected);
        for (size_t split : {size_t {0}, bytes / 3, bytes}) {
            const uint32_t head = OggChecksumUpdate(0x9E3779B9u, page.Body.data(), split);
            EXPECT_EQ(OggChecksumUpdate(head, page.Body.data() + split, bytes - split), expected);
        }

        for (size_t at : {size_t {0}, size_t {22}, size_t {25}, page.Header.size() + bytes / 2,
                          page.Header.size() + bytes - 1}) {
            if (at >= page.Header.size() + bytes)
                continue;
            unsigned char &b = at < page.Header.size() ? page.Header[at] : page.Body[at - page.Header.size()];
            b ^= 0x10;
            ogg_page changed = page.View();
            EXPECT_FALSE(OggPageChecksumRight(changed)) << "bit changed at " << at;
            b ^= 0x10;
        }
    }
}
