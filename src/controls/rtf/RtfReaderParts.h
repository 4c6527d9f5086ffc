#pragma once
// The RTF reader's own parts, shared by its files and used by nothing else: the state of a group,
// the paragraph properties gathered for the next paragraph mark, the control words it knows and
// the reader itself. Reading the bytes (groups, control words, text bytes) is in RtfReader.cpp,
// what each control word does in RtfReaderKeywords.cpp, text and paragraphs going into the
// document in RtfReaderParagraphs.cpp, pictures and objects in RtfReaderPictures.cpp.
#include "controls/rtf/RtfPicture.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextListFormat>

#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

class QTextList;

namespace rtf::reading {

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

// The control words by name.
const std::unordered_map<std::string_view, Kw> &keywords();

// The list style of a numbering (Para::numbering).
QTextListFormat::Style listStyleOf(int numbering);
// The numbering of a Word list paragraph, judged from its marker text ("1.", "a)", "iv.", a bullet).
int numberingOfMarker(const QByteArray &marker);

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

} // namespace rtf::reading
