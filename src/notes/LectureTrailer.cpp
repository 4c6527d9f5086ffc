/*
 * Locates the three text parts of a lecture file and cuts out their bytes. One call turns the
 * trailer into four offsets; a later call takes two neighbouring offsets and returns the bytes
 * between them. The forms that take a file name open the file for the length of the call and hand
 * over to the stream forms. Exceptions from reading end here as a result value or an empty
 * optional.
 */
#include "notes/LectureTrailer.h"

#include "base/Classes.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "recorder/LectureFile.h"
#include "recorder/SectionDirectory.h"

#include <algorithm>
#include <array>
#include <exception>

namespace {

// True when the trailer marker's bytes appear anywhere in the last bytes the trailer scan reads:
// the file claims to be a lecture file although no trailer there is usable.
bool TailHoldsTrailerMagic(TStream &stream)
{
    const int64_t size = stream.GetSize();
    // The scan covers one byte more than the limit; a shorter file is read from its start, and an
    // empty one gives an empty tail with no match.
    const int64_t first = std::max<int64_t>(0, size - TRAILER_SCAN_LIMIT - 1);
    std::vector<uint8_t> tail(static_cast<size_t>(size - first));
    stream.Seek(first, soBeginning);
    stream.ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
    const std::array<uint8_t, 4> magic {0xFA, 0xFA, 0xFA, 0xFA};
    return std::search(tail.begin(), tail.end(), magic.begin(), magic.end()) != tail.end();
}

// The name the user gave section 1 in the directory that ends where the Strings part begins.
std::string FirstSectionName(TStream &stream, int64_t stringsOffset)
{
    const std::optional<SectionDirectory> directory =
        SectionDirectory::ReadFrom(stream, stringsOffset, DIRECTORY_SCAN_LIMIT_LONG);
    if (!directory)
        return {};
    // A missing directory or section 1 gives an empty name, so the caller still adds one name for
    // its group.
    const int index = directory->IndexOfNumber(1);
    if (index < 0)
        return {};
    return SectionNameOf(TitleText(directory->Entries[static_cast<size_t>(index)].Title));
}

bool ParseOffset(const std::string &text, int64_t &value)
{
    // Eighteen digits stay below the int64_t maximum of 9223372036854775807, so stoll cannot
    // overflow; a sign or a blank is refused too.
    if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = std::stoll(text);
    return true;
}

} // namespace

std::string TrailerReadMessage(TTrailerRead result)
{
    switch (result) {
    case TTrailerRead::trDamaged:
        return "The lecture file is damaged: its notes cannot be found.";
    case TTrailerRead::trTooLarge:
        return "The notes of this lecture file are too large to be shown.";
    case TTrailerRead::trUnreadable:
        return "The lecture file cannot be read.";
    case TTrailerRead::trFound:
    case TTrailerRead::trNoTrailer:
        break;
    }
    return {};
}

TTrailerRead ReadLectureTrailer(TStream &stream, TLectureTrailer &trailer)
{
    trailer = {};
    try {
        const std::optional<TLectureLayout> layout = FindTrailer(stream);
        // FindTrailer gives nothing both for a file without a trailer and for one whose trailer is
        // unusable; the marker bytes tell the two apart.
        if (!layout)
            return TailHoldsTrailerMagic(stream) ? TTrailerRead::trDamaged : TTrailerRead::trNoTrailer;
        const TLectureFileTrailer &t = layout->Trailer;
        const int64_t offsets[] = {t.StringsOffset, t.DigestOffset, t.NotesOffset, layout->TrailerStart};
        // Four offsets bound three parts: 1000, 1200, 5000 and 9000 give sizes of 200, 3800 and
        // 4000 bytes. One part over the limit refuses the file while trailer is still empty.
        for (int i = 0; i < 3; ++i)
            if (offsets[i + 1] - offsets[i] > MAX_LECTURE_PART_SIZE)
                return TTrailerRead::trTooLarge;
        trailer.Offsets.assign(std::begin(offsets), std::end(offsets));
        trailer.Names.push_back(FirstSectionName(stream, t.StringsOffset));
        return TTrailerRead::trFound;
    } catch (const std::exception &) {
        // Reading the section name can fail after the offsets were stored, so they are dropped
        // again.
        trailer = {};
        return TTrailerRead::trUnreadable;
    }
}

TTrailerRead ReadLectureTrailer(const std::string &fileName, TStringList &names, TStringList &offsets)
{
    names.Clear();
    offsets.Clear();
    TLectureTrailer trailer;
    TTrailerRead result = TTrailerRead::trUnreadable;
    try {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        result = ReadLectureTrailer(stream, trailer);
    } catch (const std::exception &) {
        return TTrailerRead::trUnreadable;
    }
    // Any result but trFound leaves trailer empty, so the lists stay empty without a test of
    // result.
    for (const int64_t offset : trailer.Offsets)
        offsets.Add(IntToStr(offset));
    for (const std::string &name : trailer.Names)
        names.Add(name);
    return result;
}

std::optional<std::string> ExtractLecturePart(TStream &stream, int64_t start, int64_t end)
{
    try {
        const int64_t size = stream.GetSize();
        // Cutting comes before the size test: in a stream of 100 bytes, 90 to 150 becomes 90 to
        // 100 and yields 10 bytes, while 120 to 150 becomes 100 to 100 and yields an empty text,
        // not a failure.
        start = std::clamp<int64_t>(start, 0, size);
        end = std::clamp<int64_t>(end, 0, size);
        if (end <= start)
            return std::string();
        if (end - start > MAX_LECTURE_PART_SIZE)
            return std::nullopt;
        std::string bytes(static_cast<size_t>(end - start), '\0');
        stream.Seek(start, soBeginning);
        stream.ReadBuffer(bytes.data(), end - start);
        return bytes;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<std::string> ExtractLecturePart(const std::string &fileName, const std::string &start,
                                              const std::string &end)
{
    int64_t from = 0, to = 0;
    if (!ParseOffset(start, from) || !ParseOffset(end, to))
        return std::nullopt;
    try {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        return ExtractLecturePart(stream, from, to);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
