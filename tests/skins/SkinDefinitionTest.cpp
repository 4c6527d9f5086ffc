// Reading skin definitions: the INI rules, the comma-text split and the value forms, plus
// malformed input that must never crash the reader.
#include <gtest/gtest.h>

#include <random>

#include "skins/SkinIniFile.h"
#include "skins/SkinValues.h"

using Items = std::vector<std::string>;

TEST(CommaText, SplitsLikeTheClassLibrary)
{
    // A tab or a control character such as \x01 parts items just as a blank does, while two commas
    // in a row keep an empty item between them. A NUL ends the text: the last row holds six
    // characters but gives only "1" and "2", and its explicit length is what carries the NUL into
    // the string. The literal before "c" is closed early because \x01c would be read as one hex
    // escape.
    const struct {
        std::string text;
        Items items;
    } cases[] = {
        {"12, 34", {"12", "34"}},
        {"12 34", {"12", "34"}},
        {"  1 ,2,3  ", {"1", "2", "3"}},
        {"1,,3", {"1", "", "3"}},
        {"1,", {"1", ""}},
        {"\"Times New Roman\",9,Bold,off", {"Times New Roman", "9", "Bold", "off"}},
        {"\"a\"\"b\",c", {"a\"b", "c"}},
        {"\"unterminated", {"unterminated"}},
        {"a\tb\x01" "c", {"a", "b", "c"}},
        {"", {}},
        {"   ", {}},
        {std::string("1,2\0,3", 6), {"1", "2"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitCommaText(c.text), c.items) << c.text;
}

TEST(SkinIni, FollowsProfileRules)
{
    const SkinIniFile ini = SkinIniFile::FromText("; comment\r\n[default]\r\nnor = 12, 34 \r\nNOR=99\r\n"
                                                  "Quoted=\"  x  \"\r\nEmpty=\r\n[Other]\nNor=1,1\n");
    EXPECT_EQ(ini.ReadString("Default", "Nor", "0"), "12, 34"); // case-insensitive, first wins, trimmed
    EXPECT_EQ(ini.ReadString("DEFAULT", "quoted", "0"), "  x  ");
    EXPECT_EQ(ini.ReadString("Default", "Empty", "0"), "");
    EXPECT_EQ(ini.ReadString("Default", "Missing", "0"), "0");
    EXPECT_EQ(ini.ReadString("Nothing", "Nor", "0"), "0");
    EXPECT_EQ(ini.ReadString("Other", "Nor", "0"), "1,1");
    // A failed Load leaves the object usable: reads then give their default.
    SkinIniFile missing;
    EXPECT_FALSE(missing.Load("/nonexistent/folder/x.set"));
    EXPECT_EQ(missing.ReadString("Default", "Nor", "0"), "0");
}

TEST(SkinValues, FormsReadTheirItems)
{
    const SkinPosition p = ReadSkinPosition({"12", "34"});
    EXPECT_EQ(p.Left, 12);
    EXPECT_EQ(p.Top, 34);
    const SkinBounds b = ReadSkinBounds({"10", "20", "14", "58"}); // height before width
    EXPECT_EQ(b.Height, 14);
    EXPECT_EQ(b.Width, 58);
    // A negative width reads as 0 and is not an error.
    EXPECT_EQ(ReadSkinBounds({"1", "2", "-5", "-6"}).Width, 0);

    // The switch word is compared with its case, so "On" counts as off.
    EXPECT_TRUE(ReadSkinSwitchedBounds({"1", "2", "3", "4", "on"}).On);
    EXPECT_FALSE(ReadSkinSwitchedBounds({"1", "2", "3", "4", "off"}).On);
    EXPECT_FALSE(ReadSkinSwitchedBounds({"1", "2", "3", "4", "On"}).On);

    // Digit pairs fill the colour from its low byte up, so the first pair is red: "102030" becomes
    // 0x302010, and a lone "FF" is red, not blue.
    EXPECT_EQ(ReadSkinColour({"0000FF"}), 0xFF0000u); // blue
    EXPECT_EQ(ReadSkinColour({"FF"}), 0x0000FFu);     // red
    EXPECT_EQ(ReadSkinColour({"0"}), 0u);
    EXPECT_EQ(ReadSkinColour({"102030", "ignored"}), 0x302010u);
    // Here the hex digits are one number, with no bytes swapped, written in decimal before the
    // "%": 00FF00 is 65280.
    EXPECT_EQ(ReadSkinTickerCode({"0000FF"}), "255%");
    EXPECT_EQ(ReadSkinTickerCode({"0"}), "0%");
    EXPECT_EQ(ReadSkinTickerCode({"00FF00"}), "65280%");

    const SkinFontValue f = ReadSkinFont({"Arial", "9", "Bold", "off"}, 96, 120);
    EXPECT_EQ(f.Size, 7); // 9 x 0.8 truncated
    EXPECT_TRUE(f.Bold);
    EXPECT_TRUE(f.FontFile.empty());
    EXPECT_FALSE(ReadSkinFont({"Arial", "9", "bold", "my.ttf"}, 96, 96).Bold);
    EXPECT_EQ(ReadSkinFont({"Arial", "9", "x", "my.ttf"}, 96, 96).FontFile, "my.ttf");

    // Unlike the switched bounds, which need "on", a word such as "yes" is enough here; "off"
    // forbids the user's logo.
    EXPECT_FALSE(ReadSkinLogo({"1", "2", "3", "4", "off"}).UserLogo);
    EXPECT_TRUE(ReadSkinLogo({"1", "2", "3", "4", "yes"}).UserLogo);
}

TEST(SkinValues, BadItemsAreErrors)
{
    // One item is too few for a position, which is how a missing key turns into an error instead
    // of a control at 0, 0.
    EXPECT_THROW(ReadSkinPosition({"0"}), ESkinValueError); // the default "0" of a missing key
    EXPECT_THROW(ReadSkinPosition({"12", "x"}), ESkinValueError);
    EXPECT_THROW(ReadSkinPosition({"12", ""}), ESkinValueError);
    EXPECT_THROW(ReadSkinPosition({"99999999999", "1"}), ESkinValueError);
    EXPECT_THROW(ReadSkinFont({"Arial", "9", "Bold"}, 96, 96), ESkinValueError); // three items
    EXPECT_THROW(ReadSkinSwitchedBounds({"1", "2", "3", "4"}), ESkinValueError);
    EXPECT_THROW(ReadSkinColour({"GG0000"}), ESkinValueError);
    EXPECT_THROW(ReadSkinColour({}), ESkinValueError);
    EXPECT_THROW(ReadSkinTickerCode({"12345678901"}), ESkinValueError);
    // The literal 2147483648 does not fit an int, so the lowest int is written as a subtraction.
    EXPECT_EQ(SkinInteger("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(SkinInteger("$10"), 16);
    EXPECT_THROW(SkinInteger("2147483648"), ESkinValueError);
}

// Random and hostile definitions go through the reader and every value form without a crash;
// only ESkinValueError may come out of the forms.
TEST(SkinIni, MalformedInputNeverCrashes)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::string alphabet = "[]=;,\" \t\r\n\x01\xff" "0123456789abcdefABCDEF$x-+%onBold";
    std::vector<std::string> texts = {"[", "]", "=", "[Default", "[Default]\nNor", "[Default]\n=1,2",
                                      std::string(100000, '['), std::string("[Default]\nNor=\"\0\"", 17)};
    for (int i = 0; i < 300; ++i) {
        // The header puts the random lines into the section that is read below.
        std::string text = "[Default]\n";
        const int length = static_cast<int>(random() % 200);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    for (const std::string &text : texts) {
        const SkinIniFile ini = SkinIniFile::FromText(text);
        for (const char *key : {"Nor", "", "x"}) {
            const Items items = SplitCommaText(ini.ReadString("Default", key, "0"));
            // Any other exception type passes through this wrapper and fails the test.
            auto guarded = [](auto read) {
                try {
                    read();
                } catch (const ESkinValueError &) {
                }
            };
            guarded([&] { ReadSkinPosition(items); });
            guarded([&] { ReadSkinBounds(items); });
            guarded([&] { ReadSkinSwitchedBounds(items); });
            guarded([&] { ReadSkinColour(items); });
            guarded([&] { ReadSkinTickerCode(items); });
            // The last argument divides the font size, as in 9 x 96 / 120 above, so 0 tries that
            // division.
            guarded([&] { ReadSkinFont(items, 96, 0); });
            guarded([&] { ReadSkinLogo(items); });
        }
    }
}
