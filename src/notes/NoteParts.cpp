/*
 * Turns header fields into the text of a Strings part and back, reads and writes part files whole,
 * and judges whether a document's parts hold anything typed. Writing first reads the file to
 * compare, and the judging uses the same reader and parser. Failures to read or write come back as
 * an empty optional or false.
 */
#include "NoteParts.h"

#include <QByteArray>
#include <cerrno>
#include <QTextCursor>
#include <QTextDocument>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "controls/rtf/RtfReader.h"
#include "platform/Files.h"
#include "recorder/LectureFile.h"
#include "recorder/WorkingFiles.h"

TNotePartNames NotePartNames(const std::string &baseName, int index)
{
    const auto files = WorkingFiles::NotesPartFiles(baseName, index);
    return {files[0], files[1], files[2]};
}

std::string StringsPartBytes(const std::string &course, int32_t lectureDate, const std::string &subject,
                             const std::string &lecturer)
{
    return course + "\r\n" + std::to_string(lectureDate) + "\r\n" + subject + "\r\n" + lecturer + "\r\n";
}

std::optional<TStringsPart> ParseStringsPart(const std::string &bytes)
{
    const auto lines = StringsPartLines(bytes);
    if (!lines)
        return std::nullopt;
    TStringsPart part;
    part.Course = (*lines)[0];
    part.Subject = (*lines)[2];
    part.Lecturer = (*lines)[3];
    // Marks a failed conversion, so a date line of 0 still counts as a date; the line -2147483648
    // itself reads as no date.
    constexpr int notANumber = INT32_MIN;
    const int date = StrToIntDef((*lines)[1], notANumber);
    if (date != notANumber)
        part.LectureDate = date;
    return part;
}

std::optional<std::string> ReadPartFile(const std::string &path, int *error)
{
    // Through the file streams: a part file is a working file, read only when it is a regular
    // file of this user, never through a link planted under its name.
    if (error)
        *error = 0;
    try {
        TFileStream file(path, fmOpenRead | fmShareDenyWrite);
        std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
        file.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return bytes;
    } catch (const Exception &e) {
        // A failure without a system code is reported as EIO, so error is never 0 when nothing is
        // returned.
        if (error)
            *error = ErrorCodeOf(e) != 0 ? ErrorCodeOf(e) : EIO;
        return std::nullopt;
    }
}

bool WriteChangedPart(const std::string &path, const std::string &bytes)
{
    // A missing or unreadable file gives nothing, which equals no bytes, not even empty ones, so
    // the part is then written.
    if (ReadPartFile(path) == bytes)
        return true;
    if (!Files::WriteFileAtomically(path, bytes))
        return false;
    WorkingFiles::HideFile(path);
    return true;
}

bool NotesHoldText(const std::array<std::string, 3> &parts)
{
    std::array<std::optional<std::string>, 3> bytes;
    // The text "?" counts as typed in each place: as a Strings part it has too few lines, and as a
    // Digest or Notes part it is not RTF.
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty() && FileSizeOf(parts[i]) > 0)
            bytes[i] = ReadPartFile(parts[i]).value_or("?"); // unreadable: something is there
    if (bytes[0]) {
        const auto strings = ParseStringsPart(*bytes[0]);
        if (!strings || !strings->Course.empty() || !strings->Subject.empty() || !strings->Lecturer.empty())
            return true;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!bytes[i])
            continue;
        const QByteArray rtf = QByteArray::fromStdString(*bytes[i]);
        if (!rtf::LooksLikeRtf(rtf))
            return true;
        // RTF can have a size and yet show no text, so it is parsed, and only what remains after
        // trimming blanks counts.
        QTextDocument document;
        QTextCursor cursor(&document);
        // A picture stands in the text as the object replacement character, which is no blank.
        if (!rtf::ReadRtf(rtf, cursor) || !document.toPlainText().trimmed().isEmpty())
            return true;
    }
    return false;
}

int64_t NotesSize(const TNotePartNames &names)
{
    int64_t total = 0;
    for (const std::string *path : {&names.Strings, &names.Digest, &names.Notes}) {
        const int64_t size = FileSizeOf(*path);
        // A size of 0 or below adds nothing, so no negative value can lower the sum.
        if (size > 0)
            total += size;
    }
    return total;
}
