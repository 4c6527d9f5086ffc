/*
 * Turns a range of a QTextDocument into RTF bytes in two passes over its blocks. The first gathers
 * the font and colour tables, which go into the header; the second writes the paragraphs, whose
 * runs name fonts and colours by their index in those tables. Each fragment's format is reduced to
 * a Run, and only its differences from the current Run are written, so the current Run has to
 * match what a reader would have in force at that point. A Writer is good for one run, since its
 * tables and output are not reset.
 */
#include "controls/rtf/RtfWriter.h"

#include "controls/rtf/RtfCodePage.h"
#include "controls/rtf/RtfFormat.h"
#include "controls/rtf/RtfPicture.h"

#include <QBuffer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

#include <unordered_map>
#include <vector>

namespace rtf {

namespace {

// The charset is part of the key because it decides the code page of the text: one family used
// with two charsets needs two table entries.
struct FontKey {
    QString family;
    int charset = 0;
    bool operator==(const FontKey &o) const { return charset == o.charset && family == o.family; }
};

// The character properties the writer tracks, as RTF state.
struct Run {
    int font = 0;
    // Half points, so 24 is 12 pt, the size RTF assumes until an fs word is given. A run of that
    // size at the start therefore writes none.
    int halfPoints = 24;
    bool bold = false, italic = false, strike = false;
    int underline = 0; // 1 solid, 2 word, 3 double, 4 dotted, 5 wave, 6 dash
    // Colour 0 is the automatic one; a table colour has its index in the colors list plus 1.
    int color = 0, back = 0;
    int vertical = 0; // 1 sub, 2 super
    int offset = 0;
    bool protect = false, hidden = false, disabled = false, link = false;
    int revauth = 0;
};

class Writer {
public:
    Writer(const QTextDocument *d, int f, int t, bool blanks) : doc(d), from(f), to(t), objectsAsBlanks(blanks) {}
    QByteArray run();

private:
    const QTextDocument *doc;
    // Document positions, with the text at from included and the text at to left out. run brings
    // both into range before they are used.
    int from, to;
    bool objectsAsBlanks;
    QByteArray out;
    // Set after a control word, whose end is still open. Plain text must then be parted from it by
    // a space, or "b" and "old" would run together into one word; a backslash or a brace ends the
    // word by itself.
    bool pendingSpace = false;
    std::vector<FontKey> fonts;
    std::vector<QColor> colors;
    // -1 until collect meets a bullet list, then 0 as a mark that the font is needed, and in the
    // end its index in the font table.
    int symbolFont = -1;
    QString defaultFamily;
    int defaultHalfPoints = 24;
    // Keyed by code page and character. An empty value records that the code page lacks the
    // character, so the failed attempt is not repeated.
    std::unordered_map<quint64, QByteArray> encodeCache;

    Run current;
    bool inLink = false;
    bool tabsAreCells = false; // inside a table row: a tab ends a cell
    QString linkHref;
    Run savedBeforeLink;

    void word(const char *w) { out += '\\'; out += w; pendingSpace = true; }
    void word(const char *w, int v) { out += '\\'; out += w; out += QByteArray::number(v); pendingSpace = true; }
    // Writes its argument unescaped, so it is for literal RTF; document text has to go through
    // text.
    void raw(const char *s) { out += s; pendingSpace = false; }
    void raw(char c) { out += c; pendingSpace = false; }
    void text(const QString &s, int codePage);
    void hexByte(uchar b);

    int fontIndex(const QTextCharFormat &f, bool add);
    int colorIndex(const QBrush &b, bool add);
    Run runOf(const QTextCharFormat &f);
    void collect();
    void writeHeader();
    void writeParagraph(const QTextBlock &block, int start, int end);
    void switchTo(const Run &want);
    void openLink(const QString &href);
    void closeLink();
    void writeInline(const QTextCharFormat &f);
};

QString familyOf(const QTextCharFormat &f)
{
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return {};
}

// collect calls this with add set to build the table. Later lookups pass false and get entry 0,
// the default font, for a font that is not in it. A format without a family counts as the default
// family, though its charset may still ask for an entry of its own.
int Writer::fontIndex(const QTextCharFormat &f, bool add)
{
    FontKey key{familyOf(f), f.hasProperty(PropCharset) ? f.intProperty(PropCharset) : 0};
    if (key.family.isEmpty())
        key.family = defaultFamily;
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == key)
            return int(i);
    if (!add)
        return 0;
    fonts.push_back(key);
    return int(fonts.size() - 1);
}

// The result is one more than the position in the list, since the table in the header opens with
// an empty entry for the automatic colour: the first colour collected is number 1.
int Writer::colorIndex(const QBrush &b, bool add)
{
    if (b.style() == Qt::NoBrush)
        return 0;
    const QColor c = b.color().toRgb();
    // rgb leaves out the alpha value, so colours that differ only in transparency share an entry.
    for (size_t i = 0; i < colors.size(); ++i)
        if (colors[i].rgb() == c.rgb())
            return int(i + 1);
    if (!add)
        return 0;
    colors.push_back(c);
    return int(colors.size());
}

Run Writer::runOf(const QTextCharFormat &f)
{
    Run r;
    r.font = fontIndex(f, false);
    // Doubling keeps half sizes whole: 10.5 pt becomes 21. The clamp that follows limits sizes to
    // 1 to 1638 pt.
    r.halfPoints = f.hasProperty(QTextFormat::FontPointSize) ? qRound(f.fontPointSize() * 2) : defaultHalfPoints;
    r.halfPoints = std::clamp(r.halfPoints, 2, 3276);
    r.bold = f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() > QFont::Medium;
    r.italic = f.fontItalic();
    r.strike = f.fontStrikeOut();
    // The stored type goes before Qt's underline style, which has no value for word or double
    // underlines. It is clamped because switchTo uses it as an array index.
    if (f.hasProperty(PropUnderlineType))
        r.underline = std::clamp(f.intProperty(PropUnderlineType), 0, 6);
    else {
        switch (f.underlineStyle()) {
        case QTextCharFormat::NoUnderline: r.underline = 0; break;
        case QTextCharFormat::DotLine: r.underline = 4; break;
        case QTextCharFormat::WaveUnderline: case QTextCharFormat::SpellCheckUnderline: r.underline = 5; break;
        case QTextCharFormat::DashUnderline: case QTextCharFormat::DashDotLine: case QTextCharFormat::DashDotDotLine:
            r.underline = 6;
            break;
        default: r.underline = 1; break;
        }
    }
    if (r.underline == 1 && f.underlineStyle() == QTextCharFormat::NoUnderline && !f.hasProperty(PropUnderlineType))
        r.underline = 0;
    r.color = f.hasProperty(QTextFormat::ForegroundBrush) ? colorIndex(f.foreground(), false) : 0;
    r.back = f.hasProperty(QTextFormat::BackgroundBrush) ? colorIndex(f.background(), false) : 0;
    r.vertical = f.verticalAlignment() == QTextCharFormat::AlignSubScript ? 1
        : f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 2 : 0;
    r.offset = f.intProperty(PropOffset);
    r.protect = f.boolProperty(PropProtected);
    r.hidden = f.boolProperty(PropHidden);
    r.disabled = f.boolProperty(PropDisabled);
    r.link = f.boolProperty(PropLink);
    r.revauth = f.intProperty(PropRevAuthor);
    return r;
}

void Writer::collect()
{
    const QFont base = doc->defaultFont();
    // A default font sized in pixels reports no positive point size, and the 24 half points stay.
    defaultFamily = base.family();
    if (base.pointSizeF() > 0)
        defaultHalfPoints = std::clamp(qRound(base.pointSizeF() * 2), 2, 3276);
    // The default font has to be entry 0: the header names it with deff0, and fontIndex falls back
    // to it.
    fonts.push_back({defaultFamily, 0});
    QTextBlock block = doc->findBlock(from);
    while (block.isValid() && block.position() <= to) {
        if (QTextList *list = block.textList())
            if (list->format().style() == QTextListFormat::ListDisc || list->format().style() == QTextListFormat::ListCircle
                || list->format().style() == QTextListFormat::ListSquare)
                symbolFont = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Fragments wholly outside the range add nothing to the tables. One that ends exactly
            // at from or begins exactly at to counts as outside.
            if (frag.position() + frag.length() <= from || frag.position() >= to)
                continue;
            const QTextCharFormat f = frag.charFormat();
            fontIndex(f, true);
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                colorIndex(f.foreground(), true);
            if (f.hasProperty(QTextFormat::BackgroundBrush))
                colorIndex(f.background(), true);
        }
        block = block.next();
    }
    // The symbol font is added after the document's fonts, and only now does symbolFont become a
    // real index. Bullets in writeParagraph refer to it.
    if (symbolFont == 0) {
        fonts.push_back({QStringLiteral("Symbol"), 2});
        symbolFont = int(fonts.size() - 1);
    }
}

void Writer::writeHeader()
{
    raw("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl");
    for (size_t i = 0; i < fonts.size(); ++i) {
        raw("{");
        word("f", int(i));
        word("fnil");
        word("fcharset", fonts[i].charset);
        int cp = CodePageOfCharset(fonts[i].charset);
        // A family name is encoded in the code page of its own charset, or in 1252 when the
        // charset maps to none.
        text(fonts[i].family, cp == 0 ? 1252 : cp);
        raw(";}");
    }
    raw("}");
    if (!colors.empty()) {
        // The lone semicolon is the empty entry 0, the automatic colour, which makes the numbers
        // from colorIndex fit.
        raw("\r\n{\\colortbl ;");
        for (const QColor &c : colors) {
            word("red", c.red());
            word("green", c.green());
            word("blue", c.blue());
            raw(';');
        }
        raw("}");
    }
    raw("\r\n");
    word("viewkind", 4);
    // Tells readers that one substitute character follows each u word, which is the question mark
    // that text writes.
    word("uc", 1);
}

// 0xB7 becomes a backslash, an apostrophe and b7. The backslash ends a control word before it, so
// no space is owed any more.
void Writer::hexByte(uchar b)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[b >> 4];
    out += digits[b & 15];
    pendingSpace = false;
}

// Each character takes the first form that fits: plain ASCII, a control word or symbol of its own,
// bytes in the given code page, or a Unicode escape. The code page must be that of the font in
// force, as readers decode the bytes by it.
void Writer::text(const QString &s, int codePage)
{
    const QChar *p = s.constData();
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x20 && c < 0x80) {
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += char(c);
                pendingSpace = false;
                continue;
            }
            // This space only ends the control word and readers swallow it. Text that itself
            // begins with a space therefore gets two.
            if (pendingSpace) {
                out += ' ';
                pendingSpace = false;
            }
            out += char(c);
            continue;
        }
        switch (c) {
        case '\t': word(tabsAreCells ? "cell" : "tab"); continue;
        case 0x2028: word("line"); continue;
        case 0x00A0: raw("\\~"); continue;
        case 0x00AD: raw("\\-"); continue;
        case 0x2011: raw("\\_"); continue;
        // The placeholder of a picture or object has no text form; writeParagraph handles it
        // through writeInline.
        case 0xFFFC: continue;
        default: break;
        }
        if (c < 0x20)
            continue;
        // Surrogates skip the code page, so a character beyond U+FFFF becomes two u words, each
        // with its own question mark.
        if (!QChar::isSurrogate(c)) {
            const quint64 key = quint64(codePage) << 16 | c;
            auto it = encodeCache.find(key);
            if (it == encodeCache.end()) {
                QByteArray bytes;
                if (!EncodeCharInCodePage(c, codePage, bytes))
                    bytes.clear();
                it = encodeCache.emplace(key, bytes).first;
            }
            if (!it->second.isEmpty()) {
                for (char b : it->second)
                    hexByte(uchar(b));
                continue;
            }
        }
        // The number is a signed 16-bit value: U+FB01 is 64257 and is written as 64257 - 65536 =
        // -1279. The question mark is what readers without Unicode show.
        word("u", int(int16_t(c)));
        raw('?');
    }
}

// Writes a word only for what differs from the current state. That state lasts from one paragraph
// to the next, because pard resets paragraph properties and leaves the character format alone.
void Writer::switchTo(const Run &w)
{
    Run &c = current;
    if (w.font != c.font) word("f", w.font);
    if (w.halfPoints != c.halfPoints) word("fs", w.halfPoints);
    if (w.bold != c.bold) w.bold ? word("b") : word("b", 0);
    if (w.italic != c.italic) w.italic ? word("i") : word("i", 0);
    if (w.strike != c.strike) w.strike ? word("strike") : word("strike", 0);
    if (w.underline != c.underline) {
        // In the order of the Run::underline values, with the word that ends underlining at 0.
        static const char *const names[] = {"ulnone", "ul", "ulw", "uldb", "uld", "ulwave", "uldash"};
        word(names[w.underline]);
    }
    if (w.color != c.color) word("cf", w.color);
    if (w.back != c.back) word("highlight", w.back);
    if (w.vertical != c.vertical) word(w.vertical == 1 ? "sub" : w.vertical == 2 ? "super" : "nosupersub");
    if (w.offset != c.offset) {
        // An offset of -6 gives dn6. Going back to 0 gives up0, which ends either shift.
        if (w.offset >= 0) word("up", w.offset); else word("dn", -w.offset);
    }
    if (w.protect != c.protect) w.protect ? word("protect") : word("protect", 0);
    if (w.hidden != c.hidden) w.hidden ? word("v") : word("v", 0);
    if (w.revauth != c.revauth) word("revauth", w.revauth);
    // RTF names no word for these two effects; other readers skip words they do not know.
    if (w.disabled != c.disabled) w.disabled ? word("disabled") : word("disabled", 0);
    if (w.link != c.link) w.link ? word("linkeffect") : word("linkeffect", 0);
    current = w;
}

// Leaves three groups open: the field, its result and an inner one. closeLink closes these, so the
// two functions must keep the same count.
void Writer::openLink(const QString &href)
{
    raw("{\\field{\\*\\fldinst{HYPERLINK \"");
    QString target = href;
    // The address stands between quotation marks, so one inside it would end it early.
    target.replace(QLatin1Char('"'), QLatin1String("%22"));
    text(target, 1252);
    raw("\" }}{\\fldrslt{");
    // Taken before the link's own format is written, since closing the groups brings readers back
    // to this state.
    savedBeforeLink = current;
    inLink = true;
    linkHref = href;
}

void Writer::closeLink()
{
    if (!inLink)
        return;
    raw("}}}");
    // Format changes made inside the link ended with its groups, and the tracked state has to go
    // back with them. Otherwise the next switchTo would leave out words that are needed again.
    current = savedBeforeLink;
    inLink = false;
}

// A kept raw group goes out unchanged. Without one, the picture found under the format's name is
// encoded anew as PNG, and if there is none, nothing is written.
void Writer::writeInline(const QTextCharFormat &f)
{
    const QByteArray rawGroup = f.property(PropRawGroup).toByteArray();
    if (!rawGroup.isEmpty()) {
        out += rawGroup;
        pendingSpace = false;
        return;
    }
    if (!f.isImageFormat())
        return;
    const QTextImageFormat imf = f.toImageFormat();
    const QImage image = PictureOf(doc, imf.name());
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const double w = imf.width() > 0 ? imf.width() : image.width();
    const double h = imf.height() > 0 ? imf.height() : image.height();
    raw("{\\pict\\pngblip");
    word("picw", image.width());
    word("pich", image.height());
    // picw and pich above give the image's pixels; the goal words give the size shown, in twips.
    word("picwgoal", qRound(w * kTwipsPerPixel));
    word("pichgoal", qRound(h * kTwipsPerPixel));
    // The line break also ends the number of pichgoal. Without it the first hex digits would be
    // read as part of that number.
    raw("\r\n");
    out += png.toHex();
    raw("}");
}

void Writer::writeParagraph(const QTextBlock &block, int start, int end)
{
    const QTextBlockFormat bf = block.blockFormat();
    // A paragraph of a table is one row of it: its tabs separate the cells, which share the
    // width of the text (6.5 inches) evenly.
    const bool tableRow = (bf.intProperty(PropTableEffects) & 0xC000) != 0;
    if (tableRow) {
        // One cell more than there are tabs: two tabs make three cells, whose right edges come out
        // at 3120, 6240 and 9360 twips. Multiplying before dividing keeps the last edge at exactly
        // 9360.
        const int cells = int(doc->toPlainText().mid(start, end - start).count(QLatin1Char('\t'))) + 1;
        word("trowd");
        word("trgaph", 108);
        for (int k = 1; k <= cells; ++k)
            word("cellx", 9360 * k / cells);
    }
    // Clears what the paragraph before had set, which is why left alignment and zero margins need
    // no word below.
    word("pard");
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight) word("qr");
    else if (a & Qt::AlignHCenter) word("qc");
    else if (a & Qt::AlignJustify) word("qj");
    if (int v = qRound(bf.leftMargin() * kTwipsPerPixel)) word("li", v);
    if (int v = qRound(bf.rightMargin() * kTwipsPerPixel)) word("ri", v);
    if (int v = qRound(bf.textIndent() * kTwipsPerPixel)) word("fi", v);
    if (int v = qRound(bf.topMargin() * kTwipsPerPixel)) word("sb", v);
    if (int v = qRound(bf.bottomMargin() * kTwipsPerPixel)) word("sa", v);
    const int rule = bf.intProperty(PropLineSpacingRule);
    const int spacing = bf.intProperty(PropLineSpacing);
    // The reverse of the reader's line spacing: rule 5 with 25 gives sl 300 and slmult 1. The sign
    // tells rules 3 and 4 apart, positive for a minimum height and negative for an exact one.
    switch (rule) {
    case 1: word("sl", 360); word("slmult", 1); break;
    case 2: word("sl", 480); word("slmult", 1); break;
    case 3: word("sl", spacing); word("slmult", 0); break;
    case 4: word("sl", -spacing); word("slmult", 0); break;
    case 5: word("sl", spacing * 12); word("slmult", 1); break;
    default: break;
    }
    for (const QTextOption::Tab &t : bf.tabPositions())
        word("tx", qRound(t.position * kTwipsPerPixel));
    // Outline levels count from 0, so heading 1 is written as level 0.
    if (const int h = bf.headingLevel(); h >= 1 && h <= 9)
        word("outlinelevel", h - 1);
    if (tableRow)
        word("intbl");
    // From here until the text is done, text writes tabs as cell ends.
    tabsAreCells = tableRow;

    if (QTextList *list = block.textList()) {
        int numbering = 1;
        switch (list->format().style()) {
        case QTextListFormat::ListDecimal: numbering = 2; break;
        case QTextListFormat::ListLowerAlpha: numbering = 3; break;
        case QTextListFormat::ListUpperAlpha: numbering = 4; break;
        case QTextListFormat::ListLowerRoman: numbering = 5; break;
        case QTextListFormat::ListUpperRoman: numbering = 6; break;
        default: break;
        }
        const int first = bf.hasProperty(PropNumberingStart) ? bf.intProperty(PropNumberingStart) : 1;
        const int numberingTab = std::max(0, bf.intProperty(PropNumberingTab));
        if (numbering == 1) {
            // The marker is written twice: as plain text for readers that do not know the
            // numbering group, and as properties in that group. Its font change stays inside the
            // braces, so the current Run need not follow it.
            raw("{\\pntext");
            word("f", symbolFont);
            hexByte(0xB7);
            word("tab");
            raw("}{\\*\\pn\\pnlvlblt");
            word("pnf", symbolFont);
            word("pnindent", numberingTab);
            raw("{\\pntxtb\\'b7}}");
        } else {
            static const char *const kinds[] = {"", "", "pndec", "pnlcltr", "pnucltr", "pnlcrm", "pnucrm"};
            // Text around the number: 0 "1)", 1 "1." (the default), 2 "(1)", 3 "1".
            const int style = bf.hasProperty(PropNumberingStyle) ? bf.intProperty(PropNumberingStyle) : 1;
            QString number = list->itemText(block);
            // Qt gives the number with a full stop of its own, which is taken off before the
            // paragraph's own style is put around it.
            if (number.endsWith(QLatin1Char('.')))
                number.chop(1);
            // Qt's item numbers count from 0, so with a start of 5 the third item becomes 5 + 2 =
            // 7.
            if (bf.hasProperty(PropNumberingStart) && numbering == 2)
                number = QString::number(first + list->itemNumber(block));
            const QString label = (style == 2 ? QStringLiteral("(") : QString()) + number
                + (style == 0 || style == 2 ? QStringLiteral(")") : style == 3 ? QString() : QStringLiteral("."));
            raw("{\\pntext");
            word("f", 0);
            text(label, 1252);
            word("tab");
            raw("}{\\*\\pn\\pnlvlbody");
            word("pnf", 0);
            word("pnindent", numberingTab);
            word("pnstart", first);
            word(kinds[numbering]);
            // Each case also closes the numbering group, so style 3, without text around the
            // number, ends with a single brace.
            switch (style) {
            case 0: raw("{\\pntxta)}}"); break;
            case 2: raw("{\\pntxtb(}{\\pntxta)}}"); break;
            case 3: raw("}"); break;
            default: raw("{\\pntxta.}}"); break;
            }
        }
    }

    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        // Clips the fragment to the range: one from 10 to 20 in a range that starts at 15 gives
        // only its last five characters.
        const int fs = std::max(frag.position(), start);
        const int fe = std::min(frag.position() + frag.length(), end);
        if (fs >= fe)
            continue;
        const QTextCharFormat f = frag.charFormat();
        const QString href = f.isAnchor() ? f.anchorHref() : QString();
        // Neighbouring fragments with the same address stay in one field, even when their formats
        // differ.
        if (inLink && href != linkHref)
            closeLink();
        // Comes before switchTo, so that the run's format is set inside the field's groups and
        // ends with them.
        if (!inLink && !href.isEmpty())
            openLink(href);
        const QString s = frag.text().mid(fs - frag.position(), fe - fs);
        Run r = runOf(f);
        switchTo(r);
        const int cp = [&] {
            const int c = CodePageOfCharset(fonts[size_t(r.font)].charset);
            return c == 0 ? 1252 : c;
        }();
        if (f.isImageFormat() || f.hasProperty(PropRawGroup)) {
            // Neighbouring objects of equal format can share one fragment, so each placeholder in
            // it is written separately.
            for (QChar ch : s)
                if (ch.unicode() == 0xFFFC) {
                    if (objectsAsBlanks)
                        text(QStringLiteral(" "), cp);
                    else
                        writeInline(f);
                }
        } else {
            text(s, cp);
        }
    }
    // Ends the field before the paragraph mark; a link over two paragraphs becomes two fields.
    closeLink();
    tabsAreCells = false;
    if (tableRow) {
        // The last cell has no tab behind it, so its end is written here and the number of cells
        // matches the edges given above.
        word("cell");
        word("row");
    } else {
        word("par");
    }
    raw("\r\n");
}

QByteArray Writer::run()
{
    // A negative end, or one at or past the last position, means the whole document.
    // characterCount includes the final paragraph separator, so "abc" counts 4 and its end is 3.
    const bool whole = to < 0 || to >= doc->characterCount() - 1;
    if (whole)
        to = doc->characterCount() - 1;
    // A start past the end is pulled back to it, which leaves an empty range.
    from = std::clamp(from, 0, to);
    out.reserve(doc->characterCount() * 2 + 1024);
    collect();
    writeHeader();
    QTextBlock block = doc->findBlock(from);
    bool first = true;
    while (block.isValid()) {
        const int bs = block.position();
        // The first block is exempt from both checks, so even an empty range gives one paragraph.
        if (!first && bs > to)
            break;
        // A range that ends exactly at a paragraph start does not take that paragraph.
        if (!whole && !first && bs == to && to != from)
            break;
        // A block's length includes its separator, left out here: a block at 10 with length 6 has
        // its text end at 15.
        writeParagraph(block, std::max(bs, from), std::min(bs + block.length() - 1, to));
        first = false;
        block = block.next();
    }
    raw("}\r\n");
    return out;
}

} // namespace

// Returns empty bytes when there is no document.
QByteArray WriteRtf(const QTextDocument *document, int from, int to, bool objectsAsBlanks)
{
    if (!document)
        return {};
    Writer w(document, from, to, objectsAsBlanks);
    return w.run();
}

} // namespace rtf
