#pragma once
// The rich edit control of the notes fields and the review window: a QTextEdit with character
// and paragraph attribute objects, a Lines view that loads and saves RTF or plain text through our
// own RTF reader and writer, link clicks, protected text, find, replace and printing.
#include "base/Exceptions.h"
#include "controls/ControlTypes.h"

#include <QDialog>
#include <QTextEdit>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QPrinter;
class QSyntaxHighlighter;
class TStream;
class TLrCustomRichEdit;

// Holds an event handler off while it lives and puts it back at its end, also when an exception
// leaves the scope.
template <class Handler>
class TSuspendedHandler {
public:
    explicit TSuspendedHandler(Handler &handler) : FHandler(handler), FSaved(std::exchange(handler, nullptr)) {}
    ~TSuspendedHandler() { FHandler = std::move(FSaved); }
    TSuspendedHandler(const TSuspendedHandler &) = delete;
    TSuspendedHandler &operator=(const TSuspendedHandler &) = delete;

private:
    Handler &FHandler;
    Handler FSaved;
};

// The class library's error for exhausted system resources; the streaming errors use it.
class EOutOfResources : public Exception { using Exception::Exception; };

inline constexpr const char *SRichEditLoadFail = "Failed to Load Stream";
inline constexpr const char *SRichEditSaveFail = "Failed to Save Stream";

enum TRichSelectionType : unsigned { stText = 1, stObject = 2, stMultiChar = 4, stMultiObject = 8 };
using TRichSelection = unsigned;
enum TRichLangOption : unsigned {
    rlAutoKeyboard = 1, rlAutoFont = 2, rlImeCancelComplete = 4, rlImeAlwaysSendNotify = 8
};
using TRichLangOptions = unsigned;
enum TUndoName { unUnknown, unTyping, unDelete, unDragDrop, unCut, unPaste };
enum TRichStreamFormat { sfDefault, sfRichText, sfPlainText };
enum TRichStreamMode : unsigned { smSelection = 1, smPlainRtf = 2, smNoObjects = 4, smUnicode = 8 };
using TRichStreamModes = unsigned;
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TRichSearchType : unsigned { stWholeWord = 1, stMatchCase = 2, stBackward = 4, stSetSelection = 8 };
using TRichSearchTypes = unsigned;

// The rich edit library version this port offers: the features of the 3.0 control.
inline constexpr int RichEditVersion = 3;

// ---------------------------------------------------------------------------------------------
// Character and paragraph attributes

enum TLrAttributeType { atDefaultText, atSelected, atWord };
enum TSubscriptStyle { ssNoSubscript, ssSubscript, ssSuperscript };
enum TUnderlineType { utNone, utSolid, utWord, utDouble, utDotted, utWave };
enum TLrConsistentAttribute {
    caBold, caColor, caFace, caItalic, caSize, caStrikeOut, caUnderline, caProtected, caOffset, caHidden,
    caLink, caBackColor, caDisabled, caWeight, caSubscript, caRevAuthor
};
using TLrConsistentAttributes = unsigned; // bit (1 << TLrConsistentAttribute)
enum TLrNumbering {
    nsNone, nsBullet, nsArabicNumbers, nsLoCaseLetter, nsUpCaseLetter, nsLoCaseRoman, nsUpCaseRoman
};
enum TLrNumberingStyle { nsParenthesis, nsPeriod, nsEnclosed, nsSimple };
enum TParaAlignment { paLeftJustify, paRightJustify, paCenter, paJustify };
enum TLineSpacingRule { lsSingle, lsOneAndHalf, lsDouble, lsSpecifiedOrMore, lsSpecified, lsMultiple };
enum TParaTableStyle { tsNone, tsTableRow, tsTableCellEnd, tsTableCell };

// A font as the class library's TFont describes it, for AssignFont and AssignTo.
struct TFontDescription {
    QString Name = QStringLiteral("MS Sans Serif");
    int Size = 8;
    TFontStyles Style = 0;
    TColor Color = clWindowText;
    uint8_t Charset = 1;
    TFontPitch Pitch = fpDefault;
};

class TLrTextAttributes {
public:
    TLrTextAttributes(TLrCustomRichEdit *richEdit, TLrAttributeType kind) : FRichEdit(richEdit), FType(kind) {}

    uint8_t GetCharset() const;
    void SetCharset(uint8_t value);
    TColor GetColor() const;
    void SetColor(TColor value);
    TColor GetBackColor() const;
    void SetBackColor(TColor value);
    QString GetName() const;
    void SetName(const QString &value);
    TFontStyles GetStyle() const;
    void SetStyle(TFontStyles value);
    int GetSize() const;
    void SetSize(int points);
    int GetHeight() const;
    void SetHeight(int pixels);
    int GetOffset() const;
    void SetOffset(int points);
    TFontPitch GetPitch() const;
    void SetPitch(TFontPitch value);
    bool GetProtected() const;
    void SetProtected(bool value);
    bool GetLink() const;
    void SetLink(bool value);
    bool GetHidden() const;
    void SetHidden(bool value);
    bool GetDisabled() const;
    void SetDisabled(bool value);
    uint8_t GetRevAuthorIndex() const;
    void SetRevAuthorIndex(uint8_t value);
    TSubscriptStyle GetSubscriptStyle() const;
    void SetSubscriptStyle(TSubscriptStyle value);
    TUnderlineType GetUnderlineType() const;
    void SetUnderlineType(TUnderlineType value);
    TLrConsistentAttributes GetConsistentAttributes() const;

    void AssignFont(const TFontDescription &font);
    void Assign(const TLrTextAttributes &source);
    void AssignTo(TFontDescription &font) const;

    TLrAttributeType Kind() const { return FType; }
    // The whole character format of the target (for the first character of a selection).
    QTextCharFormat GetAttributes() const;
    void SetAttributes(const QTextCharFormat &format, const std::vector<int> &clearedProperties = {});

private:
    TLrCustomRichEdit *FRichEdit;
    TLrAttributeType FType;
};

class TLrParaAttributes {
public:
    explicit TLrParaAttributes(TLrCustomRichEdit *richEdit) : FRichEdit(richEdit) {}

    TParaAlignment GetAlignment() const;
    void SetAlignment(TParaAlignment value);
    int GetFirstIndent() const;
    void SetFirstIndent(int points);
    int GetLeftIndent() const;
    void SetLeftIndent(int points);
    int GetRightIndent() const;
    void SetRightIndent(int points);
    TLrNumbering GetNumbering() const;
    void SetNumbering(TLrNumbering value);
    TLrNumberingStyle GetNumberingStyle() const;
    void SetNumberingStyle(TLrNumberingStyle value);
    int GetNumberingTab() const;
    void SetNumberingTab(int points);
    int GetSpaceBefore() const;
    void SetSpaceBefore(int points);
    int GetSpaceAfter() const;
    void SetSpaceAfter(int points);
    int GetLineSpacing() const;
    void SetLineSpacing(int points);
    TLineSpacingRule GetLineSpacingRule() const;
    void SetLineSpacingRule(TLineSpacingRule value);
    int GetHeadingStyle() const;
    void SetHeadingStyle(int value);
    int GetTab(int index) const;
    void SetTab(int index, int points);
    int GetTabCount() const;
    void SetTabCount(int value);
    TParaTableStyle GetTableStyle() const;
    void SetTableStyle(TParaTableStyle value);
    void Assign(const TLrParaAttributes &source);

    // The paragraph format record in twips, as the control keeps it.
    struct Record {
        int alignment = 1; // 1 left, 2 right, 3 centre, 4 justify
        int startIndent = 0, rightIndent = 0, offset = 0;
        // numberingStyle: -1 when the paragraph stores none.
        int numbering = 0, numberingStyle = -1, numberingTab = 0, numberingStart = 1;
        int spaceBefore = 0, spaceAfter = 0, lineSpacing = 0, lineSpacingRule = 0;
        int style = 0, tableEffects = 0;
        int tabCount = 0;
        int tabs[32] = {};
    };
    Record GetAttributes() const;
    // Applies a change to the record of every paragraph of the selection. writesAlignment: the
    // change sets the alignment (right-to-left, left and right trade places then); any other
    // change keeps each paragraph on the side it is.
    void SetAttributes(const std::function<void(Record &)> &change, bool writesAlignment = false);

private:
    TLrCustomRichEdit *FRichEdit;
};

// ---------------------------------------------------------------------------------------------
// Converters and the Lines view

class TConversion {
public:
    virtual ~TConversion() = default;
    virtual int64_t ConvertReadStream(TStream &stream, char *buffer, int64_t size);
    virtual int64_t ConvertWriteStream(TStream &stream, const char *buffer, int64_t size);
};

// Translates between the OEM code page (437) and the ANSI code page (1252).
class TOEMConversion : public TConversion {
public:
    int64_t ConvertReadStream(TStream &stream, char *buffer, int64_t size) override;
    int64_t ConvertWriteStream(TStream &stream, const char *buffer, int64_t size) override;
};

using TConversionClass = std::function<std::unique_ptr<TConversion>()>;

class TRichEditStrings {
public:
    explicit TRichEditStrings(TLrCustomRichEdit *richEdit) : FRichEdit(richEdit) {}

    int GetCount() const;
    QString Get(int index) const;
    void Put(int index, const QString &s);
    void Insert(int index, const QString &s);
    void Delete(int index);
    void Add(const QString &s) { Insert(GetCount(), s); }
    void Clear();
    // The lines joined, each followed by CR LF; setting it replaces every line.
    QString GetTextStr() const;
    void SetTextStr(const QString &text);
    void AddStrings(const QStringList &lines);
    void BeginUpdate();
    void EndUpdate();

    void LoadFromStream(TStream &stream);
    void SaveToStream(TStream &stream);
    void LoadFromFile(const std::string &fileName);
    void SaveToFile(const std::string &fileName);

    TRichStreamFormat Format = sfDefault;
    TRichStreamModes Mode = 0;
    std::unique_ptr<TConversion> Converter;

private:
    TConversion *converterInUse(std::unique_ptr<TConversion> &temporary) const;
    TLrCustomRichEdit *FRichEdit;
    int FUpdateCount = 0;
};

// ---------------------------------------------------------------------------------------------
// The control

// The find and replace dialogs of the rich edit (non-modal, owned by the control).
class TRichFindDialog : public QDialog {
    Q_OBJECT
public:
    TRichFindDialog(TLrCustomRichEdit *owner, bool replace);
    QString FindText() const;
    void SetFindText(const QString &text);
    QString ReplaceText() const;
    void SetReplaceText(const QString &text);
    bool Down() const;
    TRichSearchTypes Options() const;
    bool IsReplace() const { return FReplace; }
    class QLineEdit *FindEdit = nullptr;
    class QLineEdit *ReplaceEdit = nullptr;
    class QCheckBox *MatchCase = nullptr;
    class QCheckBox *WholeWord = nullptr;
    class QRadioButton *DirectionDown = nullptr;

private:
    bool FReplace;
};

class TLrCustomRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TLrCustomRichEdit(QWidget *parent = nullptr);
    ~TLrCustomRichEdit() override;

    // Events.
    std::function<void(TLrCustomRichEdit *)> OnChange;
    std::function<void(TLrCustomRichEdit *)> OnSelectionChange;
    std::function<void(TLrCustomRichEdit *, int startPos, int endPos, bool &allowChange)> OnProtectChange;
    std::function<void(TLrCustomRichEdit *, const QString &message, int startPos, int endPos, bool &allowChange)>
        OnProtectChangeEx;
    std::function<void(TLrCustomRichEdit *, const QRect &)> OnResizeRequest;
    std::function<void(TLrCustomRichEdit *, int numObjects, int numChars, bool &saveClipboard)> OnSaveClipboard;
    // A click on a link, with what it opens (LinkTarget) and the button.
    std::function<void(TLrCustomRichEdit *, const QString &urlText, TMouseButton button)> OnURLClick;
    std::function<void(TLrCustomRichEdit *, const QString &findText)> OnTextNotFound;
    std::function<void(TLrCustomRichEdit *, TRichFindDialog *dialog)> OnCloseFindDialog;

    // Content.
    TRichEditStrings Lines{this};
    TLrTextAttributes SelAttributes{this, atSelected};
    TLrTextAttributes DefAttributes{this, atDefaultText};
    TLrTextAttributes WordAttributes{this, atWord};
    TLrParaAttributes Paragraph{this};
    QString Text() const;
    void SetText(const QString &text);
    virtual void Clear();
    bool GetModified() const;
    void SetModified(bool value);

    // Selection.
    void SetSelection(int startPos, int endPos, bool scrollCaret);
    std::pair<int, int> GetSelection() const;
    int GetSelStart() const;
    void SetSelStart(int value);
    int GetSelLength() const;
    void SetSelLength(int value);
    QString GetSelText() const;
    void SetSelText(const QString &text);
    // The clipboard and delete commands: each one tells OnSaveClipboard what it copies, and a
    // change of protected text is refused unless OnProtectChange(Ex) allows it.
    void cut();
    void copy();
    void ClearSelection();
    QString GetSelTextBuf(int bufSize) const;
    QString GetTextRange(int startPos, int endPos) const;
    QPoint GetCaretPos() const;
    QPoint GetCharPos(int charIndex) const;
    int LineFromChar(int charIndex) const;
    int GetLineIndex(int lineNo) const;
    int GetLineLength(int charIndex) const;
    int GetLineCount() const;
    QString WordAtCursor() const;
    TRichSelection GetSelectionType() const;

    // Undo.
    bool GetCanPaste() const;
    bool GetCanRedo() const;
    // What the step undo (redo) would take back (do again): typing, deleting, a drag and drop, a
    // cut or a paste; unUnknown for anything else or for no step.
    TUndoName GetUndoName() const;
    TUndoName GetRedoName() const;
    void Redo() { redo(); }
    void ClearUndo();
    // Ends the typing step: what is typed next is undone apart from what was typed before.
    void StopGroupTyping() { FStopGroupTyping = true; }
    int GetUndoLimit() const { return FUndoLimit; }
    void SetUndoLimit(int value);

    // Options.
    bool GetHideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    bool GetPlainText() const { return FPlainText; }
    virtual void SetPlainText(bool value);
    bool GetAutoURLDetect() const { return FAutoURLDetect; }
    void SetAutoURLDetect(bool value);
    bool GetWordSelection() const { return FWordSelection; }
    void SetWordSelection(bool value) { FWordSelection = value; }
    TRichLangOptions GetLangOptions() const { return FLangOptions; }
    void SetLangOptions(TRichLangOptions value) { FLangOptions = value; }
    int GetMaxLength() const { return FMaxLength; }
    void SetMaxLength(int value) { FMaxLength = std::max(0, value); }
    int EffectiveMaxLength() const { return FMaxLength == 0 ? 0xFFFFFF : FMaxLength; }
    bool GetWantTabs() const { return FWantTabs; }
    void SetWantTabs(bool value);
    bool GetWantReturns() const { return FWantReturns; }
    void SetWantReturns(bool value) { FWantReturns = value; }
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    TScrollStyle GetScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);
    bool GetHideScrollBars() const { return FHideScrollBars; }
    void SetHideScrollBars(bool value);
    bool GetSelectionBar() const { return FSelectionBar; }
    void SetSelectionBar(bool value);
    bool GetAllowObjects() const { return FAllowObjects; }
    void SetAllowObjects(bool value);
    // The control's own alignment; a change of reading order applies it to the paragraphs of the
    // selection again, left and right swapped under right-to-left (as every paragraph write is).
    TAlignment Alignment = taLeftJustify;
    bool AutoVerbMenu = true;
    bool AllowInPlace = true;
    QString Title;
    TRichStreamFormat GetStreamFormat() const { return Lines.Format; }
    void SetStreamFormat(TRichStreamFormat value) { Lines.Format = value; }
    TRichStreamModes GetStreamMode() const { return Lines.Mode; }
    void SetStreamMode(TRichStreamModes value) { Lines.Mode = value; }
    int ScreenLogPixels = 96;
    TConversionClass DefaultConverter;

    // Find, replace and print.
    // Searches [StartPos, StartPos + |Length|] forward, or backward from StartPos to the start of
    // the text with stBackward; the position found or -1.
    int FindText(const QString &searchStr, int startPos, int length, TRichSearchTypes options);
    // One step of a find dialog: from the selection forward (or backward), selecting the match.
    bool SearchStep(const QString &searchStr, bool down, TRichSearchTypes options, bool report);
    // Replaces every match from the selection on; returns the count.
    int ReplaceAll(const QString &searchStr, const QString &replaceStr, TRichSearchTypes options);
    // Replaces the next match after the selection; true when one was found.
    bool Replace(const QString &searchStr, const QString &replaceStr, TRichSearchTypes options);
    // The dialogs: created on first use, given the search (and replacement) text when not empty.
    TRichFindDialog *FindDialog(const QString &searchStr);
    TRichFindDialog *ReplaceDialog(const QString &searchStr, const QString &replaceStr);
    bool GetCanFindNext() const;
    // Repeats the last search that had a search text; false when there is none or no match.
    bool FindNext();
    // One search step of a dialog: from the selection in its direction, moving it off the match.
    bool DialogSearchStep(TRichFindDialog *dialog, bool moveDialog, bool report);
    virtual void TextNotFound(TRichFindDialog *dialog);
    virtual void CloseFindDialog(TRichFindDialog *dialog);
    virtual void Print(const QString &caption);
    void PrintTo(QPrinter &printer, const QString &caption);
    // The page in printer pixels (empty: the whole page) and its twips form for a printer's
    // resolution and page size: (left, top, right, bottom) x 1440 / pixels per inch.
    QRect PageRect;
    QRect PageRectTwips(int dpiX, int dpiY, QSize pagePixels) const;

    // Dynamic operations.
    virtual void RequestSize(const QRect &rect);
    virtual void SelectionChange();
    virtual bool ProtectChange(const QString &message, int startPos, int endPos);
    virtual bool SaveClipboard(int numObjects, int numChars);
    virtual void URLClick(const QString &urlText, TMouseButton button);

    static void RegisterConversionFormat(const std::string &extension, bool plainText, TConversionClass converter);

    // True while Lines replaces text (no select-after-replace).
    bool LinesUpdating = false;
    // The link range under the last button press.
    std::pair<int, int> ClickRange{-1, -1};
    TMouseButton ClickButton = mbLeft;

    // The character range of the link at a position, or (-1, -1).
    std::pair<int, int> LinkRangeAt(int position) const;
    // What a click on the link in that range opens: the target of a link field, else the
    // range's text (a detected address, or text given the link effect).
    QString LinkTarget(int startPos, int endPos) const;
    // Starts of the display lines, in character positions.
    std::vector<int> LineStarts() const;
    // Replaces a range with text (paragraph breaks for CR, LF and CR LF).
    void ReplaceRange(int startPos, int endPos, const QString &text);
    bool RangeIsProtected(int startPos, int endPos) const;
    // Pasting and dropping: RTF through our reader, pictures as inline images, else plain text.
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The selection bar: mouse events on the left margin beside the text.
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void RecreateContent();
    void UpdateSelectionPalette();
    void UpdateScrollBars();
    int PositionAt(const QPoint &point) const;

    bool FHideSelection = true;
    bool FPlainText = false;
    bool FAutoURLDetect = true;
    bool FWordSelection = true;
    TRichLangOptions FLangOptions = rlAutoFont;
    int FMaxLength = 0;
    int FUndoLimit = 100;
    bool FTrimmingUndo = false;
    void KeepOneUndoLevel();
    void NotifyClipboard(const QString &copied);
    // True when the selection is not empty and may go: unprotected, or allowed by the handler.
    bool MayRemoveSelection(const QString &command);
    bool FWantTabs = false;
    bool FWantReturns = true;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
    bool FHideScrollBars = true;
    bool FSelectionBar = true;
    // Lines picked in the selection bar: the range of the line pressed on while a drag lasts.
    std::pair<int, int> FBarAnchor{-1, -1};
    // The position a drag in the text began at, while automatic word selection may apply.
    int FDragAnchor = -1;
    void UpdateSelectionBar();
    std::pair<int, int> LineRangeAt(int y) const;
    void SelectBarLines(int y);
    void SelectWholeWords(int position);
    // The names of the undo steps by the document's undo count after each, and the name a step
    // made now takes.
    std::map<int, TUndoName> FUndoNames;
    TUndoName FPendingUndoName = unUnknown;
    bool FStopGroupTyping = false;
    int FRequestedHeight = -1;
    // The clipboard's contents this field put there (by copy or cut), while they stay.
    const QMimeData *FClipboardData = nullptr;
    int FClipboardObjects = 0, FClipboardChars = 0;
    bool FAllowObjects = true;
    QSyntaxHighlighter *FUrlHighlighter = nullptr;
    TRichFindDialog *FFindDialog = nullptr;
    TRichFindDialog *FReplaceDialog = nullptr;
    TRichFindDialog *FLastFindDialog = nullptr;
};

class TLrRichEdit : public TLrCustomRichEdit {
    Q_OBJECT
public:
    using TLrCustomRichEdit::TLrCustomRichEdit;
};

// Makes a copy of a document about to be printed look as the field shows it: the text marked
// hidden goes (it is kept in the field and its files, but never shown or printed) and disabled
// text takes the greyed colour. Double underlines are drawn by DrawDoubleUnderlines.
void PreparePrintCopy(QTextDocument &document);
// Draws the second line of every double underline of the document that lies in clip (document
// coordinates), below the line the text layout draws.
void DrawDoubleUnderlines(QPainter &painter, const QTextDocument &document, const QRectF &clip,
                          const QColor &textColour);
// The colour disabled text is drawn in.
QColor DisabledTextColour();
