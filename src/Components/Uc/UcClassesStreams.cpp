// Streams on wide names, the ANSI face of a wide list, string builders and the buffering reader.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"
#include "base/StringList.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// ---- TUcFileStream ----------------------------------------------------------------------------

TUcFileStream::TUcFileStream(const WideString &fileName, uint16_t mode) : THandleStream(-1), FFileName(fileName)
{
    // The base starts with handle -1 and gets the real one here. If opening fails, the exception
    // leaves the constructor, so the destructor doesn't run, and there is no handle to close.
    if (mode == fmCreate) {
        FHandle = WideFileCreate(fileName);
        if (FHandle < 0)
            throw EFCreateError(FormatMessageText(SFCreateError, UTF8Encode(fileName)), errno);
    } else {
        FHandle = WideFileOpen(fileName, mode);
        if (FHandle < 0)
            throw EFOpenError(FormatMessageText(SFOpenError, UTF8Encode(fileName)), errno);
    }
}

// The stream owns its handle. Copying is deleted in the class, so no second object can close the
// same one.
TUcFileStream::~TUcFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

// ---- TUcMemoryStream --------------------------------------------------------------------------

void TUcMemoryStream::LoadFromFile(const WideString &fileName)
{
    TUcFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    const int64_t size = stream.GetSize();
    SetSize(size);
    // The buffer must have its full length before ReadBuffer writes straight into it.
    Data().resize(static_cast<size_t>(size));
    if (size > 0)
        stream.ReadBuffer(Data().data(), size);
    // Puts the position at the start, so the next read begins with the first byte of the file.
    SetPosition(0);
}

// Writes the whole contents whatever the current position is. An empty stream still creates the
// file or truncates an existing one.
void TUcMemoryStream::SaveToFile(const WideString &fileName)
{
    TUcFileStream stream(fileName, fmCreate);
    if (!Data().empty())
        stream.WriteBuffer(Data().data(), static_cast<int64_t>(Data().size()));
}

// ---- TUcResourceStream ------------------------------------------------------------------------

TUcResourceStream::TUcResourceStream(const void *instance, const WideString &resName, const WideString &resType)
{
    Initialize(instance, resName, resType);
}

TUcResourceStream::TUcResourceStream(const void *instance, int resId, const WideString &resType)
{
    // Number 12 becomes the name "#12", which Initialize looks up like any other name.
    Initialize(instance, u"#" + QStringToWide(QString::number(resId)), resType);
}

// The instance is not used; type and name alone form the path, so type "DATA" and name "#12" give
// ":/DATA/#12". The bytes are copied into FData, so the file need not stay open after this call.
void TUcResourceStream::Initialize(const void *, const WideString &name, const WideString &type)
{
    QFile file(QStringLiteral(":/") + WideToQString(type) + u'/' + WideToQString(name));
    if (!file.open(QIODevice::ReadOnly))
        throw EResNotFound("Resource " + UTF8Encode(name) + " not found");
    const QByteArray bytes = file.readAll();
    FData.assign(bytes.begin(), bytes.end());
}

// Returns fewer bytes than asked for near the end: with 10 bytes, position 8 and a count of 5, it
// copies 2. A position outside the data gives 0, not an error.
int64_t TUcResourceStream::Read(void *buffer, int64_t count)
{
    const int64_t size = static_cast<int64_t>(FData.size());
    if (count <= 0 || FPosition < 0 || FPosition >= size)
        return 0;
    const int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TUcResourceStream::Write(const void *, int64_t)
{
    throw EStreamError("Can't write to a read-only resource stream");
}

// The position is not limited to the data; Read deals with one that lies outside. From the end,
// the offset is normally negative: size 10 and offset -4 give position 6.
int64_t TUcResourceStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = static_cast<int64_t>(FData.size()) + offset; break;
    }
    return FPosition;
}

void TUcResourceStream::SetSize(int64_t) { throw EStreamError("Can't write to a read-only resource stream"); }

void TUcResourceStream::SaveToFile(const WideString &fileName)
{
    TUcFileStream stream(fileName, fmCreate);
    if (!FData.empty())
        stream.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

// ---- TAnsiStrings -----------------------------------------------------------------------------

int TAnsiStrings::Add(const AnsiString &s)
{
    // The count before the insertion is the index of the new item, because it goes in at the end.
    const int index = GetCount();
    Insert(index, s);
    return index;
}

// The last item gets a line end too, so "a" and "b" give "a", CR LF, "b", CR LF, which SetText
// turns back into two items. An item that itself contains a line break comes back as several.
AnsiString TAnsiStrings::GetText() const
{
    AnsiString result;
    for (int i = 0; i < GetCount(); ++i)
        result += Get(i) + "\r\n";
    return result;
}

// CR LF counts as one line end, a lone CR or LF as one each. The text "a", CR LF, CR LF, "b" gives
// "a", an empty item and "b"; a line end at the very end of the text adds no empty item.
void TAnsiStrings::SetText(const AnsiString &text)
{
    const TUpdateScope update(*this);
    Clear();
    size_t p = 0;
    while (p < text.size()) {
        const size_t start = p;
        while (p < text.size() && text[p] != '\r' && text[p] != '\n')
            ++p;
        Add(text.substr(start, p - start));
        if (p < text.size() && text[p] == '\r')
            ++p;
        if (p < text.size() && text[p] == '\n')
            ++p;
    }
}

// Only the strings are taken over; the objects of the source are not.
void TAnsiStrings::Assign(const TStringList &source)
{
    const TUpdateScope update(*this);
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        Add(source[i]);
}

void TAnsiStrings::AssignTo(TStringList &destination) const
{
    destination.Clear();
    for (int i = 0; i < GetCount(); ++i)
        destination.Add(Get(i));
}

// Brackets may be nested: only the outermost BeginUpdate and its EndUpdate reach SetUpdateState,
// so the calls must be paired.
void TAnsiStrings::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        SetUpdateState(true);
}

void TAnsiStrings::EndUpdate()
{
    if (--FUpdateCount == 0)
        SetUpdateState(false);
}

// The bytes are split into lines first and reach Insert as 8-bit strings, so no code page is
// chosen here. LoadFromFileEx is the way to name one.
void TAnsiStrings::LoadFromFile(const WideString &fileName)
{
    TUcFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    SetText(bytes);
}

void TAnsiStrings::SaveToFile(const WideString &fileName)
{
    TUcFileStream stream(fileName, fmCreate);
    const AnsiString text = GetText();
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TAnsiStrings::LoadFromFileEx(const WideString &fileName, uint32_t codePage)
{
    TUcFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStreamEx(stream, codePage);
}

void TAnsiStrings::SaveToFileEx(const WideString &fileName, uint32_t codePage)
{
    TUcFileStream stream(fileName, fmCreate);
    // The mark is written here and not by SaveToStreamEx, so text saved directly to a stream has
    // none.
    if (codePage == CP_UTF8)
        stream.WriteBuffer("\xEF\xBB\xBF", 3);
    SaveToStreamEx(stream, codePage);
}

// ---- TAnsiStringsForWideStringsAdapter --------------------------------------------------------

uint32_t TAnsiStringsForWideStringsAdapter::AdapterCodePage() const
{
    // Code page 0 stands for the system default, which is looked up on each call, so a later
    // change of the default applies to existing adapters.
    return FAdapterCodePage != 0 ? FAdapterCodePage : DefaultSystemCodePage;
}

AnsiString TAnsiStringsForWideStringsAdapter::Get(int index) const
{
    return WideStringToStringEx(FWideStrings.Get(index), AdapterCodePage());
}

void TAnsiStringsForWideStringsAdapter::Put(int index, const AnsiString &s)
{
    FWideStrings.Put(index, StringToWideStringEx(s, AdapterCodePage()));
}

void TAnsiStringsForWideStringsAdapter::Insert(int index, const AnsiString &s)
{
    FWideStrings.Insert(index, StringToWideStringEx(s, AdapterCodePage()));
}

// Passes the outermost bracket on to the wide list, so edits made through this face are grouped
// there together with the list's own updates.
void TAnsiStringsForWideStringsAdapter::SetUpdateState(bool updating)
{
    if (updating)
        FWideStrings.BeginUpdate();
    else
        FWideStrings.EndUpdate();
}

// Uses the code page passed in, not the adapter's own. The bytes are decoded as a whole before
// SetTextStr looks for line ends, so the splitting follows the rules of the wide list, U+2028
// included.
void TAnsiStringsForWideStringsAdapter::LoadFromStreamEx(TStream &stream, uint32_t codePage)
{
    const TUpdateScope update(*this);
    const int64_t size = stream.GetSize() - stream.GetPosition();
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    if (codePage == CP_UTF8 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3); // the mark SaveToFileEx writes is not text
    FWideStrings.SetTextStr(StringToWideStringEx(bytes, codePage));
}

void TAnsiStringsForWideStringsAdapter::SaveToStreamEx(TStream &stream, uint32_t codePage)
{
    const AnsiString bytes = WideStringToStringEx(FWideStrings.GetTextStr(), codePage);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// ---- String builders --------------------------------------------------------------------------

void TBufferedAnsiString::Clear()
{
    // The buffer keeps its size, but its contents must be zeroed, because Value ends at the first
    // NUL. Without that, adding "x" after a cleared "abc" would give "xbc".
    FLastWriteIndex = 0;
    std::fill(FBuffer.begin(), FBuffer.end(), '\0');
}

void TBufferedAnsiString::AddChar(char c)
{
    ++FLastWriteIndex;
    if (FLastWriteIndex > static_cast<int>(FBuffer.size())) {
        // Doubles the buffer from 32 up, but adds no more than 256 at a time: the sizes run 32,
        // 64, 128, 256, 512, 768.
        const size_t grow = std::min<size_t>(std::max<size_t>(32, FBuffer.size()), 256);
        FBuffer.resize(FBuffer.size() + grow, '\0');
    }
    FBuffer[size_t(FLastWriteIndex - 1)] = c;
}

void TBufferedAnsiString::AddString(const AnsiString &s)
{
    if (s.empty())
        return;
    const int length = static_cast<int>(s.size());
    if (FLastWriteIndex + length > static_cast<int>(FBuffer.size())) {
        // The factor makes the growth larger than the added length, so one resize is enough. With
        // size 32, 30 characters used and 40 to add, g is 16, times 3 is 48; the new size 80 holds
        // the 70 characters.
        int g = std::max(static_cast<int>(FBuffer.size()) / 2, 8);
        g *= length / g + 1;
        FBuffer.resize(FBuffer.size() + size_t(g), '\0');
    }
    std::memcpy(FBuffer.data() + FLastWriteIndex, s.data(), s.size());
    FLastWriteIndex += length;
}

void TBufferedAnsiString::AddBuffer(const char *buffer, int count)
{
    // Stops at the count or at the first NUL, whichever comes first, so a terminated buffer may be
    // shorter than the count.
    for (int i = 0; i < count && buffer[i]; ++i)
        AddChar(buffer[i]);
}

AnsiString TBufferedAnsiString::Value() const
{
    // A completely filled buffer has no NUL; find then returns npos and substr takes everything. A
    // NUL that was added as a character ends the value at that place.
    const size_t end = FBuffer.find('\0');
    return FBuffer.substr(0, end);
}

void TBufferedWideString::Clear()
{
    FLastWriteIndex = 0;
    std::fill(FBuffer.begin(), FBuffer.end(), u'\0');
}

void TBufferedWideString::AddChar(WideChar c)
{
    ++FLastWriteIndex;
    if (FLastWriteIndex > static_cast<int>(FBuffer.size())) {
        const size_t grow = std::min<size_t>(std::max<size_t>(32, FBuffer.size()), 256);
        FBuffer.resize(FBuffer.size() + grow, u'\0');
    }
    FBuffer[size_t(FLastWriteIndex - 1)] = c;
}

void TBufferedWideString::AddString(const WideString &s)
{
    // Goes through AddChar, so the buffer grows by its steps of 32 to 256, not by the length of
    // the string.
    for (WideChar c : s)
        AddChar(c);
}

void TBufferedWideString::AddBuffer(const WideChar *buffer, int count)
{
    for (int i = 0; i < count && buffer[i]; ++i)
        AddChar(buffer[i]);
}

WideString TBufferedWideString::Value() const
{
    const size_t end = FBuffer.find(u'\0');
    return FBuffer.substr(0, end);
}

// ---- TBufferedStreamReader --------------------------------------------------------------------

TBufferedStreamReader::TBufferedStreamReader(TStream &stream, int bufferSize)
    : FStream(stream), FStreamSize(stream.GetSize()), FBufferSize(bufferSize)
{
    // The source's size is taken once, in the initializer list; data appended to the source later
    // stays out of reach of this reader.
    if (bufferSize <= 0)
        throw EUcInternalError(u"Internal Error: buffer size must be above 0.");
    FBuffer.resize(size_t(bufferSize));
    // The window then covers only negative positions, -1024 to -1 for a size of 1024. Read turns
    // negative positions away, so it can't find anything in it.
    FBufferStartPosition = -FBufferSize; // nothing buffered
}

void TBufferedStreamReader::UpdateBufferFromPosition(int64_t startPos)
{
    try {
        FStream.SetPosition(startPos);
        // Near the end of the source only part of the buffer is filled. Read limits its count by
        // the same stream size, so it doesn't hand out the stale bytes behind that part.
        const int64_t want = std::min<int64_t>(FBufferSize, FStreamSize - startPos);
        if (want > 0)
            FStream.ReadBuffer(FBuffer.data(), want);
        FBufferStartPosition = startPos;
    } catch (...) {
        // A failed read may have overwritten part of the buffer, so the old window can't be kept
        // either.
        FBufferStartPosition = -FBufferSize;
        throw;
    }
}

// Works in three steps: what the buffer holds, whole blocks straight from the source, then a
// refill for the rest. With buffer size 4, window start 0, position 2, 20 bytes in the source and
// a count of 11, it copies 2 bytes from the buffer, reads 8 from position 4, refills at 12 and
// copies 1.
int64_t TBufferedStreamReader::Read(void *buffer, int64_t count)
{
    if (FVirtualPosition < 0 || count < 0 || FVirtualPosition >= FStreamSize)
        return 0;
    const int64_t n = std::min(count, FStreamSize - FVirtualPosition);
    auto *out = static_cast<uint8_t *>(buffer);
    int64_t copied = 0;
    if (FVirtualPosition >= FBufferStartPosition && FVirtualPosition < FBufferStartPosition + FBufferSize) {
        const int64_t take = std::min(n, FBufferStartPosition + FBufferSize - FVirtualPosition);
        std::memcpy(out, FBuffer.data() + (FVirtualPosition - FBufferStartPosition), size_t(take));
        copied = take;
    }
    const int64_t rest = n - copied;
    // Rounds down to whole buffer sizes. These bytes go directly to the caller and leave the
    // buffer and its window unchanged.
    const int64_t whole = rest / FBufferSize * FBufferSize;
    if (whole > 0) {
        FStream.SetPosition(FVirtualPosition + copied);
        FStream.ReadBuffer(out + copied, whole);
        copied += whole;
    }
    if (copied < n) {
        // Refill from where this read has got to, not from wherever the source was left.
        UpdateBufferFromPosition(FVirtualPosition + copied);
        // Fewer bytes than one buffer size are left here, so a single refill covers them.
        std::memcpy(out + copied, FBuffer.data(), size_t(n - copied));
    }
    // The position moves only after every step has succeeded; if the source throws, the same read
    // can be repeated from the old position.
    FVirtualPosition += n;
    return n;
}

int64_t TBufferedStreamReader::Write(const void *, int64_t)
{
    throw EUcInternalError(u"Internal Error: class can not write.");
}

// Only the virtual position moves. The source isn't touched until Read needs it, and going back
// inside the window costs no new read.
int64_t TBufferedStreamReader::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning: FVirtualPosition = offset; break;
    case soCurrent: FVirtualPosition += offset; break;
    case soEnd: FVirtualPosition = FStreamSize + offset; break;
    }
    return FVirtualPosition;
}

void TBufferedStreamReader::SetSize(int64_t) { throw EUcInternalError(u"Internal Error: class can not write."); }

// The comparison must return a negative number when the item sorts before the target. In 1, 3, 5
// the target 4 is not found and gets index 2, its place of insertion; an empty list gives index 0.
bool FindSortedListByTarget(const std::vector<const void *> &list, const TListTargetCompare &compare,
                            const void *target, int &index)
{
    bool result = false;
    int l = 0, h = static_cast<int>(list.size()) - 1;
    while (l <= h) {
        const int i = (l + h) >> 1;
        const int c = compare(list[size_t(i)], target);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                result = true;
                // With h already below i, this ends the loop at once. Among equal items the index
                // is thus the one hit first, not necessarily the lowest: in 3, 3, 3 it is 1.
                l = i;
            }
        }
    }
    index = l;
    return result;
}
