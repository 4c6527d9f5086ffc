#pragma once
// Reads RTF as the Windows rich edit control, word processors and our own writer produce it into
// a QTextDocument at a cursor. Untrusted input: the reader never throws, bounds its memory by the
// input size, nests groups without recursion and stops cleanly at truncated or unbalanced input.
#include <QByteArray>

class QTextCursor;

namespace rtf {

// True when the bytes begin (after blanks) with "{\rtf", the mark the control accepts as RTF.
bool LooksLikeRtf(const QByteArray &data);

// Inserts the document read from data at the cursor (replacing its selection). Returns false and
// inserts nothing when the data is not RTF. The final paragraph mark of the input ends the last
// paragraph and adds no empty paragraph of its own.
bool ReadRtf(const QByteArray &data, QTextCursor &cursor);

} // namespace rtf
