/*
 * Translates between the widgets' own formatting and the toolbar's TFieldFormat and TFormatChange.
 * The two readers take a snapshot for the toolbar to show, and the two writers touch only the
 * attributes that a change carries. A line edit is handled through one QFont for the whole field,
 * a rich edit through SelAttributes and Paragraph.
 */
#include "notes/FormatFieldAccess.h"

#include <QLineEdit>
#include <QTextCharFormat>

#include "controls/LrRichEdit.h"

namespace {

// Left also stands in for a paragraph alignment not listed here. Justified keeps its own value, so
// that it is not shown as left-aligned.
TFormatAlignment alignmentOf(TParaAlignment alignment)
{
    switch (alignment) {
    case paCenter: return TFormatAlignment::Center;
    case paRightJustify: return TFormatAlignment::Right;
    case paJustify: return TFormatAlignment::Justified;
    default: return TFormatAlignment::Left;
    }
}

TParaAlignment paraAlignmentOf(TFormatAlignment alignment)
{
    switch (alignment) {
    case TFormatAlignment::Center: return paCenter;
    case TFormatAlignment::Right: return paRightJustify;
    case TFormatAlignment::Justified: return paJustify;
    default: return paLeftJustify;
    }
}

} // namespace

TFieldFormat ReadFieldFormat(const QLineEdit &field)
{
    const QFont font = field.font();
    TFieldFormat format;
    format.FontName = font.family().toStdString();
    format.Size = font.pointSize();
    // Alignment is not set here and keeps its default, Left; TFormatToolbarRules::Show does not
    // read it for a header field.
    format.Style = TFontStyles((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) |
                               (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
    return format;
}

TFieldFormat ReadFieldFormat(const TLrRichEdit &field)
{
    TFieldFormat format;
    format.FontName = field.SelAttributes.GetName().toStdString();
    format.Size = field.SelAttributes.GetSize();
    format.Style = field.SelAttributes.GetStyle();
    format.Alignment = alignmentOf(field.Paragraph.GetAlignment());
    return format;
}

void WriteFieldFormat(QLineEdit &field, const TFormatChange &change)
{
    // Changing a copy of the field's current font and setting it back keeps the attributes that
    // the change leaves out.
    QFont font = field.font();
    if (change.FontName)
        font.setFamily(QString::fromStdString(*change.FontName));
    if (change.Size)
        font.setPointSize(*change.Size);
    // Style says which styles to touch and StyleOn which way: fsBold with StyleOn false turns bold
    // off and leaves italic and underline alone.
    if (change.Style & fsBold)
        font.setBold(change.StyleOn);
    if (change.Style & fsItalic)
        font.setItalic(change.StyleOn);
    if (change.Style & fsUnderline)
        font.setUnderline(change.StyleOn);
    field.setFont(font);
}

void WriteFieldFormat(TLrRichEdit &field, const TFormatChange &change, uint8_t defaultCharset, TColor defaultColor)
{
    TLrTextAttributes &selection = field.SelAttributes;
    // Each write names one property; every run of the selection keeps the others.
    if (change.FontName)
        selection.SetName(QString::fromStdString(*change.FontName));
    if (change.Size)
        selection.SetSize(*change.Size);
    if (change.Style & (fsBold | fsItalic)) {
        // The format starts without properties and gets only the ones being switched, so an italic
        // change carries no font weight.
        QTextCharFormat f;
        if (change.Style & fsBold)
            f.setFontWeight(change.StyleOn ? QFont::Bold : QFont::Normal);
        if (change.Style & fsItalic)
            f.setFontItalic(change.StyleOn);
        selection.SetAttributes(f);
    }
    if (change.Style & fsUnderline)
        selection.SetUnderlineType(change.StyleOn ? utSolid : utNone);
    if (change.Alignment)
        field.Paragraph.SetAlignment(paraAlignmentOf(*change.Alignment));
    // Only the selection's length is tested, so with nothing selected an alignment change sets the
    // charset and colour too.
    if (field.GetSelLength() == 0) {
        selection.SetCharset(defaultCharset);
        selection.SetColor(defaultColor);
    }
}
