#include "controls/rtf/RtfReader.h"

#include "controls/rtf/RtfCodePage.h"
#include "controls/rtf/RtfFormat.h"
#include "controls/rtf/RtfPicture.h"
#include "base/SysUtils.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf {

bool LooksLikeRtf(const QByteArray &data)
{
    int i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

namespace {

// Groups nested deeper than this are read as if skipped; their content is dropped.
constexpr int kMaxDepth = 1000;
// Upper bound of one picture's data; larger pictures keep their bytes only.
constexpr int64_t kMaxPictureBytes = 64 * 1024 * 1024;

enum class Dest { Text, Skip, FontTable, ColorTable, FieldInst, Pict, Object, ObjectResult, Pn, PnText, ListText };

struct Para {
    int align = 0; // 0 left, 1 right, 2 centre, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    QList<int> tabs;
    int numbering = 0; // 0 none, 1 bullet, 2 arabic, 3 lower letter, 4 upper letter, 5 lower roman, 6 upper roman
    int numStart = 1;
    int tableEffects = 0;
    int heading = 0; // 1..9, 0 for none
    // What the legacy numbering group said: the numbering tab and the text around the number.
    bool pnSeen = false;
    int numTab = 0;
    QByteArray pnBefore, pnAfter;
};

struct State {
    Dest dest = Dest::Text;
    QTextCharFormat fmt;
    int font = -1;
    int codePage = 1252;
    int uc = 1;
    Para para;
    int groupStart = 0;
};

struct FontEntry {
    QString name;
    int charset = -1;
    int codePage = 0;
};

enum class Kw {
    None, Rtf, Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Fonttbl, Colortbl, F, Fcharset, Cpg, Red, Green, Blue,
    Plain, Fs, B, I, Ul, Uld, Uldb, Ulw, Ulwave, Uldash, Ulnone, Strike, Cf, Highlight, Cb, Sub, Super, NoSupSub,
    Up, Dn, Protect, V, Revauth, Pard, Par, Ql, Qr, Qc, Qj, Li, Ri, Fi, Sb, Sa, Sl, Slmult, Tx, Tb, Page, Sect,
    Line, Tab, Cell, Row, Nestcell, Emdash, Endash, Emspace, Enspace, Bullet, Lquote, Rquote, Ldblquote,
    Rdblquote, Field, Fldinst, Fldrslt, Pict, Pngblip, Jpegblip, Emfblip, Wmetafile, Dibitmap, Wbitmap, Macpict,
    Picw, Pich, Picwgoal, Pichgoal, Picscalex, Picscaley, Bin, Object, Objw, Objh, Result, Shppict, Nonshppict,
    Pn, Pnlvlblt, Pnlvlbody, Pnlvlcont, Pndec, Pnlcltr, Pnucltr, Pnlcrm, Pnucrm, Pnstart, Pntext, Listtext, Intbl, Ls,
    Pnindent, Pntxta, Pntxtb, Outlinelevel, Tableeffects, Disabled, Linkeffect, SkipDest
};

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

// The numbering of a Word list paragraph, judged from its marker text ("1.", "a)", "iv.", a bullet).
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
    const bool roman = letters.toLower().count('i') + letters.toLower().count('v') + letters.toLower().count('x')
            == letters.size() && (letters.size() > 1 || letters.toLower() == "i");
    const bool lower = letters[0] >= 'a';
    if (roman)
        return lower ? 5 : 6;
    return lower ? 3 : 4;
}

class Reader {
public:
    Reader(const QByteArray &data, QTextCursor &cursor) : in(data), cur(cursor) {}
    void run();

private:
    const QByteArray &in;
    QTextCursor &cur;
    int pos = 0;
    std::vector<State> stack;
    State st;
    int overflow = 0;

    std::map<int, FontEntry> fonts;
    int currentFontEntry = -1;
    QByteArray fontNameBytes;
    std::vector<QColor> colors;
    int red = 0, green = 0, blue = 0;
    bool colorGiven = false;
    int defaultFont = 0;
    int ansiCodePage = 1252;

    QByteArray pendingBytes;
    int pendingBytesCodePage = 1252;
    QString pendingText;
    QTextCharFormat pendingFmt;
    bool fmtDirty = true;
    bool pendingPar = false;
    bool textSincePar = false;
    qsizetype cellEnd = -1; // where the last cell mark's tab ends, -1 when none
    Para lastTextPara;
    int skipChars = 0;
    bool starPending = false;

    struct Field {
        int depth;
        QByteArray inst;
        QString url;
    };
    std::vector<Field> fields;

    struct PictState {
        int depth = -1;
        PictureKind kind = PictureKind::Unknown;
        QByteArray data;
        int nibble = -1;
        int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    } pict;

    struct ObjectState {
        int depth;
        int start;
        int objw = 0, objh = 0;
        QImage preview;
        QSizeF previewSize;
    };
    std::vector<ObjectState> objects;

    QByteArray listText;
    QTextList *lastList = nullptr;
    int lastListNumbering = 0;
    int pnTarget = -1;
    bool pnTextAfter = false;
    // Pixels the pictures of this read may still decode; later ones show as placeholders.
    qint64 pixelBudget = kPicturePixelBudget;

    int depth() const { return int(stack.size()); }
    void openGroup();
    void closeGroup();
    void controlWord();
    void controlSymbol(char c);
    void handleKeyword(Kw kw, bool hasParam, int param);
    void textByte(char c);
    void flushBytes();
    void flushText();
    void appendText(const QString &text);
    void appendChar(QChar c) { appendText(QString(c)); }
    void startParagraphIfNeeded();
    void endParagraph();
    void applyPara(const Para &p);
    void setFont(int index);
    void markFormat() { fmtDirty = true; }
    Para &paraTarget();
    QString fontTableName(int entry);
    void finishPict();
    void finishObject();
    void insertInline(const QTextImageFormat &format);
    void skipBinary(int64_t count, QByteArray *into);
};

void Reader::run()
{
    st.fmt.setFontPointSize(12);
    st.codePage = ansiCodePage;
    while (pos < in.size()) {
        char c = in[pos];
        if (c == '{') {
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
    if (!pendingPar && textSincePar)
        applyPara(lastTextPara);
}

void Reader::openGroup()
{
    flushBytes();
    skipChars = 0;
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
    const int d = depth();
    if (st.dest == Dest::Pict && pict.depth == d)
        finishPict();
    if (!objects.empty() && objects.back().depth == d)
        finishObject();
    if (!fields.empty() && fields.back().depth == d)
        fields.pop_back();
    if (st.dest == Dest::FontTable && currentFontEntry >= 0 && !fontNameBytes.trimmed().isEmpty()) {
        fonts[currentFontEntry].name = fontTableName(currentFontEntry);
        fontNameBytes.clear();
    }
    const bool leavingFontTable = st.dest == Dest::FontTable && stack.back().dest != Dest::FontTable;
    if (st.dest == Dest::Pn && pnTarget == d - 1)
        pnTarget = -1;
    if (st.fmt != stack.back().fmt)
        markFormat();
    st = std::move(stack.back());
    stack.pop_back();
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
    std::string_view word(in.constData() + start, size_t(std::min(pos - start, 32)));
    bool hasParam = false;
    bool negative = false;
    int64_t value = 0;
    if (pos < in.size() && in[pos] == '-' && pos + 1 < in.size() && in[pos + 1] >= '0' && in[pos + 1] <= '9') {
        negative = true;
        ++pos;
    }
    while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9') {
        hasParam = true;
        if (value < 100000000000LL)
            value = value * 10 + (in[pos] - '0');
        ++pos;
    }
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

// A font's name in the code page of its character set (names of East Asian and Cyrillic fonts
// are written in their own code page).
QString Reader::fontTableName(int entry)
{
    const FontEntry &f = fonts[entry];
    return DecodeCodePage(fontNameBytes.trimmed(), f.codePage != 0 ? f.codePage : ansiCodePage);
}

Para &Reader::paraTarget()
{
    if (st.dest == Dest::Pn && pnTarget >= 0 && pnTarget < depth())
        return stack[size_t(pnTarget)].para;
    return st.para;
}

void Reader::handleKeyword(Kw kw, bool hasParam, int param)
{
    const bool on = !hasParam || param != 0;
    // Keywords that only concern the tables and special destinations.
    if (st.dest == Dest::FontTable) {
        switch (kw) {
        case Kw::F:
            if (!fontNameBytes.trimmed().isEmpty() && currentFontEntry >= 0)
                fonts[currentFontEntry].name = fontTableName(currentFontEntry);
            fontNameBytes.clear();
            currentFontEntry = param;
            fonts[currentFontEntry];
            return;
        case Kw::Fcharset:
            if (currentFontEntry >= 0) {
                fonts[currentFontEntry].charset = param;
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
        if (kw == Kw::Red) { red = std::clamp(param, 0, 255); colorGiven = true; }
        if (kw == Kw::Green) { green = std::clamp(param, 0, 255); colorGiven = true; }
        if (kw == Kw::Blue) { blue = std::clamp(param, 0, 255); colorGiven = true; }
        return;
    }
    if (st.dest == Dest::Pict) {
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
        case Kw::Pnlvlbody: case Kw::Pnlvlcont: if (p.numbering == 0) p.numbering = 2; break;
        case Kw::Pnstart: p.numStart = param; break;
        case Kw::Pnindent: p.numTab = param; break;
        case Kw::Pntxta: case Kw::Pntxtb:
            flushBytes();
            pnTextAfter = kw == Kw::Pntxta;
            (pnTextAfter ? p.pnAfter : p.pnBefore).clear();
            st.dest = Dest::PnText;
            break;
        case Kw::SkipDest: flushBytes(); st.dest = Dest::Skip; break;
        default: break;
        }
        return;
    }
    if (st.dest == Dest::Object) {
        if (kw == Kw::Objw && !objects.empty()) objects.back().objw = param;
        else if (kw == Kw::Objh && !objects.empty()) objects.back().objh = param;
        else if (kw == Kw::Result) st.dest = Dest::ObjectResult;
        else if (kw == Kw::SkipDest) st.dest = Dest::Skip;
        return;
    }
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
    case Kw::Fonttbl: flushBytes(); st.dest = Dest::FontTable; currentFontEntry = -1; fontNameBytes.clear(); break;
    case Kw::Colortbl: flushBytes(); st.dest = Dest::ColorTable; break;
    case Kw::F: setFont(param); break;
    case Kw::Plain: {
        flushBytes();
        QTextCharFormat f;
        f.setFontPointSize(12);
        if (st.fmt.isAnchor()) {
            f.setAnchor(true);
            f.setAnchorHref(st.fmt.anchorHref());
        }
        st.fmt = f;
        st.font = -1;
        setFont(defaultFont);
        markFormat();
        break;
    }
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
        st.fmt.setUnderlineStyle(kw == Kw::Uldash && on ? QTextCharFormat::DashUnderline : styles[type]);
        if (type == 0)
            st.fmt.clearProperty(PropUnderlineType);
        else
            st.fmt.setProperty(PropUnderlineType, type);
        markFormat();
        break;
    }
    case Kw::Cf:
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
    case Kw::Pard: st.para = Para(); break;
    case Kw::Row:
        flushBytes();
        // The cell mark that closes a row's last cell separates nothing.
        if (st.dest == Dest::Text && cellEnd >= 0 && cellEnd == cur.position() + pendingText.size()) {
            if (!pendingText.isEmpty())
                pendingText.chop(1);
            else
                cur.deletePreviousChar();
        }
        cellEnd = -1;
        endParagraph();
        break;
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
        if (st.para.tabs.size() < 32)
            st.para.tabs.append(param);
        break;
    case Kw::Intbl: st.para.tableEffects = 0x4000; break;
    case Kw::Tableeffects: st.para.tableEffects = param & 0xC000; break;
    case Kw::Outlinelevel: st.para.heading = param >= 0 && param <= 8 ? param + 1 : 0; break;
    case Kw::Disabled:
        if (on) st.fmt.setProperty(PropDisabled, true); else st.fmt.clearProperty(PropDisabled);
        markFormat();
        break;
    case Kw::Linkeffect:
        if (on) st.fmt.setProperty(PropLink, true); else st.fmt.clearProperty(PropLink);
        markFormat();
        break;
    case Kw::Line: appendChar(QChar(QChar::LineSeparator)); break;
    case Kw::Tab: case Kw::Nestcell: appendChar(QChar('\t')); break;
    case Kw::Cell:
        flushBytes();
        appendChar(QChar('\t'));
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
        if (fields.empty() || fields.back().depth != depth())
            fields.push_back({depth(), {}, {}});
        break;
    case Kw::Fldinst: flushBytes(); st.dest = Dest::FieldInst; break;
    case Kw::Fldrslt:
        flushBytes();
        if (!fields.empty()) {
            Field &f = fields.back();
            QString inst = DecodeCodePage(f.inst, st.codePage).trimmed();
            if (inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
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
        pict.depth = depth();
        break;
    case Kw::Object:
        flushBytes();
        st.dest = Dest::Object;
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
        if (param > 0 && st.para.numbering == 0)
            st.para.numbering = numberingOfMarker(listText);
        break;
    case Kw::Nonshppict: case Kw::Pntext: case Kw::SkipDest:
        flushBytes();
        st.dest = Dest::Skip;
        break;
    case Kw::Pn:
        flushBytes();
        st.dest = Dest::Pn;
        pnTarget = depth() - 1;
        if (pnTarget >= 0) {
            Para &p = stack[size_t(pnTarget)].para;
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

void Reader::controlSymbol(char c)
{
    if (overflow > 0 || st.dest == Dest::Skip)
        return;
    if (c == '\'') {
        int hi = pos < in.size() ? HexDigitValue(in[pos]) : -1;
        int lo = pos + 1 < in.size() ? HexDigitValue(in[pos + 1]) : -1;
        if (hi < 0)
            return;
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
    count = std::min<int64_t>(count, in.size() - pos);
    if (into && into->size() + count <= kMaxPictureBytes)
        into->append(in.constData() + pos, int(count));
    pos += int(count);
}

void Reader::setFont(int index)
{
    flushBytes();
    auto it = fonts.find(index);
    st.font = index;
    if (it == fonts.end()) {
        st.codePage = ansiCodePage;
        return;
    }
    const FontEntry &f = it->second;
    if (!f.name.isEmpty())
        st.fmt.setFontFamilies(QStringList{f.name});
    if (f.charset >= 0)
        st.fmt.setProperty(PropCharset, f.charset);
    else
        st.fmt.clearProperty(PropCharset);
    st.codePage = f.codePage != 0 ? f.codePage : ansiCodePage;
    markFormat();
}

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

void Reader::startParagraphIfNeeded()
{
    if (pendingPar) {
        flushText();
        cur.insertBlock();
        pendingPar = false;
    }
}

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
            if (p.sl == 360) rule = 1;
            else if (p.sl == 480) rule = 2;
            else if (p.sl != 240) { rule = 5; spacing = p.sl / 12; }
        } else if (p.sl > 0) {
            rule = 3;
            spacing = p.sl;
        } else {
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
    cur.setBlockFormat(bf);

    if (p.numbering == 0) {
        lastList = nullptr;
        return;
    }
    QTextBlock previous = cur.block().previous();
    if (lastList && lastListNumbering == p.numbering && previous.isValid() && previous.textList() == lastList) {
        lastList->add(cur.block());
    } else {
        QTextListFormat lf;
        lf.setStyle(listStyleOf(p.numbering));
        lf.setIndent(0);
        lastList = cur.createList(lf);
        lastListNumbering = p.numbering;
    }
}

void Reader::insertInline(const QTextImageFormat &format)
{
    flushBytes();
    startParagraphIfNeeded();
    flushText();
    cur.insertImage(format);
    fmtDirty = true;
    textSincePar = true;
    lastTextPara = st.para;
}

void Reader::finishPict()
{
    const int start = st.groupStart;
    const QByteArray raw = in.mid(start, pos + 1 - start);
    // Size shown: the goal size in twips when given, else the picture's own size.
    QImage image = DecodePicture(pict.kind, pict.data, &pixelBudget);
    double w = pict.goalw > 0 ? pict.goalw / kTwipsPerPixel : image.isNull() ? pict.picw : image.width();
    double h = pict.goalh > 0 ? pict.goalh / kTwipsPerPixel : image.isNull() ? pict.pich : image.height();
    w = w * std::clamp(pict.scalex, 1, 1000) / 100.0;
    h = h * std::clamp(pict.scaley, 1, 1000) / 100.0;
    w = std::clamp(w, 1.0, 10000.0);
    h = std::clamp(h, 1.0, 10000.0);
    const Dest outer = stack.back().dest;
    pict.depth = -1;
    if (outer == Dest::ObjectResult || outer == Dest::Object) {
        if (!objects.empty()) {
            objects.back().preview = image;
            objects.back().previewSize = QSizeF(w, h);
        }
        return;
    }
    if (outer != Dest::Text)
        return;
    QTextImageFormat f;
    f.merge(stack.back().fmt);
    f.setName(RegisterPicture(cur.document(), image, QSize(int(w), int(h))));
    f.setWidth(w);
    f.setHeight(h);
    f.setProperty(PropRawGroup, raw);
    insertInline(f);
}

void Reader::finishObject()
{
    ObjectState obj = objects.back();
    objects.pop_back();
    if (stack.back().dest != Dest::Text)
        return;
    const QByteArray raw = in.mid(obj.start, pos + 1 - obj.start);
    QSizeF size = obj.previewSize;
    if (size.isEmpty())
        size = QSizeF(obj.objw > 0 ? obj.objw / kTwipsPerPixel : 32, obj.objh > 0 ? obj.objh / kTwipsPerPixel : 32);
    size = size.boundedTo(QSizeF(10000, 10000)).expandedTo(QSizeF(1, 1));
    QTextImageFormat f;
    f.merge(stack.back().fmt);
    f.setName(RegisterPicture(cur.document(), obj.preview, size.toSize()));
    f.setWidth(size.width());
    f.setHeight(size.height());
    f.setProperty(PropRawGroup, raw);
    f.setProperty(PropIsObject, 1);
    insertInline(f);
}

} // namespace

bool ReadRtf(const QByteArray &data, QTextCursor &cursor)
{
    if (!LooksLikeRtf(data) || cursor.isNull())
        return false;
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    Reader reader(data, cursor);
    reader.run();
    cursor.endEditBlock();
    return true;
}

} // namespace rtf
