#pragma once
// Writes a QTextDocument (or a range of it) as RTF in the dialect of the Windows rich edit
// control: a font and colour table, one \par after every paragraph, runs that name only what
// changed, legacy \pn numbering, HYPERLINK fields, and pictures and objects read from a file
// written back unchanged. The output is deterministic.
#include <QByteArray>

class QTextDocument;

namespace rtf {

// Writes the characters from position "from" up to "to" (-1: the end of the document). With
// objectsAsBlanks, pictures and objects are written as blanks.
QByteArray WriteRtf(const QTextDocument *document, int from = 0, int to = -1, bool objectsAsBlanks = false);

} // namespace rtf
