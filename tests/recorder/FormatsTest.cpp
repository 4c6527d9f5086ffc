// The byte layouts of the section directory and the lecture file.
#include <gtest/gtest.h>

using namespace std::string_literals;

#include "DocumentFixtures.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/LectureFile.h"
#include "recorder/SectionDirectory.h"

namespace {

// The stream comes back as the write left it, with no seek to the start, so the searches under
// test have to set the position themselves.
TMemoryStream streamOf(const std::string &bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    return stream;
}

} // namespace

// Each row gives a word and what it must decode to, odd values included: a channel byte of 3 reads
// as mono, and bits of 17 or 20 read as 8, while 24 stays 24.
TEST(FormatWord, DecodesAsTheDirectoryDefinesIt)
{
    struct Case { uint32_t word; uint32_t rate; int channels; int bits; bool ogg; int quality; bool accepted; };
    // A refused rate does not stop the decoding: the 8000 row still expects its rate, channels and
    // bits, and just the accepted flag is false. The last row's third byte is 0xF0 + 11 = 251, a
    // quality that is not taken as it stands.
    const Case cases[] = {
        {MakePcmFormatWord(2, 16, 44100), 44100, 2, 16, false, 7, true},
        {MakePcmFormatWord(1, 16, 22050), 22050, 1, 16, false, 7, true},
        {MakePcmFormatWord(3, 16, 44100), 44100, 1, 16, false, 7, true},
        {MakePcmFormatWord(2, 17, 44100), 44100, 2, 8, false, 7, true},
        {MakePcmFormatWord(2, 20, 48000), 48000, 2, 8, false, 7, true},
        {MakePcmFormatWord(1, 24, 32000), 32000, 1, 24, false, 7, true},
        {MakePcmFormatWord(2, 16, 8000), 8000, 2, 16, false, 7, false},
        {MakeOggFormatWord(3, 44100), 44100, 1, 8, true, 3, true},
        {MakeOggFormatWord(0, 11025), 11025, 1, 8, true, 0, true},
        {0xF00000u + 11u * 0x10000u + 44100u, 44100, 1, 8, true, 7, true}, // bits 251: the default quality
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        // The 7 is the caller's default quality. PCM words carry no quality, so their rows expect
        // it back unchanged; the Ogg rows with 3 and 0 show that a stored quality wins over it,
        // even when it is 0.
        const TFormatInfo info = DecodeFormatWord(c.word, 7);
        EXPECT_EQ(info.SampleRate, c.rate);
        EXPECT_EQ(info.Channels, c.channels);
        EXPECT_EQ(info.Bits, c.bits);
        EXPECT_EQ(info.Ogg, c.ogg);
        EXPECT_EQ(info.OggQuality, c.quality);
        EXPECT_EQ(info.RateAccepted, c.accepted);
    }
    // Pins the bit layout, which files on disk depend on. From the top: channels 0x02, bits 0x10
    // (16), then the rate 0xAC44 (44100) in the low 16 bits. An Ogg word has 0 for the channels
    // and 0xF0 plus the quality in place of the bits, so quality 3 gives 0xF3.
    EXPECT_EQ(MakePcmFormatWord(2, 16, 44100), 0x0210AC44u);
    EXPECT_EQ(MakeOggFormatWord(3, 44100), 0x00F3AC44u);
}

TEST(SectionTitle, DefaultTitleIsTheDocumentedBytes)
{
    // Date and time add up to one value because the date is whole days and the time a fraction of
    // a day. The single-digit day, month, hour, minute and second check the leading zeros.
    const double when = EncodeDate(2007, 3, 5) + EncodeTime(9, 4, 2, 0);
    const std::string text = DefaultTitleText("1%", "2%", when);
    EXPECT_EQ(text, "1%05.03.2007|2%09:04:02");
    const std::string title = MakeSectionTitle(text);
    ASSERT_EQ(title.size(), 128u);
    // The text has 23 bytes and the carriage return makes 24; 100 spaces lead up to byte 124, and
    // four 0xFC bytes fill the field to 128.
    const std::string expected = text + "\r" + std::string(100, ' ') + std::string(4, '\xFC');
    EXPECT_EQ(title, expected);
    EXPECT_EQ(TitleText(title.data()), text);

    // Padding only: a text that reaches into bytes 124..127 keeps them.
    const std::string longTitle = MakeSectionTitle(std::string(125, 'a'));
    // The 125 letters take bytes 0 to 124, so the end mark falls on 125 and leaves just 126 and
    // 127 for the 0xFC padding.
    EXPECT_EQ(longTitle[125], '\r');
    EXPECT_EQ(longTitle[124], 'a');
    EXPECT_EQ(static_cast<uint8_t>(longTitle[126]), 0xFC);
    // An overlong text is cut to 127 bytes, so that the carriage return still fits into byte 127
    // and the title keeps its fixed size.
    EXPECT_EQ(MakeSectionTitle(std::string(300, 'b')).substr(126), "b\r");
}

TEST(SectionTitle, NameIsTheFieldAfterTheThirdPercent)
{
    EXPECT_EQ(SectionNameOf("1%05.03.2007|2%09:04:02|1%Kinetics"), "Kinetics");
    EXPECT_EQ(SectionNameOf("1%05.03.2007|2%09:04:02"), "");
    // A fourth percent sign makes the title count as having no name, rather than giving "c" or
    // "c|1%d".
    EXPECT_EQ(SectionNameOf("1%a|2%b|1%c|1%d"), "");
}

TEST(SectionDirectory, CountCurrentAndIrregularEntries)
{
    // The field first is an index into all entries, deleted ones included, not a section number: a
    // deleted entry followed by section 1 gives 1. It is -1 when no entry is live.
    struct Case { std::vector<int32_t> numbers; int count; int first; bool irregular; };
    const Case cases[] = {
        {{}, 0, -1, false},
        {{DELETED_SECTION}, 0, -1, false},
        {{1, DELETED_SECTION, 2}, 2, 0, false},
        {{DELETED_SECTION, 1}, 1, 1, false},
        {{1, 0}, 1, 0, true},
        {{1, 0x10000}, 1, 0, true},
        {{-3, 1}, 1, 1, true},
    };
    // Numbers 0, 0x10000 and -3 are left out of the count and mark the directory as irregular; a
    // deleted entry is left out too but is regular.
    for (const auto &c : cases) {
        std::string bytes = fixture::header(fixture::pcmWord());
        for (int32_t n : c.numbers)
            bytes += fixture::entry(n, 0, 0);
        auto directory = SectionDirectory::Parse(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        ASSERT_TRUE(directory);
        EXPECT_EQ(directory->SectionCount(), c.count);
        EXPECT_EQ(directory->FirstLiveIndex(), c.first);
        EXPECT_EQ(directory->HasIrregularEntry(), c.irregular);
        // Writing the directory back must reproduce the input byte for byte, irregular and deleted
        // entries included, so that parsing and saving loses nothing.
        EXPECT_EQ(directory->Bytes(), bytes);
    }
}

TEST(SectionDirectory, ScanFindsAtMost499EntriesAndSkipsMarkerLikeBytes)
{
    // 499 and 500 stand on either side of the default limit. At 500 entries the directory takes 8
    // + 500 * 140 = 70008 bytes, and the default search answers -1 instead of some position inside
    // it.
    for (int entries : {0, 1, 499, 500}) {
        SCOPED_TRACE(entries);
        std::string bytes = fixture::audio(1000) + fixture::header(fixture::pcmWord());
        for (int i = 1; i <= entries; ++i)
            bytes += fixture::entry(i, 0, 1000);
        TMemoryStream stream = streamOf(bytes);
        const int64_t pos = FindDirectoryMagic(stream, stream.GetSize());
        EXPECT_EQ(pos, entries <= MAX_FINDABLE_SECTIONS ? 1000 : -1);
        if (entries == 500) { // the long limit reaches it
            EXPECT_EQ(FindDirectoryMagic(stream, stream.GetSize(), DIRECTORY_SCAN_LIMIT_LONG), 1000);
        }
    }
    // A title holding the marker bytes and an accepted-looking word does not fool the scan.
    std::string title = "1%x";
    // The false marker starts 3 bytes into the title, at 100 + 8 + 12 + 3 = 123. What follows it
    // is no whole number of 140-byte entries, and the answer must stay 100, where the real
    // directory begins.
    title += fixture::header(fixture::pcmWord());
    const std::string bytes = fixture::audio(100) + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 100, title);
    TMemoryStream stream = streamOf(bytes);
    EXPECT_EQ(FindDirectoryMagic(stream, stream.GetSize()), 100);
    // A refused rate is no directory.
    const std::string bad = fixture::audio(100) + fixture::header(MakePcmFormatWord(2, 16, 8000));
    TMemoryStream badStream = streamOf(bad);
    EXPECT_EQ(FindDirectoryMagic(badStream, badStream.GetSize()), -1);
}

TEST(SectionDirectory, RangesMustLieBeforeTheDirectory)
{
    SectionDirectory d;
    d.Entries.push_back(TSectionEntry{1, 0, 500, {}});
    d.Entries.push_back(TSectionEntry{DELETED_SECTION, 500, 800, {}});
    // The end of a range may equal the limit, since the directory can start right where the audio
    // stops.
    EXPECT_TRUE(d.RangesWithin(800));
    // It is the deleted entry, ending at 800, that breaks the limit of 799: ranges of deleted
    // sections are checked as well.
    EXPECT_FALSE(d.RangesWithin(799));
    d.Entries[0].Start = 600; // start after end
    EXPECT_FALSE(d.RangesWithin(10000));
}

TEST(FooterFile, WriteAndReadEntries)
{
    TempDir dir;
    const std::string footer = dir.file("~$mvkiv.xf");
    const uint32_t word = MakeOggFormatWord(4, 22050);
    WriteFooterFileEntry(footer, 1, 0, 1234, word, "1%a|2%b");
    WriteFooterFileEntry(footer, 2, 0, 99, word, "1%c|2%d");
    // Writing number 1 again replaces its entry in place, so the file keeps two entries, 8 + 2 *
    // 140 = 288 bytes. The start 0x100000010 does not fit the 32-bit field and is stored as 0x10.
    WriteFooterFileEntry(footer, 1, 0x100000010LL, 0x100000020LL, word, "unused"); // low 32 bits kept
    const std::string bytes = fixture::read(footer);
    ASSERT_EQ(bytes.size(), 8u + 2 * 140);
    EXPECT_EQ(bytes.substr(0, 8), fixture::header(word));
    int64_t start = -1, end = -1;
    ASSERT_TRUE(ReadFooterFileEntry(footer, 1, start, end));
    EXPECT_EQ(start, 0x10);
    EXPECT_EQ(end, 0x20);
    ASSERT_TRUE(ReadFooterFileEntry(footer, 2, start, end));
    EXPECT_EQ(end, 99);
    EXPECT_FALSE(ReadFooterFileEntry(footer, 3, start, end));
    // Skips the 8-byte header, the first 140-byte entry and the 12 bytes of number, start and end
    // before the second title. This also shows that rewriting entry 1 left entry 2 alone.
    EXPECT_EQ(TitleText(bytes.data() + 8 + 140 + 12), "1%c|2%d");

    // A damaged footer is rebuilt in the form the caller names (the document's own).
    fixture::write(footer, "garbage!");
    WriteFooterFileEntry(footer, 1, 0, 5, word, "t");
    EXPECT_EQ(fixture::read(footer).substr(0, 8), fixture::header(word));
    EXPECT_FALSE(ReadFooterFileEntry(dir.file("missing.xf"), 1, start, end));
}

TEST(FooterFile, WholeEntriesOnlyAreParsed)
{
    const uint32_t word = MakeOggFormatWord(4, 22050);
    // The file ends 50 bytes into its second entry, as after a write that was broken off.
    const std::string bytes = fixture::header(word) + fixture::entry(1, 0, 10) + fixture::entry(2, 10, 20).substr(0, 50);
    auto parse = [](const std::string &b) {
        return SectionDirectory::ParseFooter(reinterpret_cast<const uint8_t *>(b.data()), b.size());
    };
    const auto directory = parse(bytes);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->FormatWord, word);
    ASSERT_EQ(directory->Entries.size(), 1u) << "the torn second entry is left out";
    EXPECT_EQ(directory->Entries[0].End, 10u);
    // Seven bytes are one short of a header, and in the next case a whole entry does not make up
    // for a wrong marker; both give no directory at all rather than an empty one.
    EXPECT_FALSE(parse(bytes.substr(0, 7)));
    EXPECT_FALSE(parse("garbage!" + fixture::entry(1, 0, 10)));
}

TEST(LectureFile, TrailerIsFoundWithUpTo1985ForeignBytes)
{
    const std::string file = fixture::lecture(fixture::header(fixture::pcmWord()), "a\r\n", "b", "c");
    struct Case { size_t appended; bool found; };
    // The trailer takes 16 bytes, so behind 1985 foreign bytes it starts 2001 bytes before the end
    // and is still found; one byte more puts it out of reach.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{1985, true}, Case{1986, false}, Case{3000, false}}) {
        SCOPED_TRACE(c.appended);
        TMemoryStream stream = streamOf(file + fixture::audio(c.appended, 7));
        const auto layout = FindTrailer(stream);
        ASSERT_EQ(layout.has_value(), c.found);
        if (c.found) {
            // The header fills bytes 0 to 7, so the strings start at 8, the digest 3 bytes later
            // at 11 and the notes at 12.
            EXPECT_EQ(layout->TrailerStart, static_cast<int64_t>(file.size()) - 16);
            EXPECT_EQ(layout->Trailer.StringsOffset, 8u);
            EXPECT_EQ(layout->Trailer.DigestOffset, 11u);
            EXPECT_EQ(layout->Trailer.NotesOffset, 12u);
            EXPECT_TRUE(layout->OffsetsInOrder());
        }
    }
    // The first two are shorter than a trailer, and the third has lost the trailer's last 4 bytes;
    // each must be answered with nothing found.
    for (const std::string &broken : {std::string(), std::string("short"), file.substr(0, file.size() - 4)}) {
        TMemoryStream stream = streamOf(broken);
        EXPECT_FALSE(FindTrailer(stream).has_value());
    }
}

TEST(LectureFile, OffsetsOutOfOrderAreRefused)
{
    struct Case { uint32_t s, d, n; bool ok; };
    // Equal offsets are allowed because a part may be empty. The notes may not start behind the
    // trailer at 40, hence the refused 41. The 0x80000000 row would turn negative in a signed
    // 32-bit comparison and slip under that limit.
    const Case cases[] = {{8, 8, 8, true}, {8, 20, 30, true}, {20, 8, 30, false}, {8, 30, 20, false},
                          {8, 20, 41, false}, {0x80000000u, 0x80000000u, 0x80000000u, false}};
    for (const auto &c : cases) {
        TLectureLayout layout;
        layout.TrailerStart = 40;
        layout.Trailer.StringsOffset = c.s;
        layout.Trailer.DigestOffset = c.d;
        layout.Trailer.NotesOffset = c.n;
        EXPECT_EQ(layout.OffsetsInOrder(), c.ok) << c.s << " " << c.d << " " << c.n;
    }
}

TEST(LectureFile, DocumentKindFromTheFirstBytes)
{
    auto isOgg = [](const std::string &head) {
        return IsOggDocumentHead(reinterpret_cast<const uint8_t *>(head.data()), static_cast<int64_t>(head.size()));
    };
    // The s suffix keeps the zero bytes, giving a head of 8 bytes; the bare "OggS" below has 4 and
    // is refused although its letters match.
    EXPECT_TRUE(isOgg("OggS\0\0\0\0"s));
    EXPECT_TRUE(isOgg(fixture::header(MakeOggFormatWord(3, 44100))));
    EXPECT_FALSE(isOgg(fixture::header(fixture::pcmWord())));
    EXPECT_FALSE(isOgg("OggS"));
    EXPECT_FALSE(isOgg(fixture::audio(8)));
}

TEST(LectureFile, StringsPartNeedsFourLinesAndKeepsWhatItCanOfMore)
{
    const int64_t today = 46000;
    const TLectureStrings stored{"Physics", 39146, "Optics", "Dr. Who"};
    const std::string text = FormatStringsPart(stored);
    EXPECT_EQ(text, "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n");
    const TLectureStrings back = ParseStringsPart(text, today);
    EXPECT_EQ(back.Course, "Physics");
    EXPECT_EQ(back.LectureDate, 39146);
    EXPECT_EQ(back.Subject, "Optics");
    EXPECT_EQ(back.Lecturer, "Dr. Who");

    // With three lines or none, even the lines that are there are dropped, and the date falls back
    // to the caller's today.
    for (const std::string &bad : {std::string("a\r\n1\r\nb\r\n"), std::string()}) {
        const TLectureStrings s = ParseStringsPart(bad, today);
        EXPECT_EQ(s.Course, "");
        EXPECT_EQ(s.Subject, "");
        EXPECT_EQ(s.Lecturer, "");
        EXPECT_EQ(s.LectureDate, today);
    }
    // A part of more lines (a field that held a line break): the date, lecturer and course stay.
    const TLectureStrings more = ParseStringsPart("a\r\n1\r\nb\r\nc\r\nd\r\n", today);
    EXPECT_EQ(more.Course, "a");
    EXPECT_EQ(more.LectureDate, 1);
    // The lecturer is taken from the last line, not the fourth, so an extra line in the middle
    // does not shift it.
    EXPECT_EQ(more.Lecturer, "d");
    const TLectureStrings notANumber = ParseStringsPart("a\r\nyesterday\r\nb\r\nc\r\n", today);
    // An unreadable date costs just the date; the other fields are kept.
    EXPECT_EQ(notANumber.LectureDate, today);
    EXPECT_EQ(notANumber.Course, "a");
    EXPECT_EQ(notANumber.Lecturer, "c");
}
