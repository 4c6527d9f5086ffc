/*
 * Scans RTF byte by byte and writes text, formats and paragraphs at a cursor, all within one edit
 * block. An opening brace saves a copy of the group state and a closing one restores it; control
 * words are looked up in the keyword table and handed to the keyword handler, while other bytes go
 * where the current destination sends them. Body text gathers as undecoded bytes along with the
 * code page in force at the first of them, so braces and control words flush it before they change
 * the state.
 */
#include "controls/rtf/RtfReader.h"

#include "controls/rtf/RtfReaderParts.h"
#include "base/SysUtils.h"

#include <QTextCursor>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace rtf {

bool LooksLikeRtf(const QByteArray &data)
{
    int i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

namespace reading {

void Reader::run()
{
    st.fmt.setFontPointSize(12);
    st.codePage = ansiCodePage;
    while (pos < in.size()) {
        char c = in[pos];
        if (c == '{') {
            // Called before pos moves on, because openGroup records pos as the index of the brace.
            openGroup();
            ++pos;
        } else if (c == '}') {
            closeGroup();
            ++pos;
            // The document ends with its outermost group; bytes after it are not text.
            if (stack.empty() && overflow == 0)
                break;
        } else if (c == '\\') {
            ++pos;
            if (pos >= in.size())
                break;
            char n = in[pos];
            if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z'))
                controlWord();
            else {
                ++pos;
                controlSymbol(n);
            }
        } else {
            ++pos;
            textByte(c);
        }
    }
    // Truncated input: close what is still open so that pending pictures and fields end.
    while (!stack.empty())
        closeGroup();
    flushBytes();
    flushText();
    // Covers input whose last text is followed by no paragraph mark: that paragraph still gets its
    // properties.
    if (!pendingPar && textSincePar)
        applyPara(lastTextPara);
}

void Reader::openGroup()
{
    flushBytes();
    skipChars = 0;
    // Groups nested too deep are counted but not saved. While the count is above zero, text and
    // control words are ignored, and closeGroup takes closing braces off this count before it
    // touches the stack.
    if (overflow > 0 || depth() >= kMaxDepth) {
        ++overflow;
        return;
    }
    stack.push_back(st);
    st.groupStart = pos;
    starPending = false;
}

void Reader::closeGroup()
{
    flushBytes();
    skipChars = 0;
    starPending = false;
    if (overflow > 0) {
        --overflow;
        return;
    }
    if (stack.empty())
        return; // an unbalanced closing brace
    // Pictures, objects and fields remember the depth at which they began. They are compared with
    // the depth before the pop, so that a nested group's end does not finish them early.
    const int d = depth();
    if (st.dest == Dest::Pict && pict.depth == d)
        finishPict();
    if (!objects.empty() && objects.back().depth == d)
        finishObject();
    if (!fields.empty() && fields.back().depth == d)
        fields.pop_back();
    // Accepts a font name that its group ends without a semicolon.
    if (st.dest == Dest::FontTable && currentFontEntry >= 0 && !fontNameBytes.trimmed().isEmpty()) {
        fonts[currentFontEntry].name = fontTableName(currentFontEntry);
        fontNameBytes.clear();
    }
    const bool leavingFontTable = st.dest == Dest::FontTable && stack.back().dest != Dest::FontTable;
    // pnTarget is one less than the depth of the \pn group. With \pn at depth 2 it is 1, so the
    // end of a \pntxtb group at depth 3 leaves it set.
    if (st.dest == Dest::Pn && pnTarget == d - 1)
        pnTarget = -1;
    if (st.fmt != stack.back().fmt)
        markFormat();
    st = std::move(stack.back());
    stack.pop_back();
    // The default font can be applied only now, since \deff precedes the table that describes the
    // font.
    if (leavingFontTable && st.font < 0)
        setFont(defaultFont);
}

void Reader::controlWord()
{
    // Text gathered so far belongs to the format in force before this word.
    flushBytes();
    const int start = pos;
    while (pos < in.size() && ((in[pos] >= 'a' && in[pos] <= 'z') || (in[pos] >= 'A' && in[pos] <= 'Z')))
        ++pos;
    // Only 32 letters are looked up, more than the longest keyword has, but pos still passes the
    // whole word.
    std::string_view word(in.constData() + start, size_t(std::min(pos - start, 32)));
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    // A minus sign belongs to the parameter only if a digit follows; otherwise it remains in the
    // input as text.
    if (pos < in.size() && in[pos] == '-' && pos + 1 < in.size() && in[pos + 1] >= '0' && in[pos + 1] <= '9') {
        negative = true;
        ++pos;
    }
    while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9') {
        hasParam = true;
        // Further digits are consumed but no longer added, which keeps the value within 64 bits;
        // it is then cut to the int range.
        if (value < 100000000000LL)
            value = value * 10 + (in[pos] - '0');
        ++pos;
    }
    // One space ends the word and is not text; a second one is.
    if (pos < in.size() && in[pos] == ' ')
        ++pos;
    value = std::min<int64_t>(value, INT32_MAX);
    const int param = negative ? int(-value) : int(value);

    const auto &table = keywords();
    auto it = table.find(word);
    const Kw kw = it == table.end() ? Kw::None : it->second;

    if (kw == Kw::Bin) {
        // Binary data must be stepped over wherever it stands, or its bytes would be parsed.
        flushBytes();
        const bool keep = overflow == 0 && st.dest == Dest::Pict;
        skipBinary(hasParam ? std::max(param, 0) : 0, keep ? &pict.data : nullptr);
        return;
    }
    if (overflow > 0 || st.dest == Dest::Skip)
        return;
    if (skipChars > 0 && kw != Kw::Par) {
        --skipChars;
        return;
    }
    if (starPending) {
        starPending = false;
        // After \* only these destinations are read. Any other word makes the rest of its group
        // skipped, until closeGroup restores the outer destination.
        switch (kw) {
        case Kw::Pn: case Kw::Fldinst: case Kw::Shppict: case Kw::Pict: case Kw::Object: case Kw::Result:
            break;
        default:
            flushBytes();
            st.dest = Dest::Skip;
            return;
        }
    }
    handleKeyword(kw, hasParam, param);
}

void Reader::controlSymbol(char c)
{
    if (overflow > 0 || st.dest == Dest::Skip)
        return;
    if (c == '\'') {
        int hi = pos < in.size() ? HexDigitValue(in[pos]) : -1;
        int lo = pos + 1 < in.size() ? HexDigitValue(in[pos + 1]) : -1;
        if (hi < 0)
            return;
        // With a single hex digit, that digit is the whole value: \'9z gives byte 9 and leaves the
        // z as text.
        if (lo < 0) {
            ++pos;
            lo = hi;
            hi = 0;
        } else {
            pos += 2;
        }
        if (skipChars > 0) {
            --skipChars;
            return;
        }
        const char byte = char(hi * 16 + lo);
        if (st.dest == Dest::FontTable)
            fontNameBytes.append(byte);
        else if (st.dest == Dest::FieldInst) {
            if (!fields.empty())
                fields.back().inst.append(byte);
        } else if (st.dest == Dest::Text) {
            if (pendingBytes.isEmpty())
                pendingBytesCodePage = st.codePage;
            pendingBytes.append(byte);
        } else if (st.dest == Dest::ListText && listText.size() < 64) {
            listText.append(byte);
        }
        return;
    }
    if (c == '*') {
        starPending = true;
        return;
    }
    if (skipChars > 0) {
        --skipChars;
        return;
    }
    switch (c) {
    case '\\': case '{': case '}': textByte(c); break;
    case '~': flushBytes(); appendChar(QChar(0x00A0)); break;
    case '-': flushBytes(); appendChar(QChar(0x00AD)); break;
    case '_': flushBytes(); appendChar(QChar(0x2011)); break;
    // A backslash before a line break acts as \par. Of a CR LF pair this takes the CR and textByte
    // drops the LF, so one paragraph ends.
    case '\r': case '\n':
        flushBytes();
        if (st.dest == Dest::Text)
            endParagraph();
        break;
    case '\t': flushBytes(); appendChar(QChar('\t')); break;
    default: break;
    }
}

void Reader::textByte(char c)
{
    if (overflow > 0)
        return;
    // Raw line breaks are only layout of the source, and they do not use up the fallback count.
    if (c == '\r' || c == '\n' || c == '\0')
        return;
    if (skipChars > 0) {
        --skipChars;
        return;
    }
    switch (st.dest) {
    case Dest::Text:
        if (c == '\t') {
            flushBytes();
            appendChar(QChar('\t'));
            return;
        }
        if (pendingBytes.isEmpty())
            pendingBytesCodePage = st.codePage;
        pendingBytes.append(c);
        break;
    case Dest::FontTable:
        if (c == ';') {
            if (currentFontEntry >= 0)
                fonts[currentFontEntry].name = fontTableName(currentFontEntry);
            fontNameBytes.clear();
        } else {
            fontNameBytes.append(c);
        }
        break;
    case Dest::ColorTable:
        if (c == ';') {
            // An entry without components is stored as an invalid colour, which keeps the indexes
            // right: in ";\red255;" entry 0 is invalid and entry 1 is red.
            colors.push_back(colorGiven ? QColor(red, green, blue) : QColor());
            red = green = blue = 0;
            colorGiven = false;
        }
        break;
    case Dest::FieldInst:
        if (!fields.empty() && fields.back().inst.size() < 65536)
            fields.back().inst.append(c);
        break;
    case Dest::ListText:
        if (listText.size() < 64)
            listText.append(c);
        break;
    case Dest::PnText:
        // The marker text goes to the saved state of the group around \pn, where it outlives the
        // \pn group.
        if (pnTarget >= 0 && pnTarget < depth()) {
            QByteArray &t = pnTextAfter ? stack[size_t(pnTarget)].para.pnAfter : stack[size_t(pnTarget)].para.pnBefore;
            if (t.size() < 16)
                t.append(c);
        }
        break;
    case Dest::Pict: {
        int v = HexDigitValue(c);
        if (v < 0 || pict.data.size() >= kMaxPictureBytes)
            break;
        // Two hex digits make a byte: "4" waits in nibble, then "A" completes 0x4A. Blanks and
        // line breaks between them change nothing.
        if (pict.nibble < 0)
            pict.nibble = v;
        else {
            pict.data.append(char(pict.nibble * 16 + v));
            pict.nibble = -1;
        }
        break;
    }
    default:
        break;
    }
}

void Reader::skipBinary(int64_t count, QByteArray *into)
{
    // A count beyond the input is cut to what is left: \bin1000 with 200 bytes remaining moves
    // 200.
    count = std::min<int64_t>(count, in.size() - pos);
    // Data that would pass the picture limit is left out whole, yet still stepped over.
    if (into && into->size() + count <= kMaxPictureBytes)
        into->append(in.constData() + pos, int(count));
    pos += int(count);
}

} // namespace reading

bool ReadRtf(const QByteArray &data, QTextCursor &cursor)
{
    if (!LooksLikeRtf(data) || cursor.isNull())
        return false;
    // Data is checked before the selection is removed, so a refusal leaves the document as it was.
    // The edit block makes the whole insertion one undo step.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    reading::Reader reader(data, cursor);
    reader.run();
    cursor.endEditBlock();
    return true;
}

} // namespace rtf
