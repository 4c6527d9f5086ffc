#pragma once
// Text routines the rich edit's files share: the web and mail addresses it detects, and plain
// text put into its document.
#include <QRegularExpression>
#include <QString>

class QTextCharFormat;
class QTextCursor;

namespace richedit {

// Web and mail addresses in the text, found as the 2.0 control finds them.
const QRegularExpression &UrlPattern();
// The range of a detected address, without the punctuation that usually ends a sentence.
int TrimmedUrlLength(const QString &text, int start, int length);
// Inserts text at the cursor, each CR, LF, CR LF or paragraph separator a new paragraph and NUL
// characters left out; in the given format, else in the cursor's.
void InsertPlain(QTextCursor &cursor, const QString &text, const QTextCharFormat *format = nullptr);

} // namespace richedit
