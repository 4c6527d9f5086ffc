#include "recorder/LectureFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/Classes.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "platform/OwnFiles.h"
#include "recorder/ByteOrder.h"
#include "recorder/SectionDirectory.h"

void EncodeTrailer(const TLectureFileTrailer &trailer, uint8_t *bytes)
{
    PutLE32(bytes, trailer.Magic);
    PutLE32(bytes + 4, trailer.StringsOffset);
    PutLE32(bytes + 8, trailer.DigestOffset);
    PutLE32(bytes + 12, trailer.NotesOffset);
}

bool TLectureLayout::OffsetsInOrder() const
{
    const int64_t s = Trailer.StringsOffset, d = Trailer.DigestOffset, n = Trailer.NotesOffset;
    return s <= MAX_LECTURE_FILE_SIZE && s <= d && d <= n && n <= TrailerStart;
}

std::optional<TLectureLayout> FindTrailer(TStream &stream)
{
    const int64_t size = stream.GetSize();
    if (size < TRAILER_SIZE)
        return std::nullopt;
    // Candidates: size - 4 down to size - TRAILER_SCAN_LIMIT - 1; a trailer needs its 16 bytes.
    const int64_t first = std::max<int64_t>(0, size - TRAILER_SCAN_LIMIT - 1);
    std::vector<uint8_t> tail(static_cast<size_t>(size - first));
    stream.Seek(first, soBeginning);
    stream.ReadBuffer(tail.data(), static_cast<int64_t>(tail.size()));
    for (int64_t pos = size - 4; pos >= first; --pos) {
        const uint8_t *p = tail.data() + (pos - first);
        if (GetLE32(p) != TRAILER_MAGIC)
            continue;
        // The magic's bytes also turn up inside a trailer (an audio part whose length ends in
        // 0xFA puts FA FA FA FA at size - 15): a match with no room for its offsets, or whose
        // offsets are out of order, is not the trailer and the scan goes on.
        if (pos + TRAILER_SIZE > size)
            continue;
        TLectureLayout layout;
        layout.FileSize = size;
        layout.TrailerStart = pos;
        layout.Trailer.StringsOffset = GetLE32(p + 4);
        layout.Trailer.DigestOffset = GetLE32(p + 8);
        layout.Trailer.NotesOffset = GetLE32(p + 12);
        if (!layout.OffsetsInOrder())
            continue;
        return layout;
    }
    return std::nullopt;
}

bool IsOggDocumentHead(const uint8_t *bytes, int64_t count)
{
    if (count < 8)
        return false;
    if (std::memcmp(bytes, "OggS", 4) == 0)
        return true;
    return GetLE32(bytes) == DIRECTORY_MAGIC && IsOggFormatWord(GetLE32(bytes + 4));
}

std::string FormatStringsPart(const TLectureStrings &strings)
{
    TStringList list;
    list.Add(strings.Course);
    list.Add(IntToStr(strings.LectureDate));
    list.Add(strings.Subject);
    list.Add(strings.Lecturer);
    return list.Text();
}

std::optional<std::array<std::string, 4>> StringsPartLines(const std::string &text)
{
    TStringList list;
    list.SetText(text);
    const int count = list.Count();
    if (count < 4)
        return std::nullopt;
    const auto isNumber = [](const std::string &line) {
        constexpr int64_t none = INT64_MIN;
        return StrToInt64Def(line, none) != none;
    };
    // Course, subject and lecturer took at least a line each.
    int day = 1;
    for (int i = 1; i <= count - 3; ++i)
        if (isNumber(list[i])) {
            day = i;
            break;
        }
    const auto joined = [&list](int from, int to) {
        std::string text = list[from];
        for (int i = from + 1; i < to; ++i)
            text += " " + list[i];
        return text;
    };
    return std::array<std::string, 4> {joined(0, day), list[day], joined(day + 1, count - 1), list[count - 1]};
}

TLectureStrings ParseStringsPart(const std::string &text, int64_t today)
{
    TLectureStrings strings;
    strings.LectureDate = today;
    const auto lines = StringsPartLines(text);
    if (!lines)
        return strings;
    strings.Course = (*lines)[0];
    strings.LectureDate = StrToInt64Def((*lines)[1], today);
    strings.Subject = (*lines)[2];
    strings.Lecturer = (*lines)[3];
    return strings;
}

namespace {

std::string reasonOfError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "There is no such file.";
    case EACCES:
    case EPERM:
        return "You have no permission to read it.";
    case ENAMETOOLONG:
        return "The path is too long.";
    case ELOOP:
        return "Its symbolic links form a loop.";
    default:
        return std::string(std::strerror(error)) + ".";
    }
}

// Why path cannot be read as a file; empty for a regular file that opens for reading.
std::string reasonNotReadable(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return reasonOfError(errno);
    if (S_ISDIR(st.st_mode))
        return "It is a folder, not a file.";
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
        return "It is a FIFO or a socket, not a file.";
    if (!S_ISREG(st.st_mode))
        return "It is a device, not a file.";
    // Its parts' offsets are 32-bit fields: a larger file cannot be one, whatever it holds.
    if (st.st_size > MAX_LECTURE_FILE_SIZE)
        return "It is larger than 2 GiB, which the format of Lecture files cannot address.";
    // A regular file: opened without blocking, only to learn whether it may be read.
    const int fd = OwnFiles::OpenRegular(path, O_RDONLY);
    if (fd < 0)
        return reasonOfError(errno);
    ::close(fd);
    return {};
}

} // namespace

std::string CannotOpenLectureText(const std::string &path)
{
    std::string reason = reasonNotReadable(path);
    if (reason.empty())
        reason = "It is not a Lecture file, or it is damaged.";
    return "Cannot open specified file: " + path + "\r\n" + reason;
}
