/*
 * Finds and decodes the directory at the end of a cassette file, and builds the titles of imported
 * sections. ReadImportTarget opens the file and calls Read, which takes the marker's offset from
 * FindCassetteMarker, loads the bytes from there to the end and passes them to Parse. A nullopt
 * from any of these steps surfaces in ReadImportTarget as a filled failure report. The two title
 * functions work on strings alone and share no state with the reading side.
 */
#include "conversion/CassetteDirectory.h"
#include "conversion/TitleCodePage.h"

#include "Components/Uc/UcSystem.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "conversion/ConverterReport.h"

#include <algorithm>
#include <cstdio>

namespace {

uint32_t GetLE32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int64_t GetLE64(const uint8_t *p)
{
    return static_cast<int64_t>(uint64_t(GetLE32(p)) | uint64_t(GetLE32(p + 4)) << 32);
}

std::string TwoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value % 100);
    return text;
}

} // namespace

int TCassetteDirectory::ValidCount() const
{
    // Deleted sections and number 0 are passed over: entries numbered 1, 0xFFFF and 2 count as 2.
    return static_cast<int>(std::count_if(Entries.begin(), Entries.end(), [](const TCassetteEntry &e) { return e.Valid(); }));
}

std::optional<TCassetteDirectory> TCassetteDirectory::Parse(const uint8_t *bytes, size_t size)
{
    if (size < 8 || GetLE32(bytes) != Cassette::DIRECTORY_MAGIC)
        return std::nullopt;
    TCassetteDirectory dir;
    dir.Bytes.assign(bytes, bytes + size);
    dir.FormatWord = GetLE32(bytes + 4);
    dir.Version = static_cast<int>(dir.FormatWord >> 28);
    // Example: the format word 0x1210AC44 gives version 1, 2 channels, 16 bits and, from its low
    // half, a rate of 44100.
    dir.Channels = ((dir.FormatWord >> 24) & 0xF) == 2 ? 2 : 1;
    dir.Bits = ((dir.FormatWord >> 16) & 0xFF) == 16 ? 16 : 8;
    size_t at = 8;
    if (dir.Version == 2) {
        if (size < 12)
            return std::nullopt;
        dir.SampleRate = GetLE32(bytes + 8);
        at = 12;
    } else {
        dir.SampleRate = dir.FormatWord & 0xFFFF;
    }
    const bool wide = dir.Version != 0;
    const size_t entrySize = wide ? Cassette::ENTRY_SIZE_64 : Cassette::ENTRY_SIZE_32;
    // The size checks above keep at <= size, so this unsigned subtraction cannot wrap. With
    // version 1 and 256 bytes, one entry fills 8 to 155 and the 100 bytes left over stay only in
    // Bytes.
    for (; size - at >= entrySize; at += entrySize) {
        const uint8_t *p = bytes + at;
        TCassetteEntry entry;
        entry.Number = GetLE32(p);
        entry.Start = wide ? GetLE64(p + 4) : GetLE32(p + 4);
        entry.End = wide ? GetLE64(p + 12) : GetLE32(p + 8);
        // Counting back from the entry's end suits both layouts: the title starts at offset 12 of
        // 140 or 20 of 148.
        const uint8_t *title = p + entrySize - Cassette::TITLE_SIZE;
        entry.Title.assign(reinterpret_cast<const char *>(title), Cassette::TITLE_SIZE);
        dir.Entries.push_back(std::move(entry));
    }
    return dir;
}

int64_t FindCassetteMarker(TStream &stream, int64_t size)
{
    if (size < 4)
        return -1;
    const int64_t from = std::max<int64_t>(0, size - Cassette::DIRECTORY_SCAN_LIMIT_LONG - 1);
    std::vector<uint8_t> tail(static_cast<size_t>(size - from));
    stream.SetPosition(from);
    stream.ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
    // Going backwards, the match nearest the end wins, so a 0xFE audio byte just before the marker
    // does not pull the offset forward into the audio.
    for (int64_t i = static_cast<int64_t>(tail.size()) - 4; i >= 0; --i)
        if (GetLE32(tail.data() + i) == Cassette::DIRECTORY_MAGIC)
            return from + i;
    return -1;
}

std::optional<TCassetteDirectory> TCassetteDirectory::Read(TStream &stream)
{
    const int64_t size = stream.GetSize();
    const int64_t marker = FindCassetteMarker(stream, size);
    if (marker < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size - marker));
    stream.SetPosition(marker);
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    auto dir = Parse(bytes.data(), bytes.size());
    // Parse sees only bytes, so the file offsets are set here; TCassetteOutput::Open refuses a
    // directory whose MarkerPos is still -1.
    if (dir) {
        dir->MarkerPos = marker;
        dir->FileEnd = size;
    }
    return dir;
}

std::optional<TCassetteDirectory> ReadImportTarget(const std::string &fileName, TConverterReport &failure)
{
    try {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
        if (auto dir = TCassetteDirectory::Read(stream))
            return dir;
        // Also reached when a marker is found but the words after it are cut short.
        failure = {19, fileName, "198", "[DoImport]: File Corrupted: " + fileName};
    } catch (const EFOpenError &) {
        failure = {10, fileName, "197", "[DoImport]: Cannot Open File: " + fileName};
    } catch (const EStreamError &) {
        // The file shrank or could not be read while its tail was scanned.
        failure = {19, fileName, "198", "[DoImport]: File Corrupted: " + fileName};
    }
    return std::nullopt;
}

std::string MakeConverterTitle(const std::string &ansiName, TDateTime now)
{
    int year, month, day, hour, minute, second, msec;
    DecodeDate(now, year, month, day);
    DecodeTime(now, hour, minute, second, msec);
    char yearText[8];
    std::snprintf(yearText, sizeof yearText, "%04d", year % 10000);
    const std::string head = std::string(Cassette::TITLE_COLOUR) + TwoDigits(day) + "." + TwoDigits(month) + "." +
                             yearText + "|" + Cassette::TITLE_COLOUR + TwoDigits(hour) + ":" + TwoDigits(minute) +
                             ":" + TwoDigits(second) + "|" + Cassette::TITLE_COLOUR;
    // The head takes 44 bytes, since each date and time field has a fixed width; that leaves 128 -
    // 44 - 1 = 83 for the name.
    const size_t room = Cassette::TITLE_SIZE - head.size() - 1;
    std::string title = head + ansiName.substr(0, room) + "\r";
    // size() + 1 is the 1-based position about to be filled. A 10-byte name ends at 55 with its
    // CR, then come 69 blanks and four 0xFC.
    while (title.size() < Cassette::TITLE_SIZE)
        title += title.size() + 1 > 124 ? '\xFC' : ' ';
    return title;
}

std::string ImportedSectionName(bool titleFromTag, const std::string &tagTitle, const std::string &sourceFile)
{
    if (titleFromTag && !tagTitle.empty())
        return TitleCodePage::CleanName(tagTitle);
    std::string name = ExtractFileName(sourceFile);
    // Only the last extension goes: "a.b.mp3" becomes "a.b".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return TitleCodePage::CleanName(TitleCodePage::FromUtf8(name));
}
