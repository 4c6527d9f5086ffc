// The wide string list: base behaviour of TUcStrings and the array-based TUcStringList.
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcSysUtils.h"
#include "base/StringList.h"

#include <QString>

#include <algorithm>
#include <cstring>

namespace {

// Error puts its value argument in place of the "%d"; the other two texts have none, so the 0
// passed along with them never shows.
const TResStringRec SListIndexError = {nullptr, reinterpret_cast<uintptr_t>("List index out of bounds (%d)")};
const TResStringRec SDuplicateString = {nullptr, reinterpret_cast<uintptr_t>("String list does not allow duplicates")};
const TResStringRec SSortedListError = {nullptr, reinterpret_cast<uintptr_t>("Operation not allowed on sorted string list")};

// SetTextStr has to step over each unit accepted here. A unit added here but not there would leave
// its loop standing on the same place, adding empty items without end.
bool isLineBreak(WideChar c) { return c == u'\r' || c == u'\n' || c == 0x2028; }

} // namespace

// ---- TUcStrings -------------------------------------------------------------------------------

TUcStrings::TUcStrings() : FAnsiStrings(std::make_unique<TAnsiStringsForWideStringsAdapter>(*this)) {}

TUcStrings::~TUcStrings()
{
    // The adapter holds a plain pointer to this list, so it is told to let go before the list is
    // gone.
    SetStringsAdapter(nullptr);
}

void TUcStrings::Error(const WideString &message, int value) const
{
    // Only the first "%d" is filled in. The method always throws, and callers such as CheckIndex
    // rely on it not returning.
    WideString text = message;
    const auto at = text.find(u"%d");
    if (at != WideString::npos)
        text.replace(at, 2, QStringToWide(QString::number(value)));
    throw EStringListError(UTF8Encode(text));
}

void TUcStrings::Error(const TResStringRec *message, int value) const { Error(WideLoadResString(message), value); }

void TUcStrings::Put(int index, const WideString &s)
{
    // The object is read before Delete removes it along with the item, and goes back in with the
    // new text. The replacement counts as one update, not as a delete and an insert.
    void *object = GetObject(index);
    const TUpdateScope update(*this);
    Delete(index);
    InsertObject(index, s, object);
}

void *TUcStrings::GetObject(int) const { return nullptr; }
void TUcStrings::PutObject(int, void *) {}
int TUcStrings::GetCapacity() const { return GetCount(); }
void TUcStrings::SetCapacity(int) {}
void TUcStrings::SetUpdateState(bool) {}

// The last item gets a line end too. That keeps an empty list (empty text) apart from a list with
// one empty string ("\r\n"), and SetTextStr reads both back as they were. An item that itself
// contains a line break comes back as several.
WideString TUcStrings::GetTextStr() const
{
    const int count = GetCount();
    WideString result;
    for (int i = 0; i < count; ++i) {
        result += Get(i);
        result += u"\r\n";
    }
    return result;
}

void TUcStrings::SetTextStr(const WideString &text)
{
    const TUpdateScope update(*this);
    Clear();
    size_t p = 0;
    // The text ends at its first NUL, as a null-terminated text would.
    const size_t n = std::min(text.size(), text.find(u'\0'));
    // Each round takes one line and the break after it. "a\r\n\nb" gives "a", "" and "b"; a break
    // at the very end adds no empty item after it.
    while (p < n) {
        const size_t start = p;
        while (p < n && !isLineBreak(text[p]))
            ++p;
        Add(text.substr(start, p - start));
        // The three checks run in this order so that CR LF counts as one break. LF CR counts as
        // two, since the CR is met only in the next round.
        if (p < n && text[p] == u'\r')
            ++p;
        if (p < n && text[p] == u'\n')
            ++p;
        if (p < n && text[p] == 0x2028)
            ++p;
    }
}

// A null pointer empties the list just as an empty text does.
void TUcStrings::SetTextW(const WideChar *text) { SetTextStr(text ? WideString(text) : WideString()); }

// GetTextStr returns a temporary that dies with this statement, so its own buffer could not be
// handed out.
WideChar *TUcStrings::GetTextW() const { return StrNewW(GetTextStr().c_str()); }

int TUcStrings::CompareStrings(const WideString &a, const WideString &b) const { return WideCompareText(a, b); }

int TUcStrings::Add(const WideString &s)
{
    const int index = GetCount();
    Insert(index, s);
    return index;
}

int TUcStrings::AddObject(const WideString &s, void *object)
{
    // The object goes to the index that Add reports, not to the end: an overriding Add may place
    // the string elsewhere.
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TUcStrings::AddStrings(const TUcStrings &strings)
{
    const TUpdateScope update(*this);
    for (int i = 0; i < strings.GetCount(); ++i)
        AddObject(strings.Get(i), strings.GetObject(i));
}

void TUcStrings::Exchange(int index1, int index2)
{
    const TUpdateScope update(*this);
    // The first item's text and object are saved before the first Put overwrites them. Put keeps
    // the old object at its place, so each object is moved by a PutObject of its own.
    const WideString s = Get(index1);
    void *o = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s);
    PutObject(index2, o);
}

// A linear search that gives the first match, or -1. Equality is whatever CompareStrings says,
// which in this class ignores case.
int TUcStrings::IndexOf(const WideString &s) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TUcStrings::IndexOfName(const WideString &name) const
{
    const WideChar sep = GetNameValueSeparator();
    for (int i = 0; i < GetCount(); ++i) {
        const WideString s = Get(i);
        const size_t at = s.find(sep);
        // Only the part before the first separator is compared: "a=b=c" has the name "a", "=x" has
        // an empty name, and an entry without a separator matches no name.
        if (at != WideString::npos && CompareStrings(s.substr(0, at), name) == 0)
            return i;
    }
    return -1;
}

int TUcStrings::IndexOfObject(void *object) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

void TUcStrings::InsertObject(int index, const WideString &s, void *object)
{
    Insert(index, s);
    PutObject(index, object);
}

void TUcStrings::Move(int curIndex, int newIndex)
{
    if (curIndex == newIndex)
        return;
    const TUpdateScope update(*this);
    const WideString s = Get(curIndex);
    void *o = GetObject(curIndex);
    // newIndex counts places after the removal: moving 0 to 2 in a, b, c, d gives b, c, a, d.
    Delete(curIndex);
    InsertObject(newIndex, s, o);
}

// Texts are compared unit by unit, so unlike in IndexOf case matters here. Objects are not
// compared.
bool TUcStrings::Equals(const TUcStrings &strings) const
{
    if (GetCount() != strings.GetCount())
        return false;
    for (int i = 0; i < GetCount(); ++i)
        if (Get(i) != strings.Get(i))
            return false;
    return true;
}

WideString TUcStrings::ExtractName(const WideString &s) const
{
    const size_t at = s.find(GetNameValueSeparator());
    return at == WideString::npos ? WideString() : s.substr(0, at);
}

WideString TUcStrings::GetName(int index) const { return ExtractName(Get(index)); }

WideString TUcStrings::GetValue(const WideString &name) const
{
    const int i = IndexOfName(name);
    // An empty result means either no such name or an entry such as "a=" with nothing after the
    // separator; IndexOfName tells them apart.
    return i < 0 ? WideString() : GetValueFromIndex(i);
}

// An empty value removes the entry. Otherwise a missing name first gets an empty entry at the end,
// which Put then fills: setting "a" to "1" in an empty list adds "" and turns it into "a=1".
void TUcStrings::SetValue(const WideString &name, const WideString &value)
{
    int i = IndexOfName(name);
    if (!value.empty()) {
        if (i < 0)
            i = Add(WideString());
        Put(i, name + GetNameValueSeparator() + value);
    } else if (i >= 0) {
        Delete(i);
    }
}

// The value is what follows the entry's own first separator; an entry without one has none.
WideString TUcStrings::GetValueFromIndex(int index) const
{
    // A negative index gives an empty value instead of an error, so the -1 of a failed IndexOfName
    // can be passed straight in.
    if (index < 0)
        return {};
    const WideString s = Get(index);
    const size_t at = s.find(GetNameValueSeparator());
    return at == WideString::npos ? WideString() : s.substr(at + 1);
}

void TUcStrings::SetValueFromIndex(int index, const WideString &value)
{
    if (!value.empty()) {
        // A new entry has no name yet, so a negative index with the value "x" ends as "=x".
        if (index < 0)
            index = Add(WideString());
        Put(index, GetName(index) + GetNameValueSeparator() + value);
    } else if (index >= 0) {
        Delete(index);
    }
}

WideChar TUcStrings::GetDelimiter() const { return FDelimiter; }
void TUcStrings::SetDelimiter(WideChar c) { FDelimiter = c; }
WideChar TUcStrings::GetQuoteChar() const { return FQuoteChar; }
void TUcStrings::SetQuoteChar(WideChar c) { FQuoteChar = c; }
WideChar TUcStrings::GetNameValueSeparator() const { return FNameValueSeparator; }
void TUcStrings::SetNameValueSeparator(WideChar c) { FNameValueSeparator = c; }

namespace {

WideString delimitedText(const TUcStrings &strings, WideChar quote, WideChar delimiter)
{
    const int count = strings.GetCount();
    // A single empty string is written as two quote characters, because an empty result already
    // stands for an empty list.
    if (count == 1 && strings.Get(0).empty())
        return WideString(2, quote);
    WideString result;
    for (int i = 0; i < count; ++i) {
        const WideString s = strings.Get(i);
        bool needsQuote = false;
        for (WideChar c : s) {
            if (c == 0)
                break;
            // SetDelimitedText ends an unquoted item at a blank, a control character or the
            // delimiter, so an item with one of these must be quoted. With a comma and double
            // quotes, the items a and b c become a,"b c".
            if (c <= 0x20 || c == quote || c == delimiter) {
                needsQuote = true;
                break;
            }
        }
        result += needsQuote ? WideQuotedStr(s, quote) : s;
        result += delimiter;
    }
    // Each item was followed by a delimiter; the last one is taken off.
    if (!result.empty())
        result.pop_back();
    return result;
}

} // namespace

WideString TUcStrings::GetDelimitedText() const { return delimitedText(*this, GetQuoteChar(), GetDelimiter()); }

void TUcStrings::SetDelimitedText(const WideString &text)
{
    const WideChar quote = GetQuoteChar(), delimiter = GetDelimiter();
    const TUpdateScope update(*this);
    Clear();
    const WideChar *p = text.c_str();
    const WideChar *end = p + text.size();
    auto skipBlanks = [&] {
        // NUL is left out of the blanks on purpose: it has to stay in place to end the main loop.
        while (p < end && *p >= 1 && *p <= 0x20)
            ++p;
    };
    skipBlanks();
    // Items are separated by the delimiter or by blanks alone, so a b gives two items just as a,b
    // does. A delimiter with nothing before it gives an empty item: ,a reads as "" and "a".
    while (p < end && *p != 0) {
        WideString item;
        if (*p == quote) {
            item = WideExtractQuotedStr(p, quote);
        } else {
            const WideChar *start = p;
            while (p < end && *p > 0x20 && *p != delimiter)
                ++p;
            item.assign(start, size_t(p - start));
        }
        Add(item);
        skipBlanks();
        if (p < end && *p == delimiter) {
            // The loop would stop right after a closing delimiter and lose the empty item behind
            // it, so that item is added here: a, gives "a" and "".
            if (p + 1 >= end || p[1] == 0)
                Add(WideString());
            ++p;
            skipBlanks();
        }
    }
}

WideString TUcStrings::GetCommaText() const { return delimitedText(*this, u'"', u','); }

void TUcStrings::SetCommaText(const WideString &text)
{
    // The comma and the double quote stay set on the list, so later calls of GetDelimitedText use
    // them as well. GetCommaText passes the same two characters without storing them.
    SetDelimiter(u',');
    SetQuoteChar(u'"');
    SetDelimitedText(text);
}

void TUcStrings::BeginUpdate()
{
    // The state is announced while the count is still 0, because TUcStringList sends its change
    // events only at 0. Nested calls just raise the count.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TUcStrings::EndUpdate()
{
    // The count drops first, for the same reason: the closing Changed must see 0. Every
    // BeginUpdate needs its EndUpdate, or the list stays silent.
    --FUpdateCount;
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

void TUcStrings::SetAnsiStrings(const TStringList &strings) { FAnsiStrings->Assign(strings); }

void TUcStrings::SetStringsAdapter(std::shared_ptr<IWideStringsAdapter> adapter)
{
    // The old adapter is released before it is replaced, then the new one gets its pointer to this
    // list. Passing null only detaches.
    if (FAdapter)
        FAdapter->ReleaseStrings();
    FAdapter = std::move(adapter);
    if (FAdapter)
        FAdapter->ReferenceStrings(this);
}

void TUcStrings::Assign(const TUcStrings &source)
{
    // Clear would empty the source before it could be copied.
    if (&source == this)
        return;
    const TUpdateScope update(*this);
    Clear();
    FDelimiter = source.FDelimiter;
    FQuoteChar = source.FQuoteChar;
    FNameValueSeparator = source.FNameValueSeparator;
    // Objects are copied as bare pointers, so both lists then refer to the same ones.
    AddStrings(source);
}

void TUcStrings::Assign(const TStringList &source) { FAnsiStrings->Assign(source); }
void TUcStrings::AssignTo(TStringList &destination) const { FAnsiStrings->AssignTo(destination); }

// Looks for a byte order mark at the current position. When one is found the stream is left just
// behind it, otherwise it is put back to where it started and the text counts as ANSI.
TUcStreamCharSet AutoDetectCharacterSet(TStream &stream)
{
    const int64_t start = stream.GetPosition();
    const int64_t left = stream.GetSize() - start;
    uint8_t b[3] = {0, 0, 0};
    // The remaining length is checked before each read, so a stream of 0 or 1 bytes is not read at
    // all. The three-byte mark is tried from the start again.
    if (left >= 2) {
        stream.ReadBuffer(b, 2);
        if (b[0] == 0xFF && b[1] == 0xFE)
            return csUnicode;
        if (b[0] == 0xFE && b[1] == 0xFF)
            return csUnicodeSwapped;
        stream.SetPosition(start);
    }
    if (left >= 3) {
        stream.ReadBuffer(b, 3);
        if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
            return csUtf8;
        stream.SetPosition(start);
    }
    return csAnsi;
}

void TUcStrings::LoadFromFile(const WideString &fileName)
{
    TUcFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
    FLastFileCharSet = AutoDetectCharacterSet(stream);
    // LoadFromStream detects the mark once more. Without going back it would start behind the
    // mark, find none and read the text as ANSI.
    stream.SetPosition(0);
    LoadFromStream(stream, true);
}

void TUcStrings::LoadFromStream(TStream &stream, bool withBOM)
{
    const TUpdateScope update(*this);
    const TUcStreamCharSet charSet = withBOM ? AutoDetectCharacterSet(stream) : csUnicode;
    // Taken after the detection, so the mark is not counted as text. The items are replaced only
    // at the end, by SetTextStr; a read that throws leaves them as they were.
    const int64_t size = stream.GetSize() - stream.GetPosition();
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (!bytes.empty())
        stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    WideString text;
    switch (charSet) {
    case csUnicode:
    case csUnicodeSwapped:
        text = UCS2ToWideString(bytes);
        // Swaps the two bytes of each unit: 0x4100 becomes 0x0041, the letter A.
        if (charSet == csUnicodeSwapped)
            for (WideChar &c : text)
                c = static_cast<WideChar>((c >> 8) | (c << 8));
        break;
    case csUtf8:
        text = UTF8ToWideString(bytes); // a bad byte becomes U+FFFD; the rest survives
        break;
    case csAnsi:
        text = AnsiToWide(bytes);
        break;
    }
    SetTextStr(text);
}

void TUcStrings::SaveToFile(const WideString &fileName)
{
    // The file is written as UTF-16 with a mark whatever character set was last loaded;
    // FLastFileCharSet plays no part in saving.
    TUcFileStream stream(fileName, fmCreate);
    SaveToStream(stream, true);
}

void TUcStrings::SaveToStream(TStream &stream, bool withBOM)
{
    // Text saved without the mark must be loaded with withBOM false too, since LoadFromStream
    // would otherwise take it for ANSI.
    std::string bytes;
    if (withBOM)
        bytes = "\xFF\xFE";
    bytes += WideStringToUCS2(GetTextStr());
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

// ---- TUcStringList ----------------------------------------------------------------------------

TUcStringList::~TUcStringList()
{
    // The handlers go first, so no change event can reach them while the rest of the list is taken
    // down.
    OnChange = nullptr;
    OnChanging = nullptr;
}

void TUcStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TUcStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

// Changing and Changed are silent during an update, so a whole batch of changes yields one
// OnChanging at its start and one OnChange at its end.
void TUcStringList::SetUpdateState(bool updating)
{
    if (updating)
        Changing();
    else
        Changed();
}

void TUcStringList::CheckIndex(int index) const
{
    // The bound is FCount, not the size of FList, which also holds the unused slots up to
    // FCapacity.
    if (index < 0 || index >= FCount)
        Error(&SListIndexError, index);
}

WideString TUcStringList::Get(int index) const
{
    CheckIndex(index);
    return FList[size_t(index)].FString;
}

void *TUcStringList::GetObject(int index) const
{
    CheckIndex(index);
    return FList[size_t(index)].FObject;
}

void TUcStringList::Clear()
{
    if (FCount == 0)
        return;
    Changing();
    FList.clear();
    // The count must be 0 before SetCapacity, which never goes below it: with a count of 3 it
    // would create three blank slots again.
    FCount = 0;
    SetCapacity(0);
    Changed();
}

void TUcStringList::Delete(int index)
{
    CheckIndex(index);
    Changing();
    FList.erase(FList.begin() + index);
    // A blank slot at the end replaces the erased one, so that FList keeps exactly FCapacity
    // slots.
    FList.emplace_back();
    --FCount;
    Changed();
}

void TUcStringList::Insert(int index, const WideString &s) { InsertObject(index, s, nullptr); }

void TUcStringList::InsertObject(int index, const WideString &s, void *object)
{
    // In a sorted list the text decides the place, so a caller may not choose one. Add goes to
    // InsertItem directly and is not stopped here.
    if (FSorted)
        Error(&SSortedListError, 0);
    if (index < 0 || index > FCount)
        Error(&SListIndexError, index);
    InsertItem(index, s, object);
}

// Does not check the index: callers pass 0 to FCount, where FCount appends.
void TUcStringList::InsertItem(int index, const WideString &s, void *object)
{
    Changing();
    // There must be an unused slot at the end, because pop_back drops the last one after the
    // insertion. With 3 items in 4 slots, the insertion makes 5 and the blank fifth goes; with a
    // full list a real item would go.
    if (FCount == FCapacity)
        Grow();
    FList.insert(FList.begin() + index, TWideStringItem{s, object});
    FList.pop_back();
    ++FCount;
    Changed();
}

void TUcStringList::Put(int index, const WideString &s)
{
    // A new text could break the order that Find depends on. PutObject has no such check, since
    // objects do not affect the order.
    if (FSorted)
        Error(&SSortedListError, 0);
    CheckIndex(index);
    Changing();
    FList[size_t(index)].FString = s;
    Changed();
}

void TUcStringList::PutObject(int index, void *object)
{
    CheckIndex(index);
    Changing();
    FList[size_t(index)].FObject = object;
    Changed();
}

void TUcStringList::Grow()
{
    // From an empty list the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: small fixed steps first,
    // then a quarter more each time.
    const int delta = FCapacity > 64 ? FCapacity / 4 : FCapacity > 8 ? 16 : 4;
    SetCapacity(FCapacity + delta);
}

void TUcStringList::SetCapacity(int capacity)
{
    if (capacity < FCount)
        capacity = FCount; // a smaller capacity would drop items
    FList.resize(size_t(capacity));
    FCapacity = capacity;
}

int TUcStringList::CompareStrings(const WideString &a, const WideString &b) const
{
    return FCaseSensitive ? WideCompareStr(a, b) : WideCompareText(a, b);
}

int TUcStringList::Add(const WideString &s) { return AddObject(s, nullptr); }

int TUcStringList::AddObject(const WideString &s, void *object)
{
    int index;
    // Duplicates are looked for only in a sorted list; an unsorted one appends whatever
    // FDuplicates says. When Find fails, it has still set index to the place where the string
    // belongs.
    if (!FSorted) {
        index = FCount;
    } else if (Find(s, index)) {
        switch (FDuplicates) {
        // The item already there stays as it is, and the object passed in is not stored.
        case dupIgnore: return index;
        case dupError: Error(&SDuplicateString, 0);
        case dupAccept: break;
        }
    }
    InsertItem(index, s, object);
    return index;
}

// Binary search, valid only while the items are in CompareStrings order. On a miss index is where
// the string would go, from 0 up to FCount.
bool TUcStringList::Find(const WideString &s, int &index) const
{
    bool result = false;
    int l = 0, h = FCount - 1;
    while (l <= h) {
        const int i = (l + h) >> 1;
        const int c = CompareStrings(FList[size_t(i)].FString, s);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                result = true;
                // Without accepted duplicates one match is enough, and l = i ends the loop at it.
                // With them the search goes on to the left for the first equal item: b in a, b, b,
                // c gives 1.
                if (FDuplicates != dupAccept)
                    l = i;
            }
        }
    }
    index = l;
    return result;
}

void TUcStringList::ExchangeItems(int index1, int index2)
{
    // Text and object move together. Neither checks nor events happen here, as QuickSort calls
    // this many times within one change.
    std::swap(FList[size_t(index1)], FList[size_t(index2)]);
}

// Allowed on a sorted list, as the library has it; the caller then answers for the order.
void TUcStringList::Exchange(int index1, int index2)
{
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    ExchangeItems(index1, index2);
    Changed();
}

int TUcStringList::IndexOf(const WideString &s) const
{
    if (!FSorted)
        return TUcStrings::IndexOf(s);
    int index;
    return Find(s, index) ? index : -1;
}

int TUcStringList::IndexOfName(const WideString &name) const
{
    if (!FSorted)
        return TUcStrings::IndexOfName(name);
    // With a=1 and b=2 in the list, the name b gives the key "b=". Find does not match it but
    // returns 1, the place before which it belongs, and the entry there starts with the key.
    const WideString key = name + GetNameValueSeparator();
    int index;
    Find(key, index);
    // A key that sorts after all items gives FCount, which is no item.
    if (index < FCount) {
        const WideString &s = FList[size_t(index)].FString;
        if (s.size() >= key.size() && CompareStrings(s.substr(0, key.size()), key) == 0)
            return index;
    }
    return -1;
}

void TUcStringList::QuickSort(int l, int r, const TWideStringListSortCompare &compare)
{
    int i;
    do {
        i = l;
        int j = r;
        // The pivot is remembered by position, because compare takes indexes. When an exchange
        // moves the pivot item, p has to follow it, or the rest of the pass would compare against
        // another item.
        int p = (l + r) >> 1;
        do {
            while (compare(*this, i, p) < 0)
                ++i;
            while (compare(*this, j, p) > 0)
                --j;
            if (i <= j) {
                ExchangeItems(i, j);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // The left part is sorted by recursion and the right part by the next round of the loop.
        // Equal items may change their order.
        if (l < j)
            QuickSort(l, j, compare);
        l = i;
    } while (i < r);
}

void TUcStringList::CustomSort(const TWideStringListSortCompare &compare)
{
    // A sorted list is left alone, since another order would break Find.
    if (FSorted || FCount <= 1)
        return;
    Changing();
    QuickSort(0, FCount - 1, compare);
    Changed();
}

void TUcStringList::Sort()
{
    CustomSort([](TUcStringList &list, int a, int b) {
        return list.CompareStrings(list.FList[size_t(a)].FString, list.FList[size_t(b)].FString);
    });
}

void TUcStringList::SetSorted(bool value)
{
    if (FSorted == value)
        return;
    // Sort must run before the flag is set, as CustomSort does nothing on a sorted list.
    // Duplicates already present stay, whatever FDuplicates says.
    if (value)
        Sort();
    FSorted = value;
}

void TUcStringList::SetCaseSensitive(bool value)
{
    if (FCaseSensitive == value)
        return;
    FCaseSensitive = value;
    // An unsorted list needs no new order; its searches simply use the new comparison from now on.
    if (FSorted) {
        FSorted = false; // sort again under the new comparison
        Sort();
        FSorted = true;
    }
}
