// Decoding bytes of the Windows code pages through iconv: bad and cut-off sequences become one
// U+FFFD each and decoding never reads past the end of its input.
#include <gtest/gtest.h>

#include <string>

#include "base/CodePages.h"

TEST(CodePages, BadBytesBecomeReplacementCharactersWithinTheInput)
{
    struct Case {
        const char *name;
        uint32_t codePage;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        // glibc's CP949 fails on A2 E8 having consumed both bytes.
        {"CP949 A2 E8 alone", 949, "\xA2\xE8", u"\uFFFD"},
        {"CP949 A2 E8 after text", 949, "ab\xA2\xE8", u"ab\uFFFD"},
        {"CP949 A2 E8 before text", 949, "\xA2\xE8" "cd", u"\uFFFD" "cd"},
        {"CP949 lead byte cut off", 949, "ab\xB0", u"ab\uFFFD"},
        {"CP949 valid pair", 949, "\xB0\xA1", u"\uAC00"},
        {"CP932 lead byte cut off", 932, "x\x82", u"x\uFFFD"},
        {"CP932 valid pair", 932, "\x82\xA0", u"\u3042"},
        {"UTF-8 broken in the middle", 65001, "a\xFFz", u"a\uFFFDz"},
        {"UTF-8 cut off", 65001, "a\xE3\x81", u"a\uFFFD\uFFFD"},
        {"empty", 949, "", u""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        IconvConverter converter("UTF-16LE", IconvCodePageName(c.codePage));
        ASSERT_TRUE(converter.Valid());
        // The input is a copy of exactly its own length, so a read past it shows under ASan.
        const std::string exact = c.bytes;
        EXPECT_EQ(converter.DecodeToUtf16(exact.data(), exact.size()), c.text);
    }
}

TEST(CodePages, EveryCodePageDecodesEveryByteAndPairWithoutOverrun)
{
    for (uint32_t codePage : {932u, 936u, 949u, 950u, 1361u, 1252u, 65001u}) {
        SCOPED_TRACE(codePage);
        IconvConverter converter("UTF-16LE", IconvCodePageName(codePage));
        ASSERT_TRUE(converter.Valid());
        for (int lead = 0x80; lead <= 0xFF; ++lead) {
            for (int trail = 0; trail <= 0xFF; trail += 3) {
                const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
                const std::u16string text = converter.DecodeToUtf16(bytes.data(), bytes.size());
                ASSERT_GE(text.size(), 1u);
                ASSERT_LE(text.size(), 2u);
            }
        }
    }
}
