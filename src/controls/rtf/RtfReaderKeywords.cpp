// What each control word does to the RTF reader: the state of its group, the font and colour
// tables, fields, pictures, objects and the paragraph properties.
#include "controls/rtf/RtfReaderParts.h"

#include "controls/rtf/RtfCodePage.h"
#include "controls/rtf/RtfFormat.h"

#include <algorithm>

namespace rtf::reading {

// Built once, on first use. The keys are views of string literals, so they stay valid for the
// whole run; a key made from a temporary string would dangle. Words with the same effect share a
// value, as \cb and \chcbpat do, and a word absent from the table becomes Kw::None in controlWord.
const std::unordered_map<std::string_view, Kw> &keywords()
{
    static const std::unordered_map<std::string_view, Kw> table = {
        {"rtf", Kw::Rtf}, {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca},
        {"ansicpg", Kw::AnsiCpg}, {"deff", Kw::Deff}, {"uc", Kw::Uc}, {"u", Kw::U}, {"fonttbl", Kw::Fonttbl},
        {"colortbl", Kw::Colortbl}, {"f", Kw::F}, {"fcharset", Kw::Fcharset}, {"cpg", Kw::Cpg},
        {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue}, {"plain", Kw::Plain}, {"fs", Kw::Fs},
        {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul}, {"uld", Kw::Uld}, {"uldb", Kw::Uldb}, {"ulw", Kw::Ulw},
        {"ulwave", Kw::Ulwave}, {"uldash", Kw::Uldash}, {"ulnone", Kw::Ulnone}, {"strike", Kw::Strike},
        {"cf", Kw::Cf}, {"highlight", Kw::Highlight}, {"cb", Kw::Cb}, {"chcbpat", Kw::Cb}, {"sub", Kw::Sub},
        {"super", Kw::Super}, {"nosupersub", Kw::NoSupSub}, {"up", Kw::Up}, {"dn", Kw::Dn},
        {"protect", Kw::Protect}, {"v", Kw::V}, {"revauth", Kw::Revauth}, {"pard", Kw::Pard}, {"par", Kw::Par},
        {"ql", Kw::Ql}, {"qr", Kw::Qr}, {"qc", Kw::Qc}, {"qj", Kw::Qj}, {"li", Kw::Li}, {"ri", Kw::Ri},
        {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa}, {"sl", Kw::Sl}, {"slmult", Kw::Slmult}, {"tx", Kw::Tx},
        {"tb", Kw::Tb}, {"page", Kw::Page}, {"sect", Kw::Sect}, {"line", Kw::Line}, {"tab", Kw::Tab},
        {"cell", Kw::Cell}, {"row", Kw::Row}, {"nestcell", Kw::Nestcell}, {"emdash", Kw::Emdash},
        {"endash", Kw::Endash}, {"emspace", Kw::Emspace}, {"enspace", Kw::Enspace}, {"bullet", Kw::Bullet},
        {"lquote", Kw::Lquote}, {"rquote", Kw::Rquote}, {"ldblquote", Kw::Ldblquote},
        {"rdblquote", Kw::Rdblquote}, {"field", Kw::Field}, {"fldinst", Kw::Fldinst}, {"fldrslt", Kw::Fldrslt},
        {"pict", Kw::Pict}, {"pngblip", Kw::Pngblip}, {"jpegblip", Kw::Jpegblip}, {"emfblip", Kw::Emfblip},
        {"wmetafile", Kw::Wmetafile}, {"dibitmap", Kw::Dibitmap}, {"wbitmap", Kw::Wbitmap},
        {"macpict", Kw::Macpict}, {"picw", Kw::Picw}, {"pich", Kw::Pich}, {"picwgoal", Kw::Picwgoal},
        {"pichgoal", Kw::Pichgoal}, {"picscalex", Kw::Picscalex}, {"picscaley", Kw::Picscaley},
        {"bin", Kw::Bin}, {"object", Kw::Object}, {"objw", Kw::Objw}, {"objh", Kw::Objh},
        {"result", Kw::Result}, {"shppict", Kw::Shppict}, {"nonshppict", Kw::Nonshppict}, {"pn", Kw::Pn},
        {"pnlvlblt", Kw::Pnlvlblt}, {"pnlvlbody", Kw::Pnlvlbody}, {"pnlvlcont", Kw::Pnlvlcont},
        {"pndec", Kw::Pndec}, {"pnlcltr", Kw::Pnlcltr}, {"pnucltr", Kw::Pnucltr}, {"pnlcrm", Kw::Pnlcrm},
        {"pnucrm", Kw::Pnucrm}, {"pnstart", Kw::Pnstart}, {"pntext", Kw::Pntext}, {"listtext", Kw::Listtext},
        {"intbl", Kw::Intbl}, {"ls", Kw::Ls}, {"pnindent", Kw::Pnindent}, {"pntxta", Kw::Pntxta},
        {"pntxtb", Kw::Pntxtb}, {"outlinelevel", Kw::Outlinelevel}, {"tableeffects", Kw::Tableeffects},
        {"disabled", Kw::Disabled}, {"linkeffect", Kw::Linkeffect},
        // Destinations whose content is not text of the document.
        {"info", Kw::SkipDest}, {"stylesheet", Kw::SkipDest}, {"header", Kw::SkipDest},
        {"headerl", Kw::SkipDest}, {"headerr", Kw::SkipDest}, {"headerf", Kw::SkipDest},
        {"footer", Kw::SkipDest}, {"footerl", Kw::SkipDest}, {"footerr", Kw::SkipDest},
        {"footerf", Kw::SkipDest}, {"footnote", Kw::SkipDest}, {"annotation", Kw::SkipDest},
        {"xe", Kw::SkipDest}, {"tc", Kw::SkipDest},
        {"private", Kw::SkipDest}, {"txe", Kw::SkipDest}, {"rxe", Kw::SkipDest}, {"objdata", Kw::SkipDest},
        {"objclass", Kw::SkipDest}, {"objname", Kw::SkipDest}, {"filetbl", Kw::SkipDest},
        {"revtbl", Kw::SkipDest}, {"listtable", Kw::SkipDest}, {"listoverridetable", Kw::SkipDest},
        {"themedata", Kw::SkipDest}, {"colorschememapping", Kw::SkipDest}, {"latentstyles", Kw::SkipDest},
        {"datastore", Kw::SkipDest}, {"xmlnstbl", Kw::SkipDest}, {"rsidtbl", Kw::SkipDest},
        {"generator", Kw::SkipDest}, {"blipuid", Kw::SkipDest}, {"author", Kw::SkipDest},
        {"operator", Kw::SkipDest}, {"title", Kw::SkipDest}, {"comment", Kw::SkipDest},
        {"pgdsctbl", Kw::SkipDest}, {"ftnsep", Kw::SkipDest}, {"aftnsep", Kw::SkipDest},
    };
    return table;
}

// A font's name in the code page of its character set (names of East Asian and Cyrillic fonts
// are written in their own code page).
QString Reader::fontTableName(int entry)
{
    // Called when a name is complete, at its semicolon, at the next \f or at the group's end. By
    // then an \fcharset or \cpg standing before the name has set the entry's code page; 0 means
    // that there is none, and the document's page applies.
    const FontEntry &f = fonts[entry];
    return DecodeCodePage(fontNameBytes.trimmed(), f.codePage != 0 ? f.codePage : ansiCodePage);
}

// Numbering words stand in a \pn group of their own, whose state is dropped when it closes. They
// must therefore change the paragraph in the saved state of the group around it. With \pn at depth
// 2, pnTarget is 1, and stack[1] is the state that closeGroup restores when the \pn group ends.
Para &Reader::paraTarget()
{
    if (st.dest == Dest::Pn && pnTarget >= 0 && pnTarget < depth())
        return stack[size_t(pnTarget)].para;
    return st.para;
}

// Acts on one word according to the destination of the current group. Each special destination has
// its own branch, which returns, so the same word can mean different things: \f starts an entry
// inside the font table but selects a font in the body. controlWord has already flushed the
// gathered bytes and dropped words in skipped groups. A new destination lasts until the group
// closes, since it is part of the saved state.
void Reader::handleKeyword(Kw kw, bool hasParam, int param)
{
    // Switches such as \b are on without a parameter or with a nonzero one: \b and \b1 turn bold
    // on, \b0 turns it off.
    const bool on = !hasParam || param != 0;
    // Keywords that only concern the tables and special destinations.
    if (st.dest == Dest::FontTable) {
        switch (kw) {
        case Kw::F:
            // A new \f also ends the entry before it, so a name that lacked its semicolon is
            // stored before the index changes.
            if (!fontNameBytes.trimmed().isEmpty() && currentFontEntry >= 0)
                fonts[currentFontEntry].name = fontTableName(currentFontEntry);
            fontNameBytes.clear();
            currentFontEntry = param;
            // Indexing creates the entry, so the font is known even if no character set or name
            // follows.
            fonts[currentFontEntry];
            return;
        case Kw::Fcharset:
            if (currentFontEntry >= 0) {
                fonts[currentFontEntry].charset = param;
                // A page already set by \cpg wins over the one derived from the character set,
                // while \cpg itself replaces either, so their order does not matter.
                if (fonts[currentFontEntry].codePage == 0)
                    fonts[currentFontEntry].codePage = CodePageOfCharset(param);
            }
            return;
        case Kw::Cpg:
            if (currentFontEntry >= 0 && param > 0)
                fonts[currentFontEntry].codePage = param;
            return;
        case Kw::SkipDest: case Kw::None:
            return;
        default:
            return;
        }
    }
    if (st.dest == Dest::ColorTable) {
        // colorGiven tells an explicit black, \red0\green0\blue0, from an empty entry, which
        // textByte stores as an invalid colour.
        if (kw == Kw::Red) { red = std::clamp(param, 0, 255); colorGiven = true; }
        if (kw == Kw::Green) { green = std::clamp(param, 0, 255); colorGiven = true; }
        if (kw == Kw::Blue) { blue = std::clamp(param, 0, 255); colorGiven = true; }
        return;
    }
    if (st.dest == Dest::Pict) {
        // Values are only gathered here. closeGroup finishes the picture when its group ends, so
        // kind and size words may come in any order.
        switch (kw) {
        case Kw::Pngblip: pict.kind = PictureKind::Png; break;
        case Kw::Jpegblip: pict.kind = PictureKind::Jpeg; break;
        case Kw::Emfblip: pict.kind = PictureKind::Emf; break;
        case Kw::Wmetafile: pict.kind = PictureKind::Wmf; break;
        case Kw::Dibitmap: pict.kind = PictureKind::Dib; break;
        case Kw::Wbitmap: case Kw::Macpict: pict.kind = PictureKind::Unknown; break;
        case Kw::Picw: pict.picw = param; break;
        case Kw::Pich: pict.pich = param; break;
        case Kw::Picwgoal: pict.goalw = param; break;
        case Kw::Pichgoal: pict.goalh = param; break;
        case Kw::Picscalex: pict.scalex = param; break;
        case Kw::Picscaley: pict.scaley = param; break;
        default: break;
        }
        return;
    }
    if (st.dest == Dest::Pn) {
        Para &p = paraTarget();
        switch (kw) {
        case Kw::Pnlvlblt: p.numbering = 1; break;
        case Kw::Pndec: p.numbering = 2; break;
        case Kw::Pnlcltr: p.numbering = 3; break;
        case Kw::Pnucltr: p.numbering = 4; break;
        case Kw::Pnlcrm: p.numbering = 5; break;
        case Kw::Pnucrm: p.numbering = 6; break;
        // These words name no number style, so they choose 2, as \pndec does, only where none is
        // set: \pnlcltr followed by \pnlvlbody stays 3.
        case Kw::Pnlvlbody: case Kw::Pnlvlcont: if (p.numbering == 0) p.numbering = 2; break;
        case Kw::Pnstart: p.numStart = param; break;
        case Kw::Pnindent: p.numTab = param; break;
        case Kw::Pntxta: case Kw::Pntxtb:
            flushBytes();
            // Chooses which of the two marker texts textByte fills. The old one is cleared first,
            // so a repeated word replaces the text and does not extend it.
            pnTextAfter = kw == Kw::Pntxta;
            (pnTextAfter ? p.pnAfter : p.pnBefore).clear();
            st.dest = Dest::PnText;
            break;
        case Kw::SkipDest: flushBytes(); st.dest = Dest::Skip; break;
        default: break;
        }
        return;
    }
    // Of an object only its size and its \result group are read here; its data, class and name are
    // skipped destinations.
    if (st.dest == Dest::Object) {
        if (kw == Kw::Objw && !objects.empty()) objects.back().objw = param;
        else if (kw == Kw::Objh && !objects.empty()) objects.back().objh = param;
        else if (kw == Kw::Result) st.dest = Dest::ObjectResult;
        else if (kw == Kw::SkipDest) st.dest = Dest::Skip;
        return;
    }
    // Only pictures count in an object's result, because textByte drops the text of this
    // destination. The \nonshppict copy is skipped so that it does not replace the picture already
    // read.
    if (st.dest == Dest::ObjectResult) {
        if (kw == Kw::Pict) {
            st.dest = Dest::Pict;
            pict = PictState();
            pict.depth = depth();
        } else if (kw == Kw::Nonshppict || kw == Kw::SkipDest) {
            st.dest = Dest::Skip;
        }
        return;
    }
    // Formatting words inside a field instruction are ignored, as its text is parsed by \fldrslt
    // and not shown.
    if (st.dest == Dest::FieldInst) {
        if (kw == Kw::SkipDest)
            st.dest = Dest::Skip;
        return;
    }
    if (st.dest == Dest::PnText) {
        if (kw == Kw::SkipDest)
            st.dest = Dest::Skip;
        return;
    }
    if (st.dest == Dest::ListText) {
        if (kw == Kw::SkipDest)
            st.dest = Dest::Skip;
        else if (kw == Kw::Tab)
            listText.append('\t');
        return;
    }

    switch (kw) {
    case Kw::AnsiCpg:
        if (param > 0) {
            flushBytes();
            ansiCodePage = param;
            // The new page applies at once unless the selected font brings its own. Later font
            // changes fall back to ansiCodePage in setFont.
            if (st.font < 0 || fonts[st.font].codePage == 0)
                st.codePage = param;
        }
        break;
    case Kw::Mac: ansiCodePage = 10000; st.codePage = 10000; break;
    case Kw::Pc: ansiCodePage = 437; st.codePage = 437; break;
    case Kw::Pca: ansiCodePage = 850; st.codePage = 850; break;
    case Kw::Deff: defaultFont = param; break;
    case Kw::Uc: st.uc = std::clamp(param, 0, 10); break;
    case Kw::U: {
        flushBytes();
        int v = param;
        if (v < 0)
            v += 65536;
        if (v >= 0 && v <= 0xFFFF && v != 0)
            appendChar(QChar(char16_t(v)));
        skipChars = st.uc;
        break;
    }
    // With no current entry, name bytes standing before the first \f are discarded.
    case Kw::Fonttbl: flushBytes(); st.dest = Dest::FontTable; currentFontEntry = -1; fontNameBytes.clear(); break;
    case Kw::Colortbl: flushBytes(); st.dest = Dest::ColorTable; break;
    case Kw::F: setFont(param); break;
    case Kw::Plain: {
        flushBytes();
        QTextCharFormat f;
        f.setFontPointSize(12);
        // The link belongs to the field around the text, not to its character formatting. Without
        // this copy, a \plain inside a field result would cut the link short.
        if (st.fmt.isAnchor()) {
            f.setAnchor(true);
            f.setAnchorHref(st.fmt.anchorHref());
        }
        st.fmt = f;
        // Forgets the selected font before choosing the default one, whose name, character set and
        // code page then apply if the table has it.
        st.font = -1;
        setFont(defaultFont);
        markFormat();
        break;
    }
    // The parameter is in half-points: \fs24 gives 12 points. The limits 2 and 3276 keep the size
    // between 1 and 1638 points, and a bare \fs means 12.
    case Kw::Fs: st.fmt.setFontPointSize(hasParam ? std::clamp(param, 2, 3276) / 2.0 : 12.0); markFormat(); break;
    case Kw::B: st.fmt.setFontWeight(on ? QFont::Bold : QFont::Normal); markFormat(); break;
    case Kw::I: st.fmt.setFontItalic(on); markFormat(); break;
    case Kw::Strike: st.fmt.setFontStrikeOut(on); markFormat(); break;
    case Kw::Ul: case Kw::Uld: case Kw::Uldb: case Kw::Ulw: case Kw::Ulwave: case Kw::Uldash: case Kw::Ulnone: {
        int type = 0;
        if (on && kw != Kw::Ulnone)
            type = kw == Kw::Uld ? 4 : kw == Kw::Uldb ? 3 : kw == Kw::Ulw ? 2 : kw == Kw::Ulwave ? 5 : 1;
        static const QTextCharFormat::UnderlineStyle styles[] = {
            QTextCharFormat::NoUnderline, QTextCharFormat::SingleUnderline, QTextCharFormat::SingleUnderline,
            QTextCharFormat::SingleUnderline, QTextCharFormat::DotLine, QTextCharFormat::WaveUnderline};
        // Word and double underlines, types 2 and 3, are drawn as single ones, and only the
        // property keeps them apart. A dashed line is chosen by keyword, because its type would
        // give a solid one.
        st.fmt.setUnderlineStyle(kw == Kw::Uldash && on ? QTextCharFormat::DashUnderline : styles[type]);
        if (type == 0)
            st.fmt.clearProperty(PropUnderlineType);
        else
            st.fmt.setProperty(PropUnderlineType, type);
        markFormat();
        break;
    }
    case Kw::Cf:
        // Index 0, an index beyond the table and an entry without components all mean the default
        // colour, so the property is removed instead of being set to an invalid colour.
        if (param > 0 && size_t(param) < colors.size() && colors[size_t(param)].isValid())
            st.fmt.setForeground(colors[size_t(param)]);
        else
            st.fmt.clearForeground();
        markFormat();
        break;
    case Kw::Highlight: case Kw::Cb:
        if (param > 0 && size_t(param) < colors.size() && colors[size_t(param)].isValid())
            st.fmt.setBackground(colors[size_t(param)]);
        else
            st.fmt.clearBackground();
        markFormat();
        break;
    case Kw::Sub: st.fmt.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal); markFormat(); break;
    case Kw::Super: st.fmt.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal); markFormat(); break;
    case Kw::NoSupSub: st.fmt.setVerticalAlignment(QTextCharFormat::AlignNormal); markFormat(); break;
    case Kw::Up: case Kw::Dn: {
        const int v = hasParam ? param : 6;
        if (v == 0)
            st.fmt.clearProperty(PropOffset);
        else
            st.fmt.setProperty(PropOffset, kw == Kw::Up ? v : -v);
        markFormat();
        break;
    }
    case Kw::Protect:
        // Switching off removes the property; storing false would make the format differ from one
        // that was never protected, and closeGroup compares formats. The other switches kept as
        // properties follow the same rule.
        if (on) st.fmt.setProperty(PropProtected, true); else st.fmt.clearProperty(PropProtected);
        markFormat();
        break;
    case Kw::V:
        if (on) st.fmt.setProperty(PropHidden, true); else st.fmt.clearProperty(PropHidden);
        markFormat();
        break;
    case Kw::Revauth:
        if (param != 0) st.fmt.setProperty(PropRevAuthor, param); else st.fmt.clearProperty(PropRevAuthor);
        markFormat();
        break;
    // Drops tabs, numbering and table effects along with indents and alignment; character
    // formatting is untouched.
    case Kw::Pard: st.para = Para(); break;
    case Kw::Row:
        flushBytes();
        // The cell mark that closes a row's last cell separates nothing.
        if (st.dest == Dest::Text && cellEnd >= 0 && cellEnd == cur.position() + pendingText.size()) {
            // The tab of the last \cell may still be pending or may already be in the document, so
            // there are two ways to remove it.
            if (!pendingText.isEmpty())
                pendingText.chop(1);
            else
                cur.deletePreviousChar();
        }
        // Cleared so that a later \row without a cell of its own cannot match an old position.
        cellEnd = -1;
        endParagraph();
        break;
    // Page and section breaks are read as plain paragraph ends.
    case Kw::Par: case Kw::Page: case Kw::Sect:
        flushBytes();
        endParagraph();
        break;
    case Kw::Ql: st.para.align = 0; break;
    case Kw::Qr: st.para.align = 1; break;
    case Kw::Qc: st.para.align = 2; break;
    case Kw::Qj: st.para.align = 3; break;
    case Kw::Li: st.para.li = param; break;
    case Kw::Ri: st.para.ri = param; break;
    case Kw::Fi: st.para.fi = param; break;
    case Kw::Sb: st.para.sb = param; break;
    case Kw::Sa: st.para.sa = param; break;
    case Kw::Sl: st.para.sl = param; break;
    case Kw::Slmult: st.para.slmult = on; break;
    case Kw::Tx: case Kw::Tb:
        // Holds at most 32 stops, as many as PropTabArray has; further ones are ignored.
        if (st.para.tabs.size() < 32)
            st.para.tabs.append(param);
        break;
    case Kw::Intbl: st.para.tableEffects = 0x4000; break;
    // Keeps just the cell and cell-end bits: 0xC001 becomes 0xC000, which marks a row.
    case Kw::Tableeffects: st.para.tableEffects = param & 0xC000; break;
    // Levels 0 to 8 become headings 1 to 9, and any other value means body text.
    case Kw::Outlinelevel: st.para.heading = param >= 0 && param <= 8 ? param + 1 : 0; break;
    case Kw::Disabled:
        if (on) st.fmt.setProperty(PropDisabled, true); else st.fmt.clearProperty(PropDisabled);
        markFormat();
        break;
    case Kw::Linkeffect:
        if (on) st.fmt.setProperty(PropLink, true); else st.fmt.clearProperty(PropLink);
        markFormat();
        break;
    // This and the words below that add one character can do so directly, because controlWord has
    // flushed the bytes before them.
    case Kw::Line: appendChar(QChar(QChar::LineSeparator)); break;
    case Kw::Tab: case Kw::Nestcell: appendChar(QChar('\t')); break;
    case Kw::Cell:
        flushBytes();
        appendChar(QChar('\t'));
        // The position just behind the tab, counting pending text as if it were inserted: cursor
        // 10 with "ab" and the tab pending gives 13. \row compares the same sum, so the tab is
        // removed only when nothing follows it.
        if (st.dest == Dest::Text)
            cellEnd = cur.position() + pendingText.size();
        break;
    case Kw::Emdash: appendChar(QChar(0x2014)); break;
    case Kw::Endash: appendChar(QChar(0x2013)); break;
    case Kw::Emspace: appendChar(QChar(0x2003)); break;
    case Kw::Enspace: appendChar(QChar(0x2002)); break;
    case Kw::Bullet: appendChar(QChar(0x2022)); break;
    case Kw::Lquote: appendChar(QChar(0x2018)); break;
    case Kw::Rquote: appendChar(QChar(0x2019)); break;
    case Kw::Ldblquote: appendChar(QChar(0x201C)); break;
    case Kw::Rdblquote: appendChar(QChar(0x201D)); break;
    case Kw::Field:
        // One record per group: closeGroup removes a single one, so a second \field at the same
        // depth would otherwise leave a record behind.
        if (fields.empty() || fields.back().depth != depth())
            fields.push_back({depth(), {}, {}});
        break;
    case Kw::Fldinst: flushBytes(); st.dest = Dest::FieldInst; break;
    case Kw::Fldrslt:
        flushBytes();
        if (!fields.empty()) {
            Field &f = fields.back();
            // By now the instruction should be complete, as it stands before the result. It is
            // decoded with the current group's code page.
            QString inst = DecodeCodePage(f.inst, st.codePage).trimmed();
            if (inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
                // For HYPERLINK "page.htm", skipping 9 letters and the blank leaves the quoted
                // part. The quotes are at 0 and 9, so mid(1, 8) gives page.htm. If the closing
                // quote is missing, everything after the first is taken; without quotes, the
                // target ends at the first space.
                QString rest = inst.mid(9).trimmed();
                QString url;
                int q = rest.indexOf(QLatin1Char('"'));
                if (q >= 0) {
                    int e = rest.indexOf(QLatin1Char('"'), q + 1);
                    url = rest.mid(q + 1, e < 0 ? -1 : e - q - 1);
                } else {
                    url = rest.section(QLatin1Char(' '), 0, 0);
                }
                if (!url.isEmpty()) {
                    // Set only in the state of the result's group, so the link ends where that
                    // group closes.
                    st.fmt.setAnchor(true);
                    st.fmt.setAnchorHref(url);
                    markFormat();
                }
            }
        }
        break;
    case Kw::Pict:
        flushBytes();
        st.dest = Dest::Pict;
        pict = PictState();
        // Lets closeGroup finish the picture at this group's end and not at the end of a group
        // nested in it.
        pict.depth = depth();
        break;
    case Kw::Object:
        flushBytes();
        st.dest = Dest::Object;
        // One record per group, as for fields. It keeps the index of the group's opening brace,
        // noted by openGroup.
        if (objects.empty() || objects.back().depth != depth())
            objects.push_back({depth(), st.groupStart, 0, 0, {}, {}});
        break;
    case Kw::Shppict: break; // its picture is read as an ordinary one
    case Kw::Listtext:
        // Word's list marker: kept only to tell what kind of list a \ls paragraph belongs to.
        flushBytes();
        st.dest = Dest::ListText;
        listText.clear();
        break;
    case Kw::Ls:
        // A style already set by \pn is kept. Otherwise it is derived from the latest \listtext
        // marker, which must therefore come before \ls.
        if (param > 0 && st.para.numbering == 0)
            st.para.numbering = numberingOfMarker(listText);
        break;
    // These groups repeat content for older readers: \nonshppict a picture and \pntext the
    // written-out number. Reading them would show it twice.
    case Kw::Nonshppict: case Kw::Pntext: case Kw::SkipDest:
        flushBytes();
        st.dest = Dest::Skip;
        break;
    case Kw::Pn:
        flushBytes();
        st.dest = Dest::Pn;
        // Points at the saved state of the surrounding group, or is -1 when there is none, in
        // which case nothing is reset.
        pnTarget = depth() - 1;
        if (pnTarget >= 0) {
            Para &p = stack[size_t(pnTarget)].para;
            // Start number, tab and marker texts begin afresh, so a new \pn does not inherit those
            // of an earlier list.
            p.numStart = 1;
            p.numTab = 0;
            p.pnSeen = true;
            p.pnBefore.clear();
            p.pnAfter.clear();
        }
        break;
    default:
        break;
    }
}

void Reader::setFont(int index)
{
    flushBytes();
    auto it = fonts.find(index);
    // The index is recorded even when the table lacks it. Such a font leaves name and character
    // set as they were and only returns the text to the document's code page.
    st.font = index;
    if (it == fonts.end()) {
        st.codePage = ansiCodePage;
        return;
    }
    const FontEntry &f = it->second;
    // A font without a name keeps the family in force, but its character set and code page still
    // apply.
    if (!f.name.isEmpty())
        st.fmt.setFontFamilies(QStringList{f.name});
    if (f.charset >= 0)
        st.fmt.setProperty(PropCharset, f.charset);
    else
        st.fmt.clearProperty(PropCharset);
    // This page is stored with the bytes gathered next, so text in the old font must be flushed
    // before it changes, as done at the top.
    st.codePage = f.codePage != 0 ? f.codePage : ansiCodePage;
    markFormat();
}

} // namespace rtf::reading
