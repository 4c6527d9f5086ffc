// The Lines view of the rich edit: line access over the display lines and whole-document
// streaming as RTF or plain text through converters chosen by file extension.
#include "controls/LrRichEdit.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "controls/rtf/RtfCodePage.h"
#include "controls/rtf/RtfReader.h"
#include "controls/rtf/RtfWriter.h"

#include <QTextBlock>
#include <QTextDocument>

#include <list>

namespace {

// Presents the control's display lines as a list of strings and moves its content to and from
// streams and files. Line edits turn an index into positions through GetLineIndex and
// GetLineLength, then change the text through ReplaceRange. File operations pick format and
// converter by extension in withExtension, then run the stream methods. Those pass bytes through a
// converter and treat them as RTF, Windows-1252 or UTF-16 text, as streamTypeOf decides from the
// Format and Mode of the lines and the control's plain text setting.
struct TRichConversionFormat {
    TConversionClass ConversionClass;
    std::string Extension;
    bool PlainText;
};

std::list<TRichConversionFormat> &conversionFormats()
{
    // One list serves all controls. Both built-in entries use the pass-through converter and
    // differ only in the format they select.
    static std::list<TRichConversionFormat> formats = {
        {[] { return std::make_unique<TConversion>(); }, "txt", true},
        {[] { return std::make_unique<TConversion>(); }, "rtf", false},
    };
    return formats;
}

// What a load or save moves: RTF or text, with the modifiers of the stream mode.
struct StreamType {
    bool rtf;
    bool selection;
    bool unicode;
};

StreamType streamTypeOf(const TRichEditStrings &lines, const TLrCustomRichEdit *edit)
{
    StreamType t{};
    switch (lines.Format) {
    case sfRichText: t.rtf = true; break;
    case sfPlainText: t.rtf = false; break;
    // Any other format follows the control: RTF unless it is in plain text mode.
    default: t.rtf = !edit->GetPlainText(); break;
    }
    t.selection = lines.Mode & smSelection;
    // The Unicode modifier counts only for plain text; with RTF it is ignored.
    t.unicode = !t.rtf && (lines.Mode & smUnicode);
    return t;
}

QByteArray encodeAnsi(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    QByteArray bytes;
    for (QChar c : text) {
        // ASCII is copied directly, other characters go through code page 1252, and what that page
        // lacks becomes a question mark.
        if (c.unicode() < 0x80)
            out += char(c.unicode());
        else if (rtf::EncodeCharInCodePage(c.unicode(), 1252, bytes))
            out += bytes;
        else
            out += '?';
    }
    return out;
}

// Plain text of a range: paragraphs separated by CR LF.
QString plainTextOf(const QTextDocument *doc, int from, int to)
{
    QString text = doc->toRawText();
    if (!text.isEmpty() && text.back() == QChar::ParagraphSeparator)
        text.chop(1);
    // The range is cut first, while string indexes still equal document positions; the removals
    // and the two-character line ends below would shift them. A negative end takes the rest of the
    // text.
    text = text.mid(from, to < 0 ? -1 : to - from);
    text.remove(QChar::ObjectReplacementCharacter);
    text.replace(QChar::LineSeparator, QLatin1Char('\v'));
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return text;
}

// CR, LF and the pair CR LF each start one new paragraph, so "a\r\nb\rc" gives three. Null
// characters are dropped, since the text may come from arbitrary file data.
void insertText(QTextCursor &c, const QString &text)
{
    QString piece;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (!piece.isEmpty())
                c.insertText(piece);
            piece.clear();
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            c.insertBlock();
        } else if (ch.unicode() != 0) {
            piece += ch;
        }
    }
    if (!piece.isEmpty())
        c.insertText(piece);
}

} // namespace

// The base converter passes bytes through unchanged and returns the stream's own count, which the
// load loop uses to detect the end.
int64_t TConversion::ConvertReadStream(TStream &stream, char *buffer, int64_t size)
{
    return stream.Read(buffer, size);
}

int64_t TConversion::ConvertWriteStream(TStream &stream, const char *buffer, int64_t size)
{
    return stream.Write(buffer, size);
}

int64_t TOEMConversion::ConvertReadStream(TStream &stream, char *buffer, int64_t size)
{
    QByteArray oem(int(size), '\0');
    const int64_t count = TConversion::ConvertReadStream(stream, oem.data(), size);
    oem.truncate(int(std::max<int64_t>(count, 0)));
    // Goes from the OEM page 437 through Unicode to 1252: an e acute, 0x82 on disk, arrives as
    // 0xE9. Characters that 1252 lacks, such as box drawing, become question marks.
    const QByteArray ansi = encodeAnsi(rtf::DecodeCodePage(oem, 437));
    std::memcpy(buffer, ansi.constData(), size_t(std::min<int64_t>(ansi.size(), count)));
    return count;
}

int64_t TOEMConversion::ConvertWriteStream(TStream &stream, const char *buffer, int64_t size)
{
    const QString text = rtf::DecodeCodePage(QByteArray(buffer, int(size)), 1252);
    QByteArray oem;
    QByteArray bytes;
    // Every character yields exactly one byte, with a question mark as the substitute. The count
    // written therefore matches the count of input bytes, by which SaveToStream advances.
    for (QChar c : text)
        oem += rtf::EncodeCharInCodePage(c.unicode(), 437, bytes) && bytes.size() == 1 ? bytes : QByteArray("?");
    return TConversion::ConvertWriteStream(stream, oem.constData(), oem.size());
}

void TLrCustomRichEdit::RegisterConversionFormat(const std::string &extension, bool plainText,
                                                 TConversionClass converter)
{
    // New entries go to the front and the search takes the first match, so a later registration
    // overrides an earlier or built-in one. The extension is given without its dot, as
    // withExtension strips the dot before comparing.
    conversionFormats().push_front({std::move(converter), LowerCase(extension), plainText});
}

// ----- lines -----------------------------------------------------------------------------------

int TRichEditStrings::GetCount() const
{
    int count = FRichEdit->GetLineCount();
    const int lastStart = FRichEdit->GetLineIndex(count - 1);
    // An empty last line is not counted: "a" with a paragraph mark after it shows two display
    // lines but counts as one, and an empty document counts as none.
    if (count > 0 && FRichEdit->GetLineLength(lastStart) == 0)
        --count;
    return count;
}

QString TRichEditStrings::Get(int index) const
{
    const int start = FRichEdit->GetLineIndex(index);
    // The index needs its own test because GetLineIndex takes a negative number as the caret's
    // line instead of failing.
    if (index < 0 || start < 0)
        return {};
    // The whole line comes back, however long: the control's fixed line buffer cut long lines.
    return FRichEdit->GetTextRange(start, start + FRichEdit->GetLineLength(start));
}

void TRichEditStrings::Put(int index, const QString &s)
{
    const int start = index < 0 ? -1 : FRichEdit->GetLineIndex(index);
    if (start < 0)
        return;
    // Only the line's characters are replaced and its paragraph mark stays, so the following lines
    // keep their place unless s itself holds line breaks.
    FRichEdit->ReplaceRange(start, start + FRichEdit->GetLineLength(start), s);
}

void TRichEditStrings::Insert(int index, const QString &s)
{
    if (index < 0)
        return;
    int start = FRichEdit->GetLineIndex(index);
    QString text;
    if (start >= 0) {
        // Before an existing line the new text brings its own break behind it. This also serves
        // appending when the text ends in an empty line: in an empty document, inserting "a" at 0
        // leaves "a" and an empty last line.
        text = s + QLatin1Char('\r');
    } else {
        // No line has this index, so it can only be the one just past the last line; anything
        // further is ignored. The break then goes in front of the new text.
        start = FRichEdit->GetLineIndex(index - 1);
        if (start < 0)
            return;
        const int length = FRichEdit->GetLineLength(start);
        if (length == 0)
            return;
        start += length;
        text = QLatin1Char('\r') + s;
    }
    FRichEdit->ReplaceRange(start, start, text);
}

void TRichEditStrings::Delete(int index)
{
    const int start = index < 0 ? -1 : FRichEdit->GetLineIndex(index);
    if (start < 0)
        return;
    int end = FRichEdit->GetLineIndex(index + 1);
    if (end < 0)
        end = FRichEdit->document()->characterCount() - 1;
    FRichEdit->ReplaceRange(start, end, QString());
}

void TRichEditStrings::Clear() { FRichEdit->Clear(); }

QString TRichEditStrings::GetTextStr() const
{
    QString text;
    const int count = GetCount();
    // Lines are display lines, so with word wrap on a wrapped paragraph comes out with a CR LF at
    // each wrap.
    for (int i = 0; i < count; ++i)
        text += Get(i) + QStringLiteral("\r\n");
    return text;
}

void TRichEditStrings::SetTextStr(const QString &text)
{
    const TSuspendedHandler change(FRichEdit->OnChange);
    Clear();
    QString normal = text;
    // The pairs must be replaced before the single CRs, or each CR LF would turn into two breaks.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normal.split(QLatin1Char('\n'));
    // A closing line break ends the last line and does not begin another: "a\r\nb\r\n" splits into
    // three parts and adds two lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (const QString &line : lines)
        Add(line);
}

void TRichEditStrings::AddStrings(const QStringList &lines)
{
    const TSuspendedHandler selection(FRichEdit->OnSelectionChange);
    for (const QString &line : lines)
        Add(line);
}

void TRichEditStrings::BeginUpdate()
{
    // Calls nest: only the outermost pair switches painting off and on again.
    if (FUpdateCount++ == 0)
        FRichEdit->setUpdatesEnabled(false);
}

void TRichEditStrings::EndUpdate()
{
    // A surplus call is ignored, so the count cannot fall below zero and upset the next
    // BeginUpdate.
    if (FUpdateCount > 0 && --FUpdateCount == 0) {
        FRichEdit->setUpdatesEnabled(true);
        FRichEdit->update();
    }
}

void TLrCustomRichEdit::ReplaceRange(int startPos, int endPos, const QString &text)
{
    // The old value is put back at the end, so a call made while the flag is already up does not
    // lower it early.
    const bool saved = LinesUpdating;
    LinesUpdating = true;
    // Works on a cursor of its own and does not set the user's selection. Both ends are clamped to
    // the last valid position.
    QTextCursor c(document());
    c.setPosition(std::clamp(startPos, 0, document()->characterCount() - 1));
    c.setPosition(std::clamp(endPos, 0, document()->characterCount() - 1), QTextCursor::KeepAnchor);
    c.beginEditBlock();
    c.removeSelectedText();
    insertText(c, text);
    c.endEditBlock();
    LinesUpdating = saved;
}

// ----- streaming -------------------------------------------------------------------------------

// The converter set on the lines, else a fresh one of the control's default kind kept in
// temporary for the length of one stream operation.
TConversion *TRichEditStrings::converterInUse(std::unique_ptr<TConversion> &temporary) const
{
    if (Converter)
        return Converter.get();
    // The caller owns the converter through temporary and must keep that alive as long as it uses
    // the returned pointer.
    temporary = FRichEdit->DefaultConverter ? FRichEdit->DefaultConverter() : std::make_unique<TConversion>();
    return temporary.get();
}

void TRichEditStrings::LoadFromStream(TStream &stream)
{
    std::unique_ptr<TConversion> temporary;
    TConversion *converter = converterInUse(temporary);
    const StreamType type = streamTypeOf(*this, FRichEdit);
    // The whole input is read first, so that no line break is lost between chunks.
    QByteArray data;
    try {
        char buffer[65536];
        for (;;) {
            const int64_t n = converter->ConvertReadStream(stream, buffer, sizeof buffer);
            // Zero marks the end of the input, and a negative count ends the reading in the same
            // way.
            if (n <= 0)
                break;
            data.append(buffer, int(n));
        }
    } catch (const std::exception &) {
        throw EOutOfResources(SRichEditLoadFail);
    }

    QTextDocument *doc = FRichEdit->document();
    const bool undo = doc->isUndoRedoEnabled();
    // May run twice on the same data, which is why the stream was read into memory beforehand.
    auto load = [&](bool rtf, bool selection, bool unicode) {
        QTextCursor c(doc);
        if (selection) {
            c = FRichEdit->textCursor();
        } else {
            // A whole-document load drops the undo history and records no new steps; the former
            // setting returns once the text is in.
            doc->setUndoRedoEnabled(false);
            doc->clear();
        }
        // Stays true for plain text, so only RTF input can lead to the second try below.
        bool ok = true;
        if (rtf) {
            ok = rtf::ReadRtf(data, c);
        } else {
            c.beginEditBlock();
            c.removeSelectedText();
            if (unicode) {
                QByteArray bytes = data;
                // A leading byte order mark is not text and is removed. An odd byte at the end is
                // dropped by the halving: five bytes give two code units.
                if (bytes.startsWith("\xFF\xFE"))
                    bytes.remove(0, 2);
                insertText(c, QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2));
            } else {
                insertText(c, rtf::DecodeCodePage(data, 1252));
            }
            c.endEditBlock();
        }
        if (!selection) {
            doc->setUndoRedoEnabled(undo);
            doc->setModified(false);
        }
        return ok;
    };
    bool ok = load(type.rtf, type.selection, type.unicode);
    if (!ok) {
        // Data that is not RTF is taken as plain text, without the first try's modifiers.
        ok = load(!type.rtf, false, false);
    }
    if (!ok)
        throw EOutOfResources(SRichEditLoadFail);
    FRichEdit->SetSelection(0, 0, true);
}

void TRichEditStrings::SaveToStream(TStream &stream)
{
    std::unique_ptr<TConversion> temporary;
    TConversion *converter = converterInUse(temporary);
    const StreamType type = streamTypeOf(*this, FRichEdit);
    const QTextDocument *doc = FRichEdit->document();
    // These defaults stand for the whole document, as a negative end means up to the end of the
    // text.
    int from = 0, to = -1;
    if (type.selection) {
        const auto sel = FRichEdit->GetSelection();
        from = sel.first;
        to = sel.second;
    }
    QByteArray data;
    if (type.rtf) {
        data = rtf::WriteRtf(doc, from, to, Mode & smNoObjects);
    } else {
        const QString text = plainTextOf(doc, from, to);
        // Two bytes for each UTF-16 unit, written without a byte order mark.
        if (type.unicode)
            data = QByteArray(reinterpret_cast<const char *>(text.utf16()), int(text.size() * 2));
        else
            data = encodeAnsi(text);
    }
    try {
        int64_t written = 0;
        // A converter may accept only part of the data, so the loop goes on from what was written.
        // A count of zero or less raises an error, as it would otherwise repeat forever.
        while (written < data.size()) {
            const int64_t n = converter->ConvertWriteStream(stream, data.constData() + written, data.size() - written);
            if (n <= 0)
                throw EOutOfResources(SRichEditSaveFail);
            written += n;
        }
    } catch (const EOutOfResources &) {
        // The save error raised above passes unchanged; other standard exceptions are turned into
        // the same error type.
        throw;
    } catch (const std::exception &) {
        throw EOutOfResources(SRichEditSaveFail);
    }
}

namespace {

// Runs a file operation with the format and converter that the file's extension selects.
template <typename Operation>
void withExtension(TRichEditStrings &lines, const std::string &fileName, Operation operation)
{
    std::string ext = LowerCase(ExtractFileExt(fileName));
    // The dot goes, so that ".RTF", already in lower case, matches the entry "rtf".
    if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    const TRichConversionFormat *found = nullptr;
    for (const TRichConversionFormat &f : conversionFormats())
        if (f.Extension == ext) {
            found = &f;
            break;
        }
    // A converter already set on the lines takes precedence; the extension then decides only the
    // format.
    if (!lines.Converter && found)
        lines.Converter = found->ConversionClass();
    const TRichStreamFormat saved = lines.Format;
    // An unknown extension leaves the format as it was, and streamTypeOf decides from that.
    if (found)
        lines.Format = found->PlainText ? sfPlainText : sfRichText;
    try {
        operation();
    } catch (...) {
        // After a failure the format is restored and the converter dropped before the exception
        // travels on.
        lines.Format = saved;
        lines.Converter.reset();
        throw;
    }
    lines.Format = saved;
}

} // namespace

void TRichEditStrings::LoadFromFile(const std::string &fileName)
{
    // The file is opened inside the operation, so a failure to open it also restores the format.
    withExtension(*this, fileName, [&] {
        TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
        LoadFromStream(stream);
    });
}

void TRichEditStrings::SaveToFile(const std::string &fileName)
{
    withExtension(*this, fileName, [&] {
        // The file is created, or an existing one emptied, before the first byte is converted.
        TFileStream stream(fileName, fmCreate);
        SaveToStream(stream);
    });
}
