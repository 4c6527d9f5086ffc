/*
 * Reads, writes and searches a directory of sections: a marker word, a format word, then
 * fixed-size entries holding number, start, end and title. A directory that ends at a known stream
 * position is found by a backward scan in FindDirectoryMagic, loaded by SectionDirectory::ReadFrom
 * and decoded by Parse, while Bytes turns it back into the same layout. Footer files take another
 * path: WriteFooterFileEntry and ReadFooterFileEntry look for the marker from the start and handle
 * one entry directly in the file, without building a SectionDirectory. The remaining functions
 * pack and unpack format words and build or cut title and ticker text.
 */
#include "recorder/SectionDirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/TitleCodePage.h"
#include "recorder/ByteOrder.h"

// Needs 12 + SECTION_TITLE_SIZE readable bytes. The title is copied raw, padding included, so it
// has no terminating null to rely on; TitleText finds where the text ends.
TSectionEntry DecodeSectionEntry(const uint8_t *bytes)
{
    TSectionEntry entry;
    entry.Number = static_cast<int32_t>(GetLE32(bytes));
    entry.Start = GetLE32(bytes + 4);
    entry.End = GetLE32(bytes + 8);
    std::memcpy(entry.Title, bytes + 12, SECTION_TITLE_SIZE);
    return entry;
}

void EncodeSectionEntry(const TSectionEntry &entry, uint8_t *bytes)
{
    PutLE32(bytes, static_cast<uint32_t>(entry.Number));
    PutLE32(bytes + 4, entry.Start);
    PutLE32(bytes + 8, entry.End);
    std::memcpy(bytes + 12, entry.Title, SECTION_TITLE_SIZE);
}

// Besides describing a format, this serves FindDirectoryMagic as a plausibility test. Each rate
// fits in 16 bits, the room a format word gives it.
bool IsAcceptedSampleRate(uint32_t rate)
{
    return rate == 11025 || rate == 22050 || rate == 32000 || rate == 44100 || rate == 48000;
}

// The fields are added, so they stay apart only while bits is below 256 and rate below 65536. Two
// channels, 16 bits and 44100 Hz give 0x0210AC44.
uint32_t MakePcmFormatWord(int channels, int bits, uint32_t rate)
{
    return static_cast<uint32_t>(channels) * 0x1000000u + static_cast<uint32_t>(bits) * 0x10000u + rate;
}

uint32_t MakeOggFormatWord(int quality, uint32_t rate)
{
    return OGG_FORMAT_BASE + static_cast<uint32_t>(quality) * 0x10000u + rate;
}

// Total over all words: unexpected fields fall back to defaults instead of failing, and only
// RateAccepted reports a doubtful rate.
TFormatInfo DecodeFormatWord(uint32_t word, int defaultOggQuality)
{
    TFormatInfo info;
    info.SampleRate = word & 0xFFFF;
    info.RateAccepted = IsAcceptedSampleRate(info.SampleRate);
    const uint32_t channels = (word >> 24) & 0x0F;
    // Any channel count other than 2 is taken as mono.
    info.Channels = channels == 2 ? 2 : 1;
    const uint32_t bits = (word >> 16) & 0xFF;
    info.Bits = (bits == 16 || bits == 24 || bits == 32) ? static_cast<int>(bits) : 8;
    // The byte that holds the PCM bit depth doubles as the Ogg mark: 240 to 250 mean quality 0 to
    // 10, so 243 gives 3. From 251 to 255 the word still counts as Ogg but takes the default
    // quality. Bits reads 8 for all of these.
    info.Ogg = bits >= 240;
    info.OggQuality = (info.Ogg && bits - 240 <= 10) ? static_cast<int>(bits - 240) : defaultOggQuality;
    return info;
}

std::string MakeSectionTitle(const std::string &text)
{
    std::string title(SECTION_TITLE_SIZE, ' ');
    // One byte is held back so that the carriage return always fits, even after a text that had to
    // be cut.
    const size_t length = std::min<size_t>(text.size(), SECTION_TITLE_SIZE - 1);
    std::memcpy(title.data(), text.data(), length);
    title[length] = '\r';
    // Filler goes only behind the carriage return. A 10-character text has its return at 10,
    // spaces up to 123 and 0xFC from 124 on; a 130-character text gets filler only from 131.
    for (size_t i = 124; i < SECTION_TITLE_SIZE; ++i)
        if (i > length)
            title[i] = static_cast<char>(0xFC);
    return title;
}

std::string DefaultTitleText(const std::string &colour1, const std::string &colour2, double dateTime)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(dateTime, year, month, day);
    DecodeTime(dateTime, hour, minute, second, msec);
    char date[32], time[32];
    std::snprintf(date, sizeof date, "%02d.%02d.%04d", day, month, year);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", hour, minute, second);
    return colour1 + date + "|" + colour2 + time;
}

// Counterpart of MakeSectionTitle: the text ends before the first carriage return, or fills the
// whole field if there is none.
std::string TitleText(const char *title, size_t size)
{
    const char *cr = static_cast<const char *>(std::memchr(title, '\r', size));
    return std::string(title, cr ? static_cast<size_t>(cr - title) : size);
}

// A name exists only when the text holds exactly three percent signs, and it is what follows the
// last: "a%b%c%Name" gives "Name". Two or four signs give an empty string.
std::string SectionNameOf(const std::string &titleText)
{
    if (std::count(titleText.begin(), titleText.end(), '%') != 3)
        return std::string();
    return titleText.substr(titleText.rfind('%') + 1);
}

std::string DocumentTickerItem(const std::string &colour, const std::string &name)
{
    std::string shown = name;
    // The bar separates ticker items, so one inside a name would split the item in two.
    std::replace(shown.begin(), shown.end(), '|', ' ');
    return colour + shown + "|";
}

std::string SectionTickerText(const std::string &docText, const std::string &colour3, int32_t number,
                              const std::string &titleText)
{
    // Only the title is converted to UTF-8 here; docText and colour3 are joined as they come.
    return docText + colour3 + "(Section: " + std::to_string(number) + ")|" + TitleCodePage::ToUtf8(titleText);
}

int64_t FindDirectoryMagic(TStream &stream, int64_t end, int64_t limit, bool requireAcceptedRate)
{
    // Positions end - 4 down to end - limit - 1 are candidates; read them and the word after the
    // lowest one in one go.
    const int64_t first = std::max<int64_t>(0, end - limit - 1);
    if (end - first < DIRECTORY_HEADER_SIZE)
        return -1;
    std::vector<uint8_t> tail(static_cast<size_t>(end - first));
    stream.Seek(first, soBeginning);
    int64_t got = 0;
    // A read may deliver less than asked, so it is repeated until the buffer is full or the stream
    // ends.
    while (got < static_cast<int64_t>(tail.size())) {
        const int64_t n = stream.Read(tail.data() + got, static_cast<int64_t>(tail.size()) - got);
        if (n < 0) // a read that fails tells nothing of the file: it is no missing directory
            throw EReadError(SReadError, errno, stream.FileNameForErrors());
        if (n == 0)
            break;
        got += n;
    }
    if (got != static_cast<int64_t>(tail.size()))
        return -1;
    // Only positions followed by a whole number of entries can hold the marker.
    for (int64_t pos = end - DIRECTORY_HEADER_SIZE; pos >= first; pos -= SECTION_ENTRY_SIZE) {
        const uint8_t *p = tail.data() + (pos - first);
        if (GetLE32(p) != DIRECTORY_MAGIC)
            continue;
        // The marker's value can also occur by chance in other data; asking for a plausible rate
        // in the next word weeds out such hits.
        if (requireAcceptedRate && !IsAcceptedSampleRate(GetLE32(p + 4) & 0xFFFF))
            continue;
        return pos;
    }
    return -1;
}

// The size must be exactly a header plus whole entries, and the marker must come first. A header
// alone is valid and gives no entries. The sample rate is not checked here.
std::optional<SectionDirectory> SectionDirectory::Parse(const uint8_t *bytes, size_t size)
{
    if (size < DIRECTORY_HEADER_SIZE || (size - DIRECTORY_HEADER_SIZE) % SECTION_ENTRY_SIZE != 0)
        return std::nullopt;
    if (GetLE32(bytes) != DIRECTORY_MAGIC)
        return std::nullopt;
    SectionDirectory directory;
    directory.FormatWord = GetLE32(bytes + 4);
    for (size_t offset = DIRECTORY_HEADER_SIZE; offset < size; offset += SECTION_ENTRY_SIZE)
        directory.Entries.push_back(DecodeSectionEntry(bytes + offset));
    return directory;
}

std::optional<SectionDirectory> SectionDirectory::ParseFooter(const uint8_t *bytes, size_t size)
{
    if (size < DIRECTORY_HEADER_SIZE)
        return std::nullopt;
    // Integer division rounds down to whole entries, so an incomplete entry at the end is dropped
    // instead of making Parse refuse the footer.
    return Parse(bytes, DIRECTORY_HEADER_SIZE + (size - DIRECTORY_HEADER_SIZE) / SECTION_ENTRY_SIZE * SECTION_ENTRY_SIZE);
}

std::optional<SectionDirectory> SectionDirectory::ReadFrom(TStream &stream, int64_t end, int64_t limit,
                                                           int64_t *position)
{
    int64_t pos = FindDirectoryMagic(stream, end, limit, true);
    // A directory of more entries than the window holds: earlier versions wrote such directories
    // without a cap on the number of sections.
    if (pos < 0 && limit < DIRECTORY_SCAN_LIMIT_DEEPEST && end - limit - 1 > 0)
        pos = FindDirectoryMagic(stream, end, DIRECTORY_SCAN_LIMIT_DEEPEST, true);
    if (pos < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(end - pos));
    stream.Seek(pos, soBeginning);
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    auto directory = Parse(bytes.data(), bytes.size());
    // The caller's position is written only on success and keeps its old value otherwise.
    if (directory && position)
        *position = pos;
    return directory;
}

std::string SectionDirectory::Bytes() const
{
    std::string bytes(DIRECTORY_HEADER_SIZE + SECTION_ENTRY_SIZE * Entries.size(), '\0');
    auto *p = reinterpret_cast<uint8_t *>(bytes.data());
    PutLE32(p, DIRECTORY_MAGIC);
    PutLE32(p + 4, FormatWord);
    for (size_t i = 0; i < Entries.size(); ++i)
        EncodeSectionEntry(Entries[i], p + DIRECTORY_HEADER_SIZE + SECTION_ENTRY_SIZE * i);
    return bytes;
}

// Gives the number of the last live entry in directory order, not a tally: live entries numbered
// 1, 2 and 4 give 4. Without live entries the result is 0.
int SectionDirectory::SectionCount() const
{
    int count = 0;
    for (const auto &entry : Entries)
        if (IsLiveSection(entry.Number))
            count = entry.Number;
    return count;
}

int SectionDirectory::FirstLiveIndex() const
{
    for (size_t i = 0; i < Entries.size(); ++i)
        if (IsLiveSection(Entries[i].Number))
            return static_cast<int>(i);
    return -1;
}

int SectionDirectory::IndexOfNumber(int32_t number) const
{
    for (size_t i = 0; i < Entries.size(); ++i)
        if (Entries[i].Number == number)
            return static_cast<int>(i);
    return -1;
}

bool SectionDirectory::HasIrregularEntry() const
{
    return std::any_of(Entries.begin(), Entries.end(),
                       [](const TSectionEntry &e) { return IsIrregularSection(e.Number); });
}

// Irregular entries are exempt, as their ranges are not judged. For the others an empty range is
// allowed, and End may equal limit.
bool SectionDirectory::RangesWithin(int64_t limit) const
{
    for (const auto &entry : Entries) {
        if (IsIrregularSection(entry.Number))
            continue;
        if (entry.Start > entry.End || static_cast<int64_t>(entry.End) > limit)
            return false;
    }
    return true;
}

namespace {
// Offset of the marker in a footer file read four bytes at a time from the start, or -1.
int64_t FooterMagicOffset(TStream &stream, int64_t size)
{
    stream.Seek(0, soBeginning);
    uint8_t word[4];
    // Only offsets divisible by four are tried, and the first match counts.
    for (int64_t offset = 0; offset + 4 <= size; offset += 4) {
        const int64_t n = stream.Read(word, 4);
        if (n < 0) // a failed read is no footer without a marker
            throw EReadError(SReadError, errno, stream.FileNameForErrors());
        if (n != 4)
            return -1;
        if (GetLE32(word) == DIRECTORY_MAGIC)
            return offset;
    }
    return -1;
}
} // namespace

void WriteFooterFileEntry(const std::string &footerFile, int32_t number, int64_t start, int64_t end,
                          uint32_t missingWord, const std::string &defaultTitle)
{
    std::unique_ptr<TFileStream> stream;
    if (FileExists(footerFile))
        stream = std::make_unique<TFileStream>(footerFile, fmOpenReadWrite | fmShareDenyWrite);
    else
        stream = std::make_unique<TFileStream>(footerFile, fmCreate);
    int64_t size = stream->GetSize();
    int64_t magic = FooterMagicOffset(*stream, size);
    // Without a marker the old content is discarded and the file starts anew with a bare header.
    // This is the only case in which missingWord is used; an existing format word stays as it is.
    if (magic < 0) {
        stream->SetSize(0);
        stream->Seek(0, soBeginning);
        uint8_t header[DIRECTORY_HEADER_SIZE];
        PutLE32(header, DIRECTORY_MAGIC);
        PutLE32(header + 4, missingWord);
        stream->WriteBuffer(header, DIRECTORY_HEADER_SIZE);
        magic = 0;
        size = DIRECTORY_HEADER_SIZE;
    }
    uint8_t bytes[SECTION_ENTRY_SIZE];
    // The bound asks for 12 bytes, not a full entry, because only the number and range are touched
    // here.
    for (int64_t offset = magic + DIRECTORY_HEADER_SIZE; offset + 12 <= size; offset += SECTION_ENTRY_SIZE) {
        stream->Seek(offset, soBeginning);
        stream->ReadBuffer(bytes, 4);
        if (static_cast<int32_t>(GetLE32(bytes)) == number) {
            // Reading the number left the stream at offset + 4, just where Start and End lie.
            // Writing 8 bytes there replaces the range and keeps the number and title.
            PutLE32(bytes, static_cast<uint32_t>(start));
            PutLE32(bytes + 4, static_cast<uint32_t>(end));
            stream->WriteBuffer(bytes, 8);
            return;
        }
    }
    // No entry has this number yet, so a complete one is appended, and only here does defaultTitle
    // apply.
    TSectionEntry entry;
    entry.Number = number;
    entry.Start = static_cast<uint32_t>(start);
    entry.End = static_cast<uint32_t>(end);
    const std::string title = MakeSectionTitle(defaultTitle);
    std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
    EncodeSectionEntry(entry, bytes);
    stream->Seek(0, soEnd);
    stream->WriteBuffer(bytes, SECTION_ENTRY_SIZE);
}

// False covers a missing file, no marker, no such entry and any exception on the way, so callers
// cannot tell these apart. Both outputs are set only when true is returned.
bool ReadFooterFileEntry(const std::string &footerFile, int32_t number, int64_t &start, int64_t &end)
{
    if (!FileExists(footerFile))
        return false;
    try {
        TFileStream stream(footerFile, fmOpenRead | fmShareDenyNone);
        const int64_t size = stream.GetSize();
        const int64_t magic = FooterMagicOffset(stream, size);
        if (magic < 0)
            return false;
        uint8_t bytes[12];
        for (int64_t offset = magic + DIRECTORY_HEADER_SIZE; offset + 12 <= size; offset += SECTION_ENTRY_SIZE) {
            stream.Seek(offset, soBeginning);
            stream.ReadBuffer(bytes, 12);
            if (static_cast<int32_t>(GetLE32(bytes)) == number) {
                start = GetLE32(bytes + 4);
                end = GetLE32(bytes + 8);
                return true;
            }
        }
    } catch (const std::exception &) {
        return false;
    }
    return false;
}
