#include "notes/LectureReview.h"

#include "base/Classes.h"
#include "controls/LrRichEdit.h"
#include "notes/AnsiText.h"
#include "notes/NoteParts.h"

#include <QDate>
#include <QLocale>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <exception>

namespace {

struct Parts {
    std::string Strings, Digest, Notes;
};

// The three text parts of each group of offsets the trailer gives (one group for every file
// this program writes); false when a part cannot be read.
bool ReadParts(TStream &stream, const TLectureTrailer &trailer, std::vector<Parts> &groups)
{
    const std::vector<int64_t> &o = trailer.Offsets;
    for (size_t q = 0; q + 3 < o.size(); q += 3) {
        const std::optional<std::string> strings = ExtractLecturePart(stream, o[q], o[q + 1]);
        const std::optional<std::string> digest = ExtractLecturePart(stream, o[q + 1], o[q + 2]);
        const std::optional<std::string> notes = ExtractLecturePart(stream, o[q + 2], o[q + 3]);
        if (!strings || !digest || !notes)
            return false;
        groups.push_back({*strings, *digest, *notes});
    }
    return true;
}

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

void AppendGroup(const Parts &parts, QTextCursor &cursor, bool &first)
{
    // A Strings part that is not four lines (an audio-only file has an empty one) gives empty
    // header fields and no date, as the notes editor reads it.
    const TStringsPart strings = ParseStringsPart(parts.Strings).value_or(TStringsPart {});

    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(13);
    plain.setFontWeight(QFont::Normal);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);

    auto line = [&](const QString &text, const QTextCharFormat &format) {
        if (!first)
            cursor.insertBlock();
        first = false;
        cursor.insertText(text, format);
    };
    line(QStringLiteral("Course: ") + QStringFromAnsi(strings.Course), bold);
    line(QStringLiteral("Subject: ") + QStringFromAnsi(strings.Subject), bold);
    line(QStringLiteral("Lecturer: ") + QStringFromAnsi(strings.Lecturer), bold);
    if (strings.LectureDate.value_or(0) != 0) {
        const QDate date = QDate(1899, 12, 30).addDays(*strings.LectureDate);
        line(QStringLiteral("Date: ") + QLocale::system().toString(date, QLocale::ShortFormat), bold);
    }
    for (const auto &[heading, bytes] : {std::pair {"Digest: ", &parts.Digest}, std::pair {"Notes: ", &parts.Notes}}) {
        line(QString(), plain);
        line(QString::fromLatin1(heading), bold);
        cursor.setCharFormat(plain);
        cursor.insertFragment(PartFragment(*bytes));
        cursor.setCharFormat(plain);
    }
}

} // namespace

TTrailerRead ComposeLectureText(const std::string &lectureFile, TLrCustomRichEdit &target)
{
    std::vector<Parts> groups;
    try {
        TFileStream stream(lectureFile, fmOpenRead | fmShareDenyWrite);
        TLectureTrailer trailer;
        const TTrailerRead result = ReadLectureTrailer(stream, trailer);
        if (result != TTrailerRead::trFound)
            return result;
        if (!ReadParts(stream, trailer, groups))
            return TTrailerRead::trUnreadable;
    } catch (const std::exception &) {
        return TTrailerRead::trUnreadable;
    }
    target.document()->setDefaultFont(QFont(QStringLiteral("Arial"), 13));
    QTextCursor cursor(target.document());
    cursor.movePosition(QTextCursor::End);
    bool first = target.document()->isEmpty();
    for (const Parts &parts : groups)
        AppendGroup(parts, cursor, first);
    return TTrailerRead::trFound;
}
