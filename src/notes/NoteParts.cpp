#include "NoteParts.h"

#include <QFile>
#include <cstdio>

#include "base/StringList.h"
#include "base/SysUtils.h"
#include "platform/Files.h"

TNotePartNames NotePartNames(const std::string &baseName, int index)
{
    const std::string name = ExtractFileName(baseName);
    const auto dot = name.rfind('.');
    const size_t cut = dot == std::string::npos ? baseName.size() : baseName.size() - (name.size() - dot);
    const std::string stem = baseName.substr(0, cut);
    const std::string suffix = "_" + std::to_string(index) + baseName.substr(cut);
    return {stem + "_Strings" + suffix, stem + "_Digest" + suffix, stem + "_Notes" + suffix};
}

std::string StringsPartBytes(const std::string &course, int32_t lectureDate, const std::string &subject,
                             const std::string &lecturer)
{
    return course + "\r\n" + std::to_string(lectureDate) + "\r\n" + subject + "\r\n" + lecturer + "\r\n";
}

std::optional<TStringsPart> ParseStringsPart(const std::string &bytes)
{
    TStringList lines;
    lines.SetText(bytes);
    if (lines.Count() != 4)
        return std::nullopt;
    TStringsPart part;
    part.Course = lines[0];
    part.Subject = lines[2];
    part.Lecturer = lines[3];
    constexpr int notANumber = INT32_MIN;
    const int date = StrToIntDef(lines[1], notANumber);
    if (date != notANumber)
        part.LectureDate = date;
    return part;
}

std::optional<std::string> ReadPartFile(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll().toStdString();
}

bool MovePartFile(const std::string &from, const std::string &to)
{
    if (from == to)
        return true;
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Another file system: copy through a temporary file beside the target, then drop the source.
    const auto bytes = ReadPartFile(from);
    if (!bytes || !Files::WriteFileAtomically(to, *bytes))
        return false;
    std::remove(from.c_str());
    return true;
}

int64_t NotesSize(const TNotePartNames &names)
{
    int64_t total = 0;
    for (const std::string *path : {&names.Strings, &names.Digest, &names.Notes}) {
        const int64_t size = FileSizeOf(*path);
        if (size > 0)
            total += size;
    }
    return total;
}
