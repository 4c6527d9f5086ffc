// The RTF reader's text and paragraphs going into the document: text bytes decoded in their code
// page, runs of one format, paragraph marks with their alignment, indents, spacing and lists.
#include "controls/rtf/RtfReaderParts.h"

#include "controls/rtf/RtfCodePage.h"
#include "controls/rtf/RtfFormat.h"

#include <QTextBlock>
#include <QTextList>

#include <algorithm>
#include <utility>

namespace rtf::reading {

QTextListFormat::Style listStyleOf(int numbering)
{
    switch (numbering) {
    case 2: return QTextListFormat::ListDecimal;
    case 3: return QTextListFormat::ListLowerAlpha;
    case 4: return QTextListFormat::ListUpperAlpha;
    case 5: return QTextListFormat::ListLowerRoman;
    case 6: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
    }
}

// Only the text before the first tab counts. Its first character decides: a digit means arabic,
// letters mean a roman or alphabetic list, and an empty marker or a symbol means a bullet.
int numberingOfMarker(const QByteArray &marker)
{
    const QByteArray m = marker.left(marker.indexOf('\t') < 0 ? marker.size() : marker.indexOf('\t')).trimmed();
    if (m.isEmpty())
        return 1;
    const char c = m[0];
    if (c >= '0' && c <= '9')
        return 2;
    QByteArray letters;
    for (char x : m) {
        if ((x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z'))
            letters += x;
        else
            break;
    }
    if (letters.isEmpty())
        return 1;
    // A lone i counts as roman, a lone v or x as a letter. "iv." has one i and one v for two
    // letters, so it gives 5, while "v." gives 3.
    const bool roman = letters.toLower().count('i') + letters.toLower().count('v') + letters.toLower().count('x')
            == letters.size() && (letters.size() > 1 || letters.toLower() == "i");
    const bool lower = letters[0] >= 'a';
    if (roman)
        return lower ? 5 : 6;
    return lower ? 3 : 4;
}

// Bytes are gathered and decoded together, because in some code pages a character spans more than
// one of them.
void Reader::flushBytes()
{
    if (pendingBytes.isEmpty())
        return;
    bool ascii = true;
    for (char b : std::as_const(pendingBytes))
        if (uchar(b) >= 0x80) {
            ascii = false;
            break;
        }
    QByteArray bytes;
    bytes.swap(pendingBytes);
    appendText(ascii ? QString::fromLatin1(bytes) : DecodeCodePage(bytes, pendingBytesCodePage));
}

// The destination decides where text goes: into the instruction of the innermost open field, into
// the document, or nowhere. Document text is only gathered here; flushText inserts it.
void Reader::appendText(const QString &text)
{
    if (text.isEmpty())
        return;
    if (st.dest == Dest::FieldInst) {
        if (!fields.empty())
            fields.back().inst.append(text.toUtf8());
        return;
    }
    if (st.dest != Dest::Text)
        return;
    startParagraphIfNeeded();
    if (fmtDirty) {
        // Formats are compared, not just marked as changed: bold switched on and off again between
        // two words leaves them equal, and both words stay in one run.
        if (!pendingText.isEmpty() && pendingFmt != st.fmt)
            flushText();
        pendingFmt = st.fmt;
        fmtDirty = false;
    }
    pendingText += text;
    textSincePar = true;
    lastTextPara = st.para;
}

void Reader::flushText()
{
    if (pendingText.isEmpty())
        return;
    cur.insertText(pendingText, pendingFmt);
    pendingText.clear();
}

// A paragraph mark only sets pendingPar. The block is inserted once something follows, so the last
// mark leaves no empty paragraph behind it.
void Reader::startParagraphIfNeeded()
{
    if (pendingPar) {
        flushText();
        cur.insertBlock();
        pendingPar = false;
    }
}

// The owed block must exist and hold its text before applyPara formats the block at the cursor.
// With two marks in a row, the second inserts the block owed by the first, which stays empty.
void Reader::endParagraph()
{
    if (st.dest != Dest::Text)
        return;
    startParagraphIfNeeded();
    flushText();
    applyPara(st.para);
    pendingPar = true;
    textSincePar = false;
}

void Reader::applyPara(const Para &p)
{
    QTextBlockFormat bf;
    // Indexed by Para::align, hence the clamp below. AlignAbsolute keeps left and right as they
    // are in right-to-left text too.
    static const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignRight | Qt::AlignAbsolute,
                                           Qt::AlignHCenter, Qt::AlignJustify};
    bf.setAlignment(aligns[std::clamp(p.align, 0, 3)]);
    if (p.li) bf.setLeftMargin(p.li / kTwipsPerPixel);
    if (p.ri) bf.setRightMargin(p.ri / kTwipsPerPixel);
    if (p.fi) bf.setTextIndent(p.fi / kTwipsPerPixel);
    if (p.sb) bf.setTopMargin(p.sb / kTwipsPerPixel);
    if (p.sa) bf.setBottomMargin(p.sa / kTwipsPerPixel);
    if (!p.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (int t : p.tabs)
            tabs.append(QTextOption::Tab(t / kTwipsPerPixel, QTextOption::LeftTab));
        bf.setTabPositions(tabs);
    }
    // Line spacing as the control keeps it: a rule and a value.
    int rule = 0, spacing = 0;
    if (p.sl != 0) {
        if (p.slmult) {
            // With slmult the value counts 240ths of a line, so 240 is single spacing and sets no
            // rule. 300 gives rule 5 and 300 / 12 = 25, shown below as 25 * 5 = 125 percent.
            if (p.sl == 360) rule = 1;
            else if (p.sl == 480) rule = 2;
            else if (p.sl != 240) { rule = 5; spacing = p.sl / 12; }
        } else if (p.sl > 0) {
            rule = 3;
            spacing = p.sl;
        } else {
            // A negative value is an exact height: -300 gives 300.
            rule = 4;
            spacing = -p.sl;
        }
    }
    if (rule != 0) {
        bf.setProperty(PropLineSpacingRule, rule);
        bf.setProperty(PropLineSpacing, spacing);
        switch (rule) {
        case 1: bf.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
        case 2: bf.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
        case 3: bf.setLineHeight(spacing / kTwipsPerPixel, QTextBlockFormat::MinimumHeight); break;
        case 4: bf.setLineHeight(spacing / kTwipsPerPixel, QTextBlockFormat::FixedHeight); break;
        case 5: bf.setLineHeight(spacing * 5, QTextBlockFormat::ProportionalHeight); break;
        }
    }
    if (p.tableEffects)
        bf.setProperty(PropTableEffects, p.tableEffects);
    if (p.numbering && p.numStart != 1)
        bf.setProperty(PropNumberingStart, p.numStart);
    if (p.heading)
        bf.setHeadingLevel(p.heading);
    if (p.numbering && p.numTab > 0)
        bf.setProperty(PropNumberingTab, p.numTab);
    if (p.numbering >= 2 && p.pnSeen) {
        // "1." is the default; the others are kept as the numbering style.
        const bool closes = p.pnAfter.contains(')');
        const int style = p.pnBefore.contains('(') && closes ? 2 : closes ? 0
            : p.pnAfter.contains('.') ? 1 : p.pnBefore.trimmed().isEmpty() && p.pnAfter.trimmed().isEmpty() ? 3 : 1;
        if (style != 1)
            bf.setProperty(PropNumberingStyle, style);
    }
    // Has to come before the list is joined: membership is kept in the block format and would be
    // replaced.
    cur.setBlockFormat(bf);

    if (p.numbering == 0) {
        lastList = nullptr;
        return;
    }
    QTextBlock previous = cur.block().previous();
    // The last list goes on only if the block right above belongs to it and the numbering is the
    // same; otherwise a new list starts.
    if (lastList && lastListNumbering == p.numbering && previous.isValid() && previous.textList() == lastList) {
        lastList->add(cur.block());
    } else {
        QTextListFormat lf;
        lf.setStyle(listStyleOf(p.numbering));
        // The margins already place the paragraph, so the list adds no indent step of its own.
        lf.setIndent(0);
        lastList = cur.createList(lf);
        lastListNumbering = p.numbering;
    }
}

} // namespace rtf::reading
