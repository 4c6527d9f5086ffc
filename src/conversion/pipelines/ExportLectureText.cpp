#include "conversion/pipelines/ExportLectureText.h"
#include "platform/PartialFiles.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"
#include "conversion/pipelines/ExportJobs.h"
#include "recorder/LectureFile.h"

#include <QDate>
#include <QLocale>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <exception>
#include <optional>

namespace {

struct Parts {
    std::string Strings, Digest, Notes;
};

std::string ReadRange(TStream &stream, int64_t start, int64_t end)
{
    std::string bytes;
    if (end <= start)
        return bytes;
    bytes.resize(static_cast<size_t>(end - start));
    stream.Seek(start, soBeginning);
    bytes.resize(static_cast<size_t>(std::max<int64_t>(stream.Read(bytes.data(), end - start), 0)));
    return bytes;
}

std::optional<Parts> ReadParts(const std::string &lectureFile)
{
    try {
        TFileStream stream(lectureFile, fmOpenRead | fmShareDenyNone);
        const std::optional<TLectureLayout> layout = FindTrailer(stream);
        if (!layout || !layout->OffsetsInOrder())
            return std::nullopt;
        const TLectureFileTrailer &t = layout->Trailer;
        return Parts {ReadRange(stream, t.StringsOffset, t.DigestOffset), ReadRange(stream, t.DigestOffset, t.NotesOffset),
                      ReadRange(stream, t.NotesOffset, layout->TrailerStart)};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString FromAnsi(const std::string &text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A part's rich text (or plain text when it is not RTF) as a fragment to insert.
QTextDocumentFragment PartFragment(const std::string &bytes)
{
    TLrRichEdit scratch;
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.Seek(0, soBeginning);
    scratch.Lines.LoadFromStream(stream);
    return QTextDocumentFragment(scratch.document());
}

} // namespace

namespace ExportLectureText {

void Compose(const std::string &lectureFile, TLrCustomRichEdit &edit)
{
    const std::optional<Parts> parts = ReadParts(lectureFile);
    if (!parts)
        return;
    const int64_t today = QDate(1899, 12, 30).daysTo(QDate::currentDate());
    const TLectureStrings strings = ParseStringsPart(parts->Strings, today);

    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(13);
    plain.setFontWeight(QFont::Normal);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);

    QTextCursor cursor(edit.document());
    cursor.movePosition(QTextCursor::End);
    bool first = edit.document()->isEmpty();
    auto line = [&](const QString &text, const QTextCharFormat &format) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(text, format);
    };
    line(QStringLiteral("Course: ") + FromAnsi(strings.Course), bold);
    line(QStringLiteral("Subject: ") + FromAnsi(strings.Subject), bold);
    line(QStringLiteral("Lecturer: ") + FromAnsi(strings.Lecturer), bold);
    if (strings.LectureDate != 0) {
        const QDate date = QDate(1899, 12, 30).addDays(strings.LectureDate);
        line(QStringLiteral("Date: ") + QLocale::system().toString(date, QLocale::ShortFormat), bold);
    }
    for (const auto &[heading, bytes] : {std::pair {"Digest: ", &parts->Digest}, std::pair {"Notes: ", &parts->Notes}}) {
        line(QString(), plain);
        line(QString::fromLatin1(heading), bold);
        cursor.setCharFormat(plain);
        cursor.insertFragment(PartFragment(*bytes));
    }
}

bool Write(const std::string &lectureFile, const std::string &target)
{
    TLrRichEdit edit;
    Compose(lectureFile, edit);
    const std::string part = ExportJobs::PartName(target);
    const PartialFiles::Lock writing(part);
    try {
        edit.Lines.SaveToFile(part);
    } catch (const std::exception &) {
        DeleteFile(part);
        return false;
    }
    if (RenameFile(part, target))
        return true;
    DeleteFile(part);
    return false;
}

} // namespace ExportLectureText
