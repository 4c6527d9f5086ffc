/*
 * Tests for the wide string lists, the file and memory streams, the growing text buffers and the
 * sorted search. The list tests fill a TUcStringList, change it and compare its whole contents
 * through items, while PlainList exercises the steps of the base class TUcStrings. The file tests
 * work in a TempDir and check raw bytes as well as reloaded text, so an error made equally in
 * saving and loading cannot hide.
 */
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcSysUtils.h"
#include "base/StringList.h"
#include "Uc/UcTestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

std::vector<WideString> items(const TUcStrings &list)
{
    std::vector<WideString> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.Get(i));
    return out;
}

using Items = std::vector<WideString>;

// The bytes of a literal, embedded NULs included.
template <size_t N>
std::string raw(const char (&literal)[N])
{
    // N counts the closing NUL, which is dropped. Building from a plain pointer would stop at the
    // first embedded NUL instead.
    return std::string(literal, N - 1);
}

} // namespace

TEST(UcStringList, TextAndCommaTextTables)
{
    TUcStringList list;
    // CR LF is one break but LF CR is two, which puts an empty item in the middle of the second
    // case. A break at the very end adds no empty item. U+2028 and a lone CR break lines too.
    const std::pair<WideString, Items> textCases[] = {
        {u"a\r\nb\r\n", {u"a", u"b"}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"a\u2028b\rc", {u"a", u"b", u"c"}},
        {WideString(u"a\nb\0c\nd", 7), {u"a", u"b"}}, // the text ends at its first NUL
        {u"", {}},
    };
    for (const auto &[text, expected] : textCases) {
        list.SetTextStr(text);
        EXPECT_EQ(items(list), expected);
    }
    list.SetTextStr(u"a\nb");
    // Each item is closed with CR LF, the last one included, whatever break it was read with.
    EXPECT_EQ(list.GetTextStr(), u"a\r\nb\r\n");
    list.SetTextW(WideString(u"x\0y", 3).c_str());
    EXPECT_EQ(items(list), Items{u"x"});

    // A space separates like a comma, and the pair in "a, b" counts as one separator, while two
    // commas enclose an empty item and a final comma is followed by one. Quotes keep commas and
    // spaces inside an item.
    const std::pair<WideString, Items> commaCases[] = {
        {u"a, b", {u"a", u"b"}},
        {u"a b", {u"a", u"b"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u"a,", {u"a", u""}},
        {u"\"x, y\",z", {u"x, y", u"z"}},
        {u"\"\"", {u""}},
    };
    for (const auto &[text, expected] : commaCases) {
        list.SetCommaText(text);
        EXPECT_EQ(items(list), expected);
    }
    list.Clear();
    list.Add(u"a b");
    list.Add(u"c");
    list.Add(u"\u0416\"");
    // Items holding a space or a quote are quoted, and an inner quote is doubled; plain c stays
    // bare.
    EXPECT_EQ(list.GetCommaText(), u"\"a b\",c,\"\u0416\"\"\"");
    list.Clear();
    list.Add(u"");
    EXPECT_EQ(list.GetCommaText(), u"\"\"");
    list.SetDelimiter(u';');
    list.SetCommaText(u"p,q");
    EXPECT_EQ(list.GetDelimiter(), u',');
}

TEST(UcStringList, NamesAndValues)
{
    TUcStringList list;
    list.SetTextStr(u"Key=v1\nlonger=x=y\nnosep");
    // Names are found regardless of case, and the first = ends the name, so longer=x=y has the
    // value x=y.
    EXPECT_EQ(list.GetValue(u"key"), u"v1");
    EXPECT_EQ(list.GetValue(u"LONGER"), u"x=y");
    EXPECT_EQ(list.GetValue(u"missing"), u"");
    EXPECT_EQ(list.GetName(1), u"longer");
    EXPECT_EQ(list.GetValueFromIndex(2), u""); // an entry without a separator has no value
    EXPECT_EQ(list.GetValueFromIndex(-1), u"");
    list.SetValue(u"new", u"\u0416");
    EXPECT_EQ(list.Get(3), u"new=\u0416");
    // This call removes the first entry, so longer moves from index 1 to 0, which the next step
    // relies on.
    list.SetValue(u"key", u"");
    EXPECT_EQ(list.IndexOfName(u"key"), -1);
    list.SetValueFromIndex(0, u"z");
    EXPECT_EQ(list.Get(0), u"longer=z");
}

TEST(UcStringList, SortedDuplicatesAndCase)
{
    TUcStringList list;
    list.SetSorted(true);
    for (const char16_t *s : {u"pear", u"Apple", u"fig", u"apple"})
        list.Add(s);
    EXPECT_EQ(items(list), (Items{u"Apple", u"fig", u"pear"})); // dupIgnore keeps one copy
    EXPECT_EQ(list.Add(u"APPLE"), 0);
    int index = -1;
    EXPECT_TRUE(list.Find(u"FIG", index));
    EXPECT_EQ(index, 1);
    // Find sets the index on failure too, to the place where the text would be inserted: grape
    // belongs between fig at 1 and pear at 2.
    EXPECT_FALSE(list.Find(u"grape", index));
    EXPECT_EQ(index, 2);

    list.SetDuplicates(dupError);
    try {
        list.Add(u"fig");
        FAIL();
    } catch (const EStringListError &e) {
        EXPECT_STREQ(e.what(), "String list does not allow duplicates");
    }
    list.SetDuplicates(dupAccept);
    list.Add(u"FIG");
    list.Add(u"fig");
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_TRUE(list.Find(u"fig", index));
    EXPECT_EQ(index, 1); // the first of the equal items

    TUcStringList cased;
    cased.SetDuplicates(dupAccept);
    cased.Add(u"abc");
    cased.Add(u"ABC");
    cased.Add(u"b");
    cased.SetSorted(true);
    EXPECT_TRUE(cased.Find(u"ABC", index));
    cased.SetCaseSensitive(true); // sorts again under the new rule
    EXPECT_TRUE(cased.Sorted());
    // The case-insensitive rule treats abc and ABC as equal; the strict comparison here needs them
    // told apart and in order.
    for (int i = 1; i < cased.GetCount(); ++i)
        EXPECT_LT(WideCompareStr(cased.Get(i - 1), cased.Get(i)), 0);
    EXPECT_TRUE(cased.Find(u"ABC", index));
    EXPECT_EQ(cased.Get(index), u"ABC");
    EXPECT_FALSE(cased.Find(u"Abc", index));

    // Placing an item by index, or replacing one, could break the order that Find relies on, so a
    // sorted list refuses both.
    EXPECT_THROW(list.Insert(0, u"x"), EStringListError);
    try {
        list.Put(0, u"x");
        FAIL();
    } catch (const EStringListError &e) {
        EXPECT_STREQ(e.what(), "Operation not allowed on sorted string list");
    }
    try {
        // The count is one past the last valid index: with 5 items, index 5 fails and the message
        // names it.
        list.Get(list.GetCount());
        FAIL();
    } catch (const EStringListError &e) {
        EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(list.GetCount()) + ")");
    }
}

TEST(UcStringList, UnsortedOperationsObjectsAndEvents)
{
    TUcStringList list;
    int changing = 0, changed = 0;
    list.OnChanging = [&](void *) { ++changing; };
    list.OnChange = [&](void *) { ++changed; };
    int colour = 0xFF;
    list.AddObject(u"b", &colour);
    list.Add(u"a");
    list.Add(u"c");
    EXPECT_EQ(changing, 3);
    EXPECT_EQ(changed, 3);
    // Between BeginUpdate and EndUpdate the three edits raise one pair of events, so both counters
    // go from 3 to 4. The items b, a, c become a, c, b by the move, c, a, b by the exchange and C,
    // a, b by the replacement.
    list.BeginUpdate();
    list.Move(0, 2);
    list.Exchange(0, 1);
    list.Put(0, u"C");
    list.EndUpdate();
    EXPECT_EQ(changing, 4);
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(items(list), (Items{u"C", u"a", u"b"}));
    // The object pointer travels with its item b, from index 0 to 2.
    EXPECT_EQ(list.GetObject(2), &colour);
    EXPECT_EQ(list.IndexOfObject(&colour), 2);
    EXPECT_EQ(list.IndexOf(u"A"), 1);
    list.SetCapacity(0); // never below the count
    EXPECT_EQ(list.GetCapacity(), 3);
    EXPECT_EQ(items(list), (Items{u"C", u"a", u"b"}));
    list.Delete(0);
    EXPECT_EQ(items(list), (Items{u"a", u"b"}));
    EXPECT_THROW(list.Delete(2), EStringListError);

    TUcStringList copy;
    copy.SetDelimiter(u';');
    copy.Assign(list);
    EXPECT_TRUE(copy.Equals(list));
    EXPECT_EQ(copy.GetObject(1), &colour);

    // The ANSI face converts through the code page.
    list.Put(0, u"\u00e9\u0416");
    // AnsiStrings works on the same list and not on a copy: reading converts, with ? for a
    // character the code page lacks, and writing changes the wide item.
    EXPECT_EQ(list.AnsiStrings().Get(0), "\xE9?");
    list.AnsiStrings().Put(1, "\x80");
    EXPECT_EQ(list.Get(1), u"\u20ac");
    TStringList ansi;
    ansi.Add("x\xE9");
    list.Assign(ansi);
    EXPECT_EQ(items(list), Items{u"x\u00e9"});
    TStringList back;
    list.AssignTo(back);
    EXPECT_EQ(back[0], "x\xE9");
}

TEST(UcStringList, SortIsTheHoareSortOfTheLibrary)
{
    TUcStringList list;
    list.SetDuplicates(dupAccept);
    int tags[6];
    const char16_t *words[] = {u"b", u"a", u"B", u"c", u"A", u"b"};
    for (int i = 0; i < 6; ++i)
        list.AddObject(words[i], &tags[i]);
    list.Sort();
    std::vector<WideString> folded;
    // Equal items that differ only in case may come out in either order, so the texts are folded
    // before the comparison.
    for (int i = 0; i < list.GetCount(); ++i)
        folded.push_back(Uc_WideLowerCase(list.Get(i)));
    EXPECT_EQ(folded, (Items{u"a", u"a", u"b", u"b", u"b", u"c"}));
    // The callback gets two indexes into the list, not texts. Negating the result gives descending
    // order, so c comes first.
    list.CustomSort([](TUcStringList &l, int a, int b) { return -WideCompareText(l.Get(a), l.Get(b)); });
    EXPECT_EQ(Uc_WideLowerCase(list.Get(0)), u"c");
}

namespace {

// A list that keeps only what the base class leaves to it, so Put, Exchange and Move run the
// base class's own steps.
class PlainList : public TUcStrings {
public:
    WideString Get(int index) const override { return FItems.at(size_t(Checked(index))); }
    int GetCount() const override { return int(FItems.size()); }
    void Clear() override { FItems.clear(); }
    void Delete(int index) override { FItems.erase(FItems.begin() + Checked(index)); }
    void Insert(int index, const WideString &s) override
    {
        // Inserting at the count appends, so this limit is one higher than that of Checked.
        if (index < 0 || index > GetCount())
            Error(u"List index out of bounds (%d)", index);
        FItems.insert(FItems.begin() + index, s);
    }
    bool Updating = false;

protected:
    void SetUpdateState(bool updating) override { Updating = updating; }

private:
    // Turns a bad index into the list's own error before the vector is touched. Callers use the
    // result directly and rely on Error not returning.
    int Checked(int index) const
    {
        if (index < 0 || index >= GetCount())
            Error(u"List index out of bounds (%d)", index);
        return index;
    }
    std::vector<WideString> FItems;
};

} // namespace

// Each edit in the table fails on index 5 in a list of two items. The exception must reach the
// caller, and by then the update count has to be back at 0 and the update state off.
TEST(UcStrings, AFailedEditLeavesTheListUpdating)
{
    const std::pair<const char *, std::function<void(TUcStrings &)>> edits[] = {
        {"put", [](TUcStrings &l) { l.Put(5, u"x"); }},
        {"exchange to a bad index", [](TUcStrings &l) { l.Exchange(0, 5); }},
        {"exchange from a bad index", [](TUcStrings &l) { l.Exchange(5, 0); }},
        {"move", [](TUcStrings &l) { l.Move(0, 5); }},
    };
    for (const auto &[what, edit] : edits) {
        PlainList list;
        list.SetTextStr(u"a\r\nb");
        EXPECT_THROW(edit(list), EStringListError) << what;
        EXPECT_EQ(list.UpdateCount(), 0) << what;
        EXPECT_FALSE(list.Updating) << what;
    }
    PlainList list;
    list.SetTextStr(u"a\r\nb");
    list.Exchange(0, 1);
    EXPECT_EQ(items(list), (Items{u"b", u"a"}));

    // An error raised by the change event at the end of an edit still reaches the caller.
    TUcStringList events;
    events.OnChange = [](void *) { throw EStringListError("refused"); };
    EXPECT_THROW(events.SetTextStr(u"a\r\nb"), EStringListError);
    EXPECT_EQ(events.UpdateCount(), 0);
}

TEST(UcStringListFiles, ByteOrderMarksTable)
{
    TempDir dir;
    struct Case {
        std::string bytes;
        Items expected;
        TUcStreamCharSet charSet;
    };
    // The mark picks the decoding, and without one the bytes are ANSI. In the fifth row three
    // bytes follow the mark: the first two make a, and the single b cannot form a unit. Literals
    // are split after an escape where the next letter is a hex digit, which would otherwise join
    // the escape.
    const Case cases[] = {
        {raw("\xFF\xFE" "a\0"), {u"a"}, csUnicode},
        {raw("\xFE\xFF\0a"), {u"a"}, csUnicodeSwapped},
        {"\xEF\xBB\xBF" "a", {u"a"}, csUtf8},
        {"ab", {u"ab"}, csAnsi},
        {raw("\xFF\xFE" "a\0b"), {u"a"}, csUnicode},     // odd count: the last byte is left out
        {"\xFF\xFE", {}, csUnicode},
        {"x", {u"x"}, csAnsi},
        {"\xE9", {u"\u00e9"}, csAnsi},
        // One bad byte in UTF-8 costs one character, never the whole list.
        {"\xEF\xBB\xBF" "ok\r\nbad\xFF" "byte\r\nend", {u"ok", u"bad\uFFFDbyte", u"end"}, csUtf8},
    };
    const WideString name = wide(dir, u"list \u0416.txt");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        writeFile(name, c.bytes);
        TUcStringList list;
        list.LoadFromFile(name);
        EXPECT_EQ(items(list), c.expected);
        EXPECT_EQ(list.LastFileCharSet(), c.charSet);
    }
    TUcStringList empty;
    empty.SaveToFile(name);
    EXPECT_EQ(readFile(name), "\xFF\xFE");
}

TEST(UcStringListFiles, Utf16FileLoadsBackIdentically)
{
    TempDir dir;
    const WideString name = wide(dir, u"\u8bb2\u5ea7.txt");
    TUcStringList list;
    // A lone surrogate has no valid UTF-8 form, so it survives only if the units are written as
    // they are. The empty last item needs a line break of its own in the file to come back.
    const Items lines = {u"Lecture \u0416", u"\u65e5\u672c\u8a9e", u"emoji \U0001F600", WideString(1, u'\xD800'), u""};
    for (const auto &s : lines)
        list.Add(s);
    list.SaveToFile(name);
    const std::string bytes = readFile(name);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.substr(2, 4), std::string("L\0e\0", 4));
    TUcStringList back;
    back.LoadFromFile(name);
    EXPECT_EQ(items(back), lines);
    back.SaveToFile(name);
    EXPECT_EQ(readFile(name), bytes);
}

TEST(UcStreams, FileStreamModesAndErrors)
{
    TempDir dir;
    const WideString name = wide(dir, u"\u0417\u0432\u0443\u043a \U0001F3B5.wav");
    {
        TUcFileStream create(name, fmCreate);
        create.WriteBuffer("abcdef", 6);
        // One byte past 5 GiB does not fit in 32 bits; an offset cut to 32 bits would land at 1
        // GiB + 1 and give another size.
        const int64_t far = (int64_t(5) << 30) + 1;
        create.SetSize(far + 1);
        create.SetPosition(far);
        create.WriteBuffer("z", 1);
        EXPECT_EQ(create.GetSize(), far + 1);
        // Cuts the file back to the six letters that the next block reads.
        create.SetSize(6);
    }
    {
        TUcFileStream read(name, fmOpenRead | fmShareDenyWrite);
        TUcFileStream other(name, fmOpenRead); // a second reader is welcome
        char buffer[6];
        read.ReadBuffer(buffer, 6);
        EXPECT_EQ(std::string(buffer, 6), "abcdef");
        EXPECT_EQ(read.Write("x", 1), -1); // read access only
    }
    for (uint16_t mode : {uint16_t(0x11), uint16_t(0x22), uint16_t(0x41)}) {
        TUcFileStream stream(name, mode);
        EXPECT_GE(stream.Handle(), 0);
    }
    {
        TUcFileStream truncate(name, fmCreate);
        EXPECT_EQ(truncate.GetSize(), 0);
    }
    const WideString missing = wide(dir, u"\u65e0.bin");
    try {
        TUcFileStream s(missing, fmOpenRead | fmShareDenyWrite);
        FAIL();
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), "Cannot open file " + UTF8Encode(missing) + ". The system says: No such file or directory.");
    }
    // The system reason is the same as above, but a creating mode reports it as EFCreateError. The
    // missing folder is not made on the way.
    const WideString noFolder = wide(dir, u"no/such.bin");
    try {
        TUcFileStream s(noFolder, fmCreate);
        FAIL();
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), "Cannot create file " + UTF8Encode(noFolder) + ". The system says: No such file or directory.");
    }
    // Half a surrogate pair makes no valid file name, and a folder cannot be opened as a file. The
    // mode again decides the exception type.
    EXPECT_THROW(TUcFileStream(wide(dir, WideString(1, u'\xD83D')), fmCreate), EFCreateError);
    EXPECT_THROW(TUcFileStream(UTF8Decode(dir.path()), fmOpenRead), EFOpenError);

    try {
        TUcResourceStream resource(nullptr, u"NOSUCH", u"RCDATA");
        FAIL();
    } catch (const EResNotFound &e) {
        EXPECT_STREQ(e.what(), "Resource NOSUCH not found");
    }
    EXPECT_THROW(TUcResourceStream(nullptr, 7, u"RCDATA"), EResNotFound);

    TUcMemoryStream memory;
    memory.WriteBuffer("\xFF\xFE", 2);
    memory.SaveToFile(name);
    TUcMemoryStream loaded;
    loaded.LoadFromFile(name);
    // A memory stream gives no meaning to its bytes: the two that a list would take for a mark
    // both come back.
    EXPECT_EQ(loaded.Data().size(), 2u);
}

TEST(UcStreams, AnsiFilesInCodePages)
{
    TempDir dir;
    const WideString name = wide(dir, u"ansi.txt");
    TUcStringList list;
    list.Add(u"\u0416\u0430\u0440");
    list.AnsiStrings().SaveToFileEx(name, 1251);
    EXPECT_EQ(readFile(name), "\xC6\xE0\xF0\r\n");
    list.AnsiStrings().SaveToFileEx(name, CP_UTF8);
    // UTF-8 gets a mark in front, and the load below has to take it off again.
    EXPECT_EQ(readFile(name).substr(0, 3), "\xEF\xBB\xBF");
    TUcStringList back;
    back.AnsiStrings().LoadFromFileEx(name, CP_UTF8);
    EXPECT_EQ(items(back), Items{u"\u0416\u0430\u0440"}); // no U+FEFF in front
    back.AnsiStrings().LoadFromFile(name);
    EXPECT_EQ(back.GetCount(), 1);
}

TEST(UcStreams, BuffersAndReader)
{
    TBufferedWideString wide;
    for (int i = 0; i < 40; ++i) {
        // The first character allocates 32 units; 40 do not fit, and the capacity ends at 64.
        wide.AddChar(static_cast<WideChar>(u'a' + i % 26));
        if (i == 0) {
            EXPECT_EQ(wide.Capacity(), 32);
        }
    }
    EXPECT_EQ(wide.Capacity(), 64);
    EXPECT_EQ(wide.Value().size(), 40u);
    wide.Clear();
    EXPECT_EQ(wide.Value(), u"");
    EXPECT_EQ(wide.Capacity(), 64);
    const WideChar text[] = u"xy\0z";
    // All 4 units are handed over, but the value ends at the NUL among them.
    wide.AddBuffer(text, 4);
    EXPECT_EQ(wide.Value(), u"xy");

    TBufferedAnsiString ansi;
    ansi.AddString("hello");
    ansi.AddString(std::string(30, 'x'));
    EXPECT_EQ(ansi.Value(), "hello" + std::string(30, 'x'));

    TMemoryStream source;
    source.WriteBuffer("0123456789", 10);
    TBufferedStreamReader reader(source, 4);
    char buffer[10] = {};
    EXPECT_EQ(reader.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "012");
    // A block of 4 leaves one byte, 3, after the first read; the other four, 4567, have to be
    // fetched within the same call.
    EXPECT_EQ(reader.Read(buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "34567");
    // After a seek the refill comes from the reader's own position.
    reader.Seek(7, soBeginning);
    EXPECT_EQ(reader.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "78");
    reader.Seek(1, soBeginning);
    source.SetPosition(9); // the source's own position does not matter
    EXPECT_EQ(reader.Read(buffer, 9), 9);
    EXPECT_EQ(std::string(buffer, 9), "123456789");
    reader.Seek(0, soEnd);
    EXPECT_EQ(reader.Read(buffer, 1), 0);
    // The reader cannot write, and a block size of zero, which could never deliver anything, is
    // refused on construction.
    EXPECT_THROW(reader.Write("x", 1), EUcInternalError);
    EXPECT_THROW(TBufferedStreamReader(source, 0), EUcInternalError);

    int index = -1;
    // With no items there is nothing to compare, so a null comparison is accepted and the
    // insertion index is 0.
    EXPECT_FALSE(FindSortedListByTarget({}, nullptr, nullptr, index));
    EXPECT_EQ(index, 0);
    int values[] = {1, 3, 5};
    const std::vector<const void *> sorted = {&values[0], &values[1], &values[2]};
    auto compare = [](const void *item, const void *target) {
        return *static_cast<const int *>(item) - *static_cast<const int *>(target);
    };
    const int four = 4, five = 5;
    // 4 is missing and belongs before 5, so the index is its insertion place, 2. The search for 5
    // gives the same index as a match, and only the return value tells the two apart.
    EXPECT_FALSE(FindSortedListByTarget(sorted, compare, &four, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(FindSortedListByTarget(sorted, compare, &five, index));
    EXPECT_EQ(index, 2);
}
