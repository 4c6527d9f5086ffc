// Character and paragraph attributes of the rich edit: every access reads or writes the
// document's formats at once, in the units the control exposes (points, stored in twips).
#include "controls/LrRichEdit.h"

#include "controls/rtf/RtfFormat.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

using namespace rtf;

namespace {

// Rounds to the nearest twip: 10.5 points give 210, and 10.99 points give 220 (219.8 rounded).
int twipsOfPoints(double points) { return int(qRound(points * 20)); }

// The cursor a text attribute object reads and writes through.
QTextCursor targetCursor(const TLrCustomRichEdit *edit, TLrAttributeType kind)
{
    // textCursor() hands out a copy, so selecting the word here leaves the visible caret and
    // selection alone. Where no word lies under the caret the copy still has no selection, and the
    // callers take their branch for that case.
    QTextCursor c = edit->textCursor();
    if (kind == atWord && !c.hasSelection())
        c.select(QTextCursor::WordUnderCursor);
    return c;
}

// Builds the default format in layers, the later ones winning: the document's default font, its
// family and point size as explicit properties, then the format that SetAttributes keeps in the
// widget's dynamic property.
QTextCharFormat defaultFormat(const TLrCustomRichEdit *edit)
{
    QTextCharFormat f;
    const QFont font = edit->document()->defaultFont();
    f.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    f.setFontFamilies(QStringList{font.family()});
    // pointSizeF() is -1 for a font sized in pixels; such a font adds no explicit point size.
    if (font.pointSizeF() > 0)
        f.setFontPointSize(font.pointSizeF());
    const QVariant extra = edit->property("quorvelDefaultFormat");
    if (extra.isValid())
        f.merge(extra.value<QTextCharFormat>());
    return f;
}

} // namespace

// Answers from one of three sources: the default format, the typing format when nothing is
// selected, or the first selected character. For a mixed selection the getters built on this
// report that first character; GetConsistentAttributes tells which values hold for the whole
// range.
QTextCharFormat TLrTextAttributes::GetAttributes() const
{
    if (FType == atDefaultText)
        return defaultFormat(FRichEdit);
    const QTextCursor c = targetCursor(FRichEdit, FType);
    if (!c.hasSelection())
        return FRichEdit->currentCharFormat();
    QTextCursor first(FRichEdit->document());
    // charFormat() describes the character before the cursor, hence the + 1: for a selection
    // starting at 4 the cursor goes to 5 and reads the character between the two.
    first.setPosition(c.selectionStart() + 1);
    return first.charFormat();
}

// Merges format into the target and then removes the properties listed in cleared, so a property
// named in both ends up removed. The separate list is needed because a merge can add or replace
// properties but not take one away.
void TLrTextAttributes::SetAttributes(const QTextCharFormat &format, const std::vector<int> &cleared)
{
    if (FType == atDefaultText) {
        // The default format: the document's default font gets the family and the size, which
        // the RTF writer also takes for text without its own. Style and colour are kept with the
        // default format only: text without its own style or colour is plain and in the window's
        // text colour in the file, and so it stays on the screen. Text typed into the empty
        // control takes the whole default format.
        QTextDocument *doc = FRichEdit->document();
        QFont font = doc->defaultFont();
        if (format.hasProperty(QTextFormat::FontFamilies))
            font.setFamilies(format.fontFamilies().toStringList());
        if (format.hasProperty(QTextFormat::FontPointSize))
            font.setPointSizeF(format.fontPointSize());
        doc->setDefaultFont(font);
        // Before the first write the property is unset and value() yields an empty format. Later
        // writes accumulate: a size written after a colour leaves the colour stored.
        QTextCharFormat extra = FRichEdit->property("quorvelDefaultFormat").value<QTextCharFormat>();
        extra.merge(format);
        for (int p : cleared)
            extra.clearProperty(p);
        FRichEdit->setProperty("quorvelDefaultFormat", QVariant::fromValue(extra));
        QTextCharFormat current = FRichEdit->currentCharFormat();
        current.merge(format);
        for (int p : cleared)
            current.clearProperty(p);
        if (FRichEdit->document()->isEmpty())
            FRichEdit->setCurrentCharFormat(current);
        return;
    }
    QTextCursor c = targetCursor(FRichEdit, FType);
    auto apply = [&](QTextCharFormat &f) {
        f.merge(format);
        for (int p : cleared)
            f.clearProperty(p);
    };
    if (!c.hasSelection()) {
        // With nothing selected the change goes to the format of the text typed next; existing
        // text keeps its own.
        QTextCharFormat f = FRichEdit->currentCharFormat();
        apply(f);
        FRichEdit->setCurrentCharFormat(f);
        return;
    }
    // Each run keeps what the change does not name.
    c.beginEditBlock();
    const int start = c.selectionStart(), end = c.selectionEnd();
    int pos = start;
    // Goes run by run, because one setCharFormat over the whole range would flatten runs that
    // differ. With runs 0-5 and 5-10 and a selection 2-8 the steps are 2-5 and 5-8.
    while (pos < end) {
        QTextCursor probe(FRichEdit->document());
        probe.setPosition(pos + 1);
        QTextCharFormat f = probe.charFormat();
        // Looked up anew on each pass, since setCharFormat may split or join the fragments.
        const QTextBlock block = FRichEdit->document()->findBlock(pos);
        // The position of the paragraph separator, used when no fragment holds pos.
        int runEnd = block.position() + block.length() - 1;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (pos >= frag.position() && pos < frag.position() + frag.length()) {
                runEnd = frag.position() + frag.length();
                break;
            }
        }
        // On the separator itself runEnd equals pos, and the lower bound of pos + 1 keeps the loop
        // moving: in a block at 0 holding "abc" (length 4), pos 3 gives runEnd 3, raised to 4. The
        // upper bound cuts a run that goes on past the selection.
        runEnd = std::min(std::max(runEnd, pos + 1), end);
        apply(f);
        QTextCursor r(FRichEdit->document());
        r.setPosition(pos);
        r.setPosition(runEnd, QTextCursor::KeepAnchor);
        // Replaces the run's whole format, which is what makes the cleared properties disappear; f
        // already carries the run's other properties.
        r.setCharFormat(f);
        pos = runEnd;
    }
    // Closes the edit block that makes all the runs a single undo step.
    c.endEditBlock();
}

uint8_t TLrTextAttributes::GetCharset() const { return uint8_t(GetAttributes().intProperty(PropCharset)); }

void TLrTextAttributes::SetCharset(uint8_t value)
{
    QTextCharFormat f;
    f.setProperty(PropCharset, int(value));
    SetAttributes(f);
}

TColor TLrTextAttributes::GetColor() const
{
    const QTextCharFormat f = GetAttributes();
    // Text without a brush is reported as clWindowText, the value that SetColor turns back into a
    // missing brush.
    if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
        return clWindowText;
    return QColorToColor(f.foreground().color());
}

void TLrTextAttributes::SetColor(TColor value)
{
    // Removes the brush instead of storing a fixed colour, so the text goes on following the
    // window's text colour.
    if (value == clWindowText || value == clDefault) {
        SetAttributes(QTextCharFormat(), {QTextFormat::ForegroundBrush});
        return;
    }
    QTextCharFormat f;
    f.setForeground(ColorToQColor(value));
    SetAttributes(f);
}

TColor TLrTextAttributes::GetBackColor() const
{
    const QTextCharFormat f = GetAttributes();
    if (!f.hasProperty(QTextFormat::BackgroundBrush) || f.background().style() == Qt::NoBrush)
        return clWindow;
    return QColorToColor(f.background().color());
}

void TLrTextAttributes::SetBackColor(TColor value)
{
    // As with SetColor, the window's own colour is kept as a missing brush, which GetBackColor
    // reports as clWindow.
    if (value == clWindow || value == clDefault) {
        SetAttributes(QTextCharFormat(), {QTextFormat::BackgroundBrush});
        return;
    }
    QTextCharFormat f;
    f.setBackground(ColorToQColor(value));
    SetAttributes(f);
}

QString TLrTextAttributes::GetName() const
{
    const QTextCharFormat f = GetAttributes();
    // value(0) is an empty string for an empty list, so text without a family of its own gets the
    // default font's name below.
    QString name = f.fontFamilies().toStringList().value(0);
    if (name.isEmpty())
        name = FRichEdit->document()->defaultFont().family();
    return name.left(32);
}

void TLrTextAttributes::SetName(const QString &value)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{value.left(31)});
    SetAttributes(f);
}

TFontStyles TLrTextAttributes::GetStyle() const
{
    const QTextCharFormat f = GetAttributes();
    TFontStyles s = 0;
    // QFont::Medium is 500, so a demi-bold weight of 600 already counts as bold.
    if (f.fontWeight() > QFont::Medium) s |= fsBold;
    if (f.fontItalic()) s |= fsItalic;
    // fontUnderline() is true for a single line only; the dotted and wavy lines of
    // SetUnderlineType are recognised by their stored type.
    if (f.fontUnderline() || f.intProperty(PropUnderlineType) != 0) s |= fsUnderline;
    if (f.fontStrikeOut()) s |= fsStrikeOut;
    return s;
}

// Writes all four styles at once: a style missing from value is switched off, not left alone. To
// change one flag, start from GetStyle.
void TLrTextAttributes::SetStyle(TFontStyles value)
{
    QTextCharFormat f;
    f.setFontWeight(value & fsBold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(value & fsItalic);
    f.setFontStrikeOut(value & fsStrikeOut);
    if (value & fsUnderline) {
        f.setFontUnderline(true);
        // Replaces an earlier dotted or wavy type, so GetUnderlineType reads 1 from here on.
        f.setProperty(PropUnderlineType, 1);
        SetAttributes(f);
    } else {
        f.setFontUnderline(false);
        // The stored type has to go too, or GetStyle would still report an underline.
        SetAttributes(f, {PropUnderlineType});
    }
}

int TLrTextAttributes::GetSize() const
{
    const QTextCharFormat f = GetAttributes();
    const double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                                     : FRichEdit->document()->defaultFont().pointSizeF();
    // Whole points, cut down: 10.5 points are 210 twips and read as 10. The max turns the -1 of a
    // default font sized in pixels into 0.
    return twipsOfPoints(std::max(points, 0.0)) / 20;
}

// Zero and negative sizes are ignored, which covers SetHeight as well.
void TLrTextAttributes::SetSize(int points)
{
    // The control keeps heights in twips: 20 to the point.
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    SetAttributes(f);
}

// Converts at 72 points to the inch: 12 points on a screen of 96 pixels per inch are 16 pixels.
// SetHeight reverses this and lands on whole points.
int TLrTextAttributes::GetHeight() const { return MulDiv(GetSize(), FRichEdit->ScreenLogPixels, 72); }

void TLrTextAttributes::SetHeight(int pixels) { SetSize(MulDiv(pixels, 72, FRichEdit->ScreenLogPixels)); }

// An odd half-point is dropped on reading: a stored 7 gives 70 / 20 = 3.
int TLrTextAttributes::GetOffset() const
{
    // Offsets are kept in half-points (10 twips each).
    return GetAttributes().intProperty(PropOffset) * 10 / 20;
}

void TLrTextAttributes::SetOffset(int points)
{
    QTextCharFormat f;
    // Zero is kept as a missing property, which intProperty() reads back as 0.
    if (points == 0) {
        SetAttributes(f, {PropOffset});
        return;
    }
    f.setProperty(PropOffset, points * 2);
    SetAttributes(f);
}

TFontPitch TLrTextAttributes::GetPitch() const
{
    const QTextCharFormat f = GetAttributes();
    // The property is looked for first because fontFixedPitch() alone cannot tell a variable pitch
    // from one that was not set.
    if (f.hasProperty(QTextFormat::FontFixedPitch))
        return f.fontFixedPitch() ? fpFixed : fpVariable;
    return fpDefault;
}

void TLrTextAttributes::SetPitch(TFontPitch)
{
    // The control's pitch write names no attribute in its mask and so changes nothing.
}

// A missing property reads as false, which is why setFlag can switch a flag off by removing it.
static bool boolOf(const QTextCharFormat &f, int p) { return f.boolProperty(p); }

bool TLrTextAttributes::GetProtected() const { return boolOf(GetAttributes(), PropProtected); }
bool TLrTextAttributes::GetHidden() const { return boolOf(GetAttributes(), PropHidden); }
bool TLrTextAttributes::GetDisabled() const { return boolOf(GetAttributes(), PropDisabled); }

bool TLrTextAttributes::GetLink() const
{
    const QTextCharFormat f = GetAttributes();
    return f.boolProperty(PropLink) || f.isAnchor();
}

namespace {
// Switches a flag off by clearing the property, not by storing false, so text that had the flag on
// and off again ends with no trace of it in its format.
void setFlag(TLrTextAttributes &a, int property, bool value)
{
    QTextCharFormat f;
    if (value) {
        f.setProperty(property, true);
        a.SetAttributes(f);
    } else {
        a.SetAttributes(f, {property});
    }
}
} // namespace

void TLrTextAttributes::SetProtected(bool value) { setFlag(*this, PropProtected, value); }
void TLrTextAttributes::SetHidden(bool value) { setFlag(*this, PropHidden, value); }
void TLrTextAttributes::SetDisabled(bool value) { setFlag(*this, PropDisabled, value); }

// Switching on also writes blue and an underline as ordinary formatting. Switching off clears both
// the link mark and Qt's anchor properties, as GetLink accepts either; colour and underline stay
// until their own setters change them.
void TLrTextAttributes::SetLink(bool value)
{
    if (value) {
        QTextCharFormat f;
        f.setProperty(PropLink, true);
        f.setForeground(QColor(0, 0, 255));
        f.setFontUnderline(true);
        SetAttributes(f);
    } else {
        SetAttributes(QTextCharFormat(), {PropLink, QTextFormat::IsAnchor, QTextFormat::AnchorHref});
    }
}

uint8_t TLrTextAttributes::GetRevAuthorIndex() const { return uint8_t(GetAttributes().intProperty(PropRevAuthor)); }

void TLrTextAttributes::SetRevAuthorIndex(uint8_t value)
{
    QTextCharFormat f;
    // Index 0 stands for no author and is kept as a missing property; 1 to 255 are stored.
    if (value == 0) {
        SetAttributes(f, {PropRevAuthor});
        return;
    }
    f.setProperty(PropRevAuthor, int(value));
    SetAttributes(f);
}

TSubscriptStyle TLrTextAttributes::GetSubscriptStyle() const
{
    switch (GetAttributes().verticalAlignment()) {
    case QTextCharFormat::AlignSubScript: return ssSubscript;
    case QTextCharFormat::AlignSuperScript: return ssSuperscript;
    // Qt's other vertical alignments, such as middle or baseline, read as no subscript.
    default: return ssNoSubscript;
    }
}

void TLrTextAttributes::SetSubscriptStyle(TSubscriptStyle value)
{
    QTextCharFormat f;
    f.setVerticalAlignment(value == ssSubscript ? QTextCharFormat::AlignSubScript
                           : value == ssSuperscript ? QTextCharFormat::AlignSuperScript
                                                    : QTextCharFormat::AlignNormal);
    SetAttributes(f);
}

TUnderlineType TLrTextAttributes::GetUnderlineType() const
{
    const QTextCharFormat f = GetAttributes();
    const int type = f.intProperty(PropUnderlineType);
    // A type outside 1 to 5, including the 0 of a missing property, falls back to Qt's own flag,
    // so text underlined without a stored type reads as utSolid.
    if (type >= 1 && type <= 5)
        return TUnderlineType(type);
    return f.fontUnderline() ? utSolid : utNone;
}

void TLrTextAttributes::SetUnderlineType(TUnderlineType value)
{
    QTextCharFormat f;
    if (value == utNone) {
        f.setUnderlineStyle(QTextCharFormat::NoUnderline);
        SetAttributes(f, {PropUnderlineType});
        return;
    }
    // Indexed by the type's value. Types 1 to 3 look alike on the screen, each a single line; the
    // property stored below tells them apart when read back.
    static const QTextCharFormat::UnderlineStyle styles[] = {
        QTextCharFormat::NoUnderline, QTextCharFormat::SingleUnderline, QTextCharFormat::SingleUnderline,
        QTextCharFormat::SingleUnderline, QTextCharFormat::DotLine, QTextCharFormat::WaveUnderline};
    f.setUnderlineStyle(styles[value]);
    f.setProperty(PropUnderlineType, int(value));
    SetAttributes(f);
}

// Returns one bit for each attribute, set while it has the same value over the whole target. It
// starts with the full mask and drops a bit at the first run that differs. Without a selection
// nothing can differ and the full mask comes back; the default format yields 0.
TLrConsistentAttributes TLrTextAttributes::GetConsistentAttributes() const
{
    if (FType == atDefaultText)
        return 0;
    const QTextCursor c = targetCursor(FRichEdit, FType);
    TLrConsistentAttributes result = 0xFFFF;
    if (!c.hasSelection())
        return result;
    // Compare every run of the range with the first.
    const QTextDocument *doc = FRichEdit->document();
    QTextCursor probe(FRichEdit->document());
    probe.setPosition(c.selectionStart() + 1);
    const QTextCharFormat first = probe.charFormat();
    // Reduces one attribute to a value that can be compared. Bold and weight share a key, so
    // weights 600 and 700 count as equal. A missing brush gives an invalid variant, which differs
    // from a real colour. Attributes without a case give the same invalid variant for each run and
    // keep their bit.
    auto key = [](const QTextCharFormat &f, int attribute) -> QVariant {
        switch (attribute) {
        case caBold: case caWeight: return f.fontWeight() > QFont::Medium;
        case caColor: return f.hasProperty(QTextFormat::ForegroundBrush) ? QVariant(f.foreground().color()) : QVariant();
        case caFace: return f.fontFamilies();
        case caItalic: return f.fontItalic();
        case caSize: return f.fontPointSize();
        case caStrikeOut: return f.fontStrikeOut();
        case caUnderline: return f.fontUnderline() || f.intProperty(PropUnderlineType) != 0;
        case caProtected: return f.boolProperty(PropProtected);
        case caOffset: return f.intProperty(PropOffset);
        case caHidden: return f.boolProperty(PropHidden);
        case caLink: return f.boolProperty(PropLink) || f.isAnchor();
        case caBackColor: return f.hasProperty(QTextFormat::BackgroundBrush) ? QVariant(f.background().color()) : QVariant();
        case caDisabled: return f.boolProperty(PropDisabled);
        case caSubscript: return int(f.verticalAlignment());
        case caRevAuthor: return f.intProperty(PropRevAuthor);
        }
        return {};
    };
    // A paragraph without text has no fragments and so has no say in the result.
    for (QTextBlock b = doc->findBlock(c.selectionStart()); b.isValid() && b.position() < c.selectionEnd(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Skips fragments that merely touch the range: for a selection 5-8, a fragment 0-5
            // ends at 5 and is left out.
            if (frag.position() + frag.length() <= c.selectionStart() || frag.position() >= c.selectionEnd())
                continue;
            const QTextCharFormat f = frag.charFormat();
            // A bit already dropped is not compared again.
            for (int a = caBold; a <= caRevAuthor; ++a)
                if ((result & (1u << a)) && key(f, a) != key(first, a))
                    result &= ~(1u << a);
        }
    }
    return result;
}

// Collects the font into one write, so a selection changes in one undo step. The window's text
// colour and a missing underline go through the cleared list, for the same reasons as in SetColor
// and SetStyle. The pitch is not written.
void TLrTextAttributes::AssignFont(const TFontDescription &font)
{
    QTextCharFormat f;
    f.setFontPointSize(font.Size);
    f.setFontWeight(font.Style & fsBold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(font.Style & fsItalic);
    f.setFontUnderline(font.Style & fsUnderline);
    f.setFontStrikeOut(font.Style & fsStrikeOut);
    f.setFontFamilies(QStringList{font.Name.left(31)});
    f.setProperty(PropCharset, int(font.Charset));
    std::vector<int> cleared;
    if (font.Color == clWindowText || font.Color == clDefault)
        cleared.push_back(QTextFormat::ForegroundBrush);
    else
        f.setForeground(ColorToQColor(font.Color));
    if (font.Style & fsUnderline)
        f.setProperty(PropUnderlineType, 1);
    else
        cleared.push_back(PropUnderlineType);
    SetAttributes(f, cleared);
}

void TLrTextAttributes::Assign(const TLrTextAttributes &source)
{
    SetAttributes(source.GetAttributes());
}

// Text without a colour of its own yields clWindowText, which AssignFont turns back into a missing
// brush, so the colour survives a round trip.
void TLrTextAttributes::AssignTo(TFontDescription &font) const
{
    font.Color = GetColor();
    font.Name = GetName();
    font.Charset = GetCharset();
    font.Style = GetStyle();
    font.Size = GetSize();
    font.Pitch = GetPitch();
}

// ----- paragraph attributes --------------------------------------------------------------------

namespace {

// Reads a paragraph into twips and the control's codes. writeRecord goes the other way, so the two
// have to agree on the alignment codes and the indent arithmetic.
TLrParaAttributes::Record recordOf(const QTextBlock &block)
{
    TLrParaAttributes::Record r;
    const QTextBlockFormat bf = block.blockFormat();
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    // The codes are 1 left, 2 right, 3 centred and 4 justified; a paragraph with no horizontal
    // flag counts as left.
    r.alignment = a & Qt::AlignRight ? 2 : a & Qt::AlignHCenter ? 3 : a & Qt::AlignJustify ? 4 : 1;
    const int li = qRound(bf.leftMargin() * kTwipsPerPixel);
    const int fi = qRound(bf.textIndent() * kTwipsPerPixel);
    // The control keeps the first line's indent and the other lines' offset from it.
    r.startIndent = li + fi;
    // A left margin of 400 twips with a text indent of -200 gives startIndent 200 and offset 200:
    // the first line begins at 200, the others at 400.
    r.offset = -fi;
    r.rightIndent = qRound(bf.rightMargin() * kTwipsPerPixel);
    r.spaceBefore = qRound(bf.topMargin() * kTwipsPerPixel);
    r.spaceAfter = qRound(bf.bottomMargin() * kTwipsPerPixel);
    r.lineSpacingRule = bf.intProperty(PropLineSpacingRule);
    r.lineSpacing = bf.intProperty(PropLineSpacing);
    r.style = bf.headingLevel();
    r.tableEffects = bf.intProperty(PropTableEffects);
    // -1 marks a style that was never stored, which lets GetNumberingStyle derive one from the
    // list.
    r.numberingStyle = bf.hasProperty(PropNumberingStyle) ? bf.intProperty(PropNumberingStyle) : -1;
    r.numberingStart = bf.hasProperty(PropNumberingStart) ? bf.intProperty(PropNumberingStart) : 1;
    r.numberingTab = bf.intProperty(PropNumberingTab);
    const QList<QTextOption::Tab> tabs = bf.tabPositions();
    // The record has room for 32 tabs; further ones are not counted.
    r.tabCount = int(std::min<qsizetype>(tabs.size(), 32));
    // The stored array is read first and the live tab stops are laid over it: slots below tabCount
    // show the real positions, the others keep what was set earlier.
    const QList<QVariant> stored = bf.property(PropTabArray).toList();
    for (int i = 0; i < 32 && i < stored.size(); ++i)
        r.tabs[i] = stored[i].toInt();
    for (int i = 0; i < r.tabCount; ++i)
        r.tabs[i] = qRound(tabs[i].position * kTwipsPerPixel);
    if (QTextList *list = block.textList()) {
        switch (list->format().style()) {
        case QTextListFormat::ListDecimal: r.numbering = nsArabicNumbers; break;
        case QTextListFormat::ListLowerAlpha: r.numbering = nsLoCaseLetter; break;
        case QTextListFormat::ListUpperAlpha: r.numbering = nsUpCaseLetter; break;
        case QTextListFormat::ListLowerRoman: r.numbering = nsLoCaseRoman; break;
        case QTextListFormat::ListUpperRoman: r.numbering = nsUpCaseRoman; break;
        default: r.numbering = nsBullet; break;
        }
    }
    return r;
}

// Mirrors the switch in recordOf; a numbering without a case becomes a disc, which reads back as
// nsBullet.
QTextListFormat::Style listStyleOf(int numbering)
{
    switch (numbering) {
    case nsArabicNumbers: return QTextListFormat::ListDecimal;
    case nsLoCaseLetter: return QTextListFormat::ListLowerAlpha;
    case nsUpCaseLetter: return QTextListFormat::ListUpperAlpha;
    case nsLoCaseRoman: return QTextListFormat::ListLowerRoman;
    case nsUpCaseRoman: return QTextListFormat::ListUpperRoman;
    default: return QTextListFormat::ListDisc;
    }
}

// Writes a record in two stages, first the block format and then the list membership. It starts
// from the paragraph's present format so that properties the record does not hold survive.
void writeRecord(QTextDocument *doc, QTextBlock block, const TLrParaAttributes::Record &r)
{
    QTextBlockFormat bf = block.blockFormat();
    static const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignAbsolute, Qt::AlignLeft | Qt::AlignAbsolute,
                                           Qt::AlignRight | Qt::AlignAbsolute, Qt::AlignHCenter, Qt::AlignJustify};
    // Indexed by recordOf's codes, with 0 taken as left. AlignAbsolute pins left and right to the
    // physical side, which Qt would otherwise mirror in right-to-left text; SetAttributes makes
    // that exchange itself.
    bf.setAlignment(aligns[std::clamp(r.alignment, 0, 4)]);
    // Undoes recordOf's arithmetic: startIndent 200 and offset 200 give a margin of 400 and a text
    // indent of -200.
    bf.setLeftMargin((r.startIndent + r.offset) / kTwipsPerPixel);
    bf.setTextIndent(-r.offset / kTwipsPerPixel);
    bf.setRightMargin(r.rightIndent / kTwipsPerPixel);
    bf.setTopMargin(r.spaceBefore / kTwipsPerPixel);
    bf.setBottomMargin(r.spaceAfter / kTwipsPerPixel);
    if (r.lineSpacingRule || r.lineSpacing) {
        bf.setProperty(PropLineSpacingRule, r.lineSpacingRule);
        bf.setProperty(PropLineSpacing, r.lineSpacing);
    } else {
        bf.clearProperty(PropLineSpacingRule);
        bf.clearProperty(PropLineSpacing);
    }
    switch (r.lineSpacingRule) {
    case lsOneAndHalf: bf.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
    case lsDouble: bf.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
    case lsSpecifiedOrMore: bf.setLineHeight(r.lineSpacing / kTwipsPerPixel, QTextBlockFormat::MinimumHeight); break;
    case lsSpecified: bf.setLineHeight(r.lineSpacing / kTwipsPerPixel, QTextBlockFormat::FixedHeight); break;
    // Here the spacing counts twentieths of a line: 20 gives 100 per cent, 30 gives 150.
    case lsMultiple: bf.setLineHeight(r.lineSpacing * 5, QTextBlockFormat::ProportionalHeight); break;
    // Resets the height as well, or a paragraph going back to single spacing would keep its former
    // one.
    default: bf.setLineHeight(100, QTextBlockFormat::SingleHeight); break;
    }
    bf.setHeadingLevel(r.style);
    // Here and in the next two lines the value that means "not set" is written by removing the
    // property, and recordOf reads the absence back as that same value.
    if (r.tableEffects) bf.setProperty(PropTableEffects, r.tableEffects); else bf.clearProperty(PropTableEffects);
    if (r.numberingStyle >= 0) bf.setProperty(PropNumberingStyle, r.numberingStyle); else bf.clearProperty(PropNumberingStyle);
    if (r.numberingTab) bf.setProperty(PropNumberingTab, r.numberingTab); else bf.clearProperty(PropNumberingTab);
    QList<QTextOption::Tab> tabs;
    QList<QVariant> stored;
    for (int i = 0; i < 32; ++i) {
        // All 32 slots are stored, also those from tabCount up, so lowering the count from 3 to 1
        // and raising it again brings the other two positions back.
        stored.append(r.tabs[i]);
        if (i < r.tabCount)
            tabs.append(QTextOption::Tab(r.tabs[i] / kTwipsPerPixel, QTextOption::LeftTab));
    }
    bf.setTabPositions(tabs);
    bf.setProperty(PropTabArray, stored);

    QTextCursor c(doc);
    c.setPosition(block.position());
    QTextList *list = block.textList();
    // The list membership is part of the block format; keep it while the other fields change.
    if (list)
        bf.setObjectIndex(list->objectIndex());
    c.setBlockFormat(bf);
    // Fetched again so that the list steps below work on the paragraph as just written.
    block = c.block();
    list = block.textList();
    if (r.numbering == nsNone) {
        if (list) {
            list->remove(block);
            QTextBlockFormat plain = block.blockFormat();
            // QTextList::remove adds the list's indent to the paragraph's own; zero leaves its
            // place to the margins alone.
            plain.setIndent(0);
            plain.setObjectIndex(-1);
            c.setBlockFormat(plain);
        }
        return;
    }
    const QTextListFormat::Style style = listStyleOf(r.numbering);
    // Already in a fitting list: staying there keeps its numbers running on.
    if (list && list->format().style() == style)
        return;
    if (list)
        list->remove(block);
    // Join the list of the paragraph before when it has the same numbering.
    const QTextBlock previous = block.previous();
    // Looks at the directly preceding paragraph only. When three plain paragraphs are numbered
    // from top to bottom, the first creates a list if there is none to join, and the next two join
    // it, giving 1, 2, 3.
    if (previous.isValid() && previous.textList() && previous.textList()->format().style() == style) {
        previous.textList()->add(block);
        return;
    }
    QTextListFormat lf;
    lf.setStyle(style);
    // The margins written above already place the text, so the list must not add its default
    // indent of one level.
    lf.setIndent(0);
    c.createList(lf);
}

} // namespace

// Reports the paragraph where the selection starts, even when several are selected.
TLrParaAttributes::Record TLrParaAttributes::GetAttributes() const
{
    const QTextCursor c = FRichEdit->textCursor();
    return recordOf(FRichEdit->document()->findBlock(c.selectionStart()));
}

// Runs change on a fresh record of each selected paragraph and writes it back, all in one undo
// step, so fields that change leaves alone keep their own value in each paragraph. Pass
// writesAlignment only when change sets the alignment; otherwise a spacing change under
// right-to-left layout would flip left and right each time (3 - 1 = 2, 3 - 2 = 1).
void TLrParaAttributes::SetAttributes(const std::function<void(Record &)> &change, bool writesAlignment)
{
    QTextDocument *doc = FRichEdit->document();
    const QTextCursor c = FRichEdit->textCursor();
    const bool rtl = FRichEdit->layoutDirection() == Qt::RightToLeft;
    QTextCursor edit(doc);
    edit.beginEditBlock();
    const int endPos = c.selectionEnd();
    for (QTextBlock b = doc->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        Record r = recordOf(b);
        change(r);
        // Under right-to-left alignment the control's left and right codes trade places when an
        // alignment is written; the record read back holds the side as it is and stays.
        if (rtl && writesAlignment && (r.alignment == 1 || r.alignment == 2))
            r.alignment = 3 - r.alignment;
        writeRecord(doc, b, r);
        // The paragraph holding the end position is the last one written. With a block at 0 of
        // length 6, an end of 5 stops here, while an end of 6 lies in the next paragraph and takes
        // that one in too.
        if (b.position() + b.length() > endPos)
            break;
    }
    edit.endEditBlock();
}

// The record's codes start at 1 and the enum's at 0, hence the - 1 here and the + 1 in
// SetAlignment.
TParaAlignment TLrParaAttributes::GetAlignment() const { return TParaAlignment(GetAttributes().alignment - 1); }
void TLrParaAttributes::SetAlignment(TParaAlignment value)
{
    SetAttributes([&](Record &r) { r.alignment = int(value) + 1; }, true);
}
// The paragraph getters cut twips down to whole points: 250 twips read as 12.
int TLrParaAttributes::GetFirstIndent() const { return GetAttributes().startIndent / 20; }
// Moves the whole paragraph, since the other lines are kept as an offset from the first.
void TLrParaAttributes::SetFirstIndent(int points) { SetAttributes([&](Record &r) { r.startIndent = points * 20; }); }
int TLrParaAttributes::GetLeftIndent() const { return GetAttributes().offset / 20; }
// The indent counts from the first line, not from the edge: a first indent of 10 and a left indent
// of 5 points are stored as 200 and 100 twips and give a left margin of 300 and a text indent of
// -100.
void TLrParaAttributes::SetLeftIndent(int points) { SetAttributes([&](Record &r) { r.offset = points * 20; }); }
int TLrParaAttributes::GetRightIndent() const { return GetAttributes().rightIndent / 20; }
void TLrParaAttributes::SetRightIndent(int points) { SetAttributes([&](Record &r) { r.rightIndent = points * 20; }); }
TLrNumbering TLrParaAttributes::GetNumbering() const { return TLrNumbering(GetAttributes().numbering); }

// Numbered paragraphs get a left indent of at least 10 points, which makes room for the number: 4
// becomes 10, while 15 stays. The test reads the first selected paragraph, but the new indent goes
// to each selected one. Removing the numbering sets the indent to 0.
void TLrParaAttributes::SetNumbering(TLrNumbering value)
{
    if (value == nsNone)
        SetLeftIndent(0);
    else if (GetLeftIndent() < 10)
        SetLeftIndent(10);
    SetAttributes([&](Record &r) { r.numbering = int(value); });
}

TLrNumberingStyle TLrParaAttributes::GetNumberingStyle() const
{
    const Record r = GetAttributes();
    if (r.numberingStyle >= 0)
        return TLrNumberingStyle(r.numberingStyle);
    // None stored: a list shows and saves its numbers as "1."; a paragraph without numbers has
    // the plain style.
    return r.numbering != nsNone ? nsPeriod : nsSimple;
}
void TLrParaAttributes::SetNumberingStyle(TLrNumberingStyle value) { SetAttributes([&](Record &r) { r.numberingStyle = int(value); }); }
int TLrParaAttributes::GetNumberingTab() const { return GetAttributes().numberingTab / 20; }
void TLrParaAttributes::SetNumberingTab(int points) { SetAttributes([&](Record &r) { r.numberingTab = points * 20; }); }
int TLrParaAttributes::GetSpaceBefore() const { return GetAttributes().spaceBefore / 20; }
void TLrParaAttributes::SetSpaceBefore(int points) { SetAttributes([&](Record &r) { r.spaceBefore = points * 20; }); }
int TLrParaAttributes::GetSpaceAfter() const { return GetAttributes().spaceAfter / 20; }
void TLrParaAttributes::SetSpaceAfter(int points) { SetAttributes([&](Record &r) { r.spaceAfter = points * 20; }); }
int TLrParaAttributes::GetLineSpacing() const { return GetAttributes().lineSpacing / 20; }
// The value shows only under lsSpecifiedOrMore, lsSpecified and lsMultiple. Under lsMultiple it
// counts lines: 2 is stored as 40 and gives 200 per cent.
void TLrParaAttributes::SetLineSpacing(int points) { SetAttributes([&](Record &r) { r.lineSpacing = points * 20; }); }
TLineSpacingRule TLrParaAttributes::GetLineSpacingRule() const { return TLineSpacingRule(GetAttributes().lineSpacingRule); }
void TLrParaAttributes::SetLineSpacingRule(TLineSpacingRule value) { SetAttributes([&](Record &r) { r.lineSpacingRule = int(value); }); }
int TLrParaAttributes::GetHeadingStyle() const { return GetAttributes().style & 0xFF; }
void TLrParaAttributes::SetHeadingStyle(int value) { SetAttributes([&](Record &r) { r.style = value; }); }

int TLrParaAttributes::GetTab(int index) const
{
    if (index < 0 || index > 31)
        return 0;
    return GetAttributes().tabs[index] / 20;
}

// Setting a tab past the end extends the count: with two tabs, index 4 makes it 5, and slots 2 and
// 3 become live with whatever the stored array holds for them.
void TLrParaAttributes::SetTab(int index, int points)
{
    if (index < 0 || index > 31)
        return;
    SetAttributes([&](Record &r) {
        r.tabs[index] = points * 20;
        if (r.tabCount <= index)
            r.tabCount = index + 1;
    });
}

int TLrParaAttributes::GetTabCount() const { return GetAttributes().tabCount; }
// Changes the count alone; the positions stay in the record, so a larger count brings stored ones
// back into use.
void TLrParaAttributes::SetTabCount(int value) { SetAttributes([&](Record &r) { r.tabCount = std::clamp(value, 0, 32); }); }

TParaTableStyle TLrParaAttributes::GetTableStyle() const
{
    // Two bits hold the style: 0x4000 alone is a cell, 0x8000 alone a cell end, and both together
    // a row.
    const int e = GetAttributes().tableEffects & 0xC000;
    return e == 0xC000 ? tsTableRow : e == 0x8000 ? tsTableCellEnd : e == 0x4000 ? tsTableCell : tsNone;
}

void TLrParaAttributes::SetTableStyle(TParaTableStyle value)
{
    // Indexed by the enum's value, so the order here has to follow its declaration.
    static const int effects[] = {0, 0xC000, 0x8000, 0x4000};
    SetAttributes([&](Record &r) { r.tableEffects = effects[value]; });
}

void TLrParaAttributes::Assign(const TLrParaAttributes &source)
{
    // Read once before the first write, so each selected paragraph gets the same record even when
    // source belongs to this very control.
    const Record from = source.GetAttributes();
    SetAttributes([&](Record &r) { r = from; }, true);
}
