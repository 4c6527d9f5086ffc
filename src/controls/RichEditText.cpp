/*
 * Trims detected addresses to their real end and turns the line breaks of plain text into
 * paragraphs at a cursor.
 */
#include "controls/RichEditText.h"

#include <QTextCharFormat>
#include <QTextCursor>

namespace richedit {

const QRegularExpression &UrlPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:(?:https?|ftp|file)://|mailto:|news:|www\\.)[^\\s<>\"{}|\\\\^`]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

int TrimmedUrlLength(const QString &text, int start, int length)
{
    while (length > 0 && QStringLiteral(".,;:!?)'").contains(text.at(start + length - 1)))
        --length;
    return length;
}

void InsertPlain(QTextCursor &cursor, const QString &text, const QTextCharFormat *format)
{
    // Gathers the text of one paragraph, so flush has to run before each insertBlock and once
    // after the loop.
    QString piece;
    auto flush = [&] {
        if (!piece.isEmpty()) {
            if (format)
                cursor.insertText(piece, *format);
            else
                cursor.insertText(piece);
        }
        piece.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar::ParagraphSeparator) {
            flush();
            // Skipping the LF keeps a CR LF pair from making two paragraphs.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            cursor.insertBlock();
        } else if (c.unicode() != 0) {
            piece += c;
        }
    }
    flush();
}

} // namespace richedit
