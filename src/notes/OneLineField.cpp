/*
 * Turns line breaks into blanks, through a validator that rewrites the text instead of refusing
 * it.
 */
#include "OneLineField.h"

#include <QLineEdit>

QString OneLineText(const QString &text, int *position)
{
    QString line;
    line.reserve(text.size());
    const int at = position ? *position : 0;
    int moved = at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool crLf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        const bool lineBreak = c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
                               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        // In "a", CR, LF, "b", position 3 (before b) becomes 2, while position 2, between the
        // pair, stays 2 and so lands after the blank.
        if (crLf) {
            // Two characters become one blank: a position after them moves back by one.
            if (i + 1 < at)
                --moved;
            line += u' ';
            ++i;
        } else {
            line += lineBreak ? QChar(u' ') : c;
        }
    }
    if (position)
        *position = moved;
    return line;
}

QValidator::State TOneLineValidator::validate(QString &input, int &position) const
{
    input = OneLineText(input, &position);
    return Acceptable;
}

// setValidator does not take ownership, so the edit is made the validator's parent and deletes it.
void KeepOneLine(QLineEdit *edit) { edit->setValidator(new TOneLineValidator(edit)); }
