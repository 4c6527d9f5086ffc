#pragma once
// Wide string lists, streams opened by wide names, the ANSI face of a wide list, growing string
// builders and a read-only buffering stream.
#include "Components/Uc/UcSystem.h"
#include "base/Classes.h"
#include "base/Exceptions.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TStringList;
class TAnsiStringsForWideStringsAdapter;
class TUcFiler;
class TUcReader;
class TUcWriter;
class QObject;

class EStringListError : public Exception { using Exception::Exception; };
class EResNotFound : public Exception { using Exception::Exception; };

enum TUcStreamCharSet : uint8_t { csAnsi = 0, csUnicode = 1, csUnicodeSwapped = 2, csUtf8 = 3 };
enum TDuplicates { dupIgnore, dupAccept, dupError };

// Holds a list's update bracket (BeginUpdate ... EndUpdate) open for one scope and closes it
// however the scope is left, so a failing edit never leaves the list's updates held back. An
// error of the closing EndUpdate itself reaches the caller unless another error is already on
// its way out.
template <class TList>
class TUpdateScope {
public:
    explicit TUpdateScope(TList &list) : FList(list), FUncaught(std::uncaught_exceptions()) { FList.BeginUpdate(); }
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;
    ~TUpdateScope() noexcept(false)
    {
        if (std::uncaught_exceptions() == FUncaught) {
            FList.EndUpdate();
            return;
        }
        try {
            FList.EndUpdate();
        } catch (...) {
        }
    }

private:
    TList &FList;
    const int FUncaught;
};

class TUcStrings;
// Something that follows a list: attached when set on it, detached when replaced or when the list
// goes away.
class IWideStringsAdapter {
public:
    virtual ~IWideStringsAdapter() = default;
    virtual void ReferenceStrings(TUcStrings *strings) = 0;
    virtual void ReleaseStrings() = 0;
};

// Reads the byte-order mark at the stream's position; the stream is left after the mark.
TUcStreamCharSet AutoDetectCharacterSet(TStream &stream);

// A list of wide strings, each with an object reference.
class TUcStrings {
public:
    TUcStrings();
    virtual ~TUcStrings();
    TUcStrings(const TUcStrings &) = delete;
    TUcStrings &operator=(const TUcStrings &) = delete;

    virtual WideString Get(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void Insert(int index, const WideString &s) = 0;

    virtual void Put(int index, const WideString &s);
    virtual void *GetObject(int index) const;
    virtual void PutObject(int index, void *object);
    virtual int GetCapacity() const;
    virtual void SetCapacity(int capacity);
    virtual WideString GetTextStr() const;
    // Lines end at CR LF, CR, LF or U+2028; the whole text is read, NUL characters included.
    virtual void SetTextStr(const WideString &text);
    virtual int CompareStrings(const WideString &a, const WideString &b) const;
    virtual int Add(const WideString &s);
    virtual int AddObject(const WideString &s, void *object);
    virtual void AddStrings(const TUcStrings &strings);
    virtual void Exchange(int index1, int index2);
    // A new null-terminated copy; release it with StrDisposeW.
    virtual WideChar *GetTextW() const;
    virtual int IndexOf(const WideString &s) const;
    virtual int IndexOfName(const WideString &name) const;
    virtual int IndexOfObject(void *object) const;
    virtual void InsertObject(int index, const WideString &s, void *object);
    virtual void LoadFromFile(const WideString &fileName);
    virtual void LoadFromStream(TStream &stream, bool withBOM = true);
    virtual void Move(int curIndex, int newIndex);
    virtual void SaveToFile(const WideString &fileName);
    virtual void SaveToStream(TStream &stream, bool withBOM = true);
    // The text up to its first NUL.
    virtual void SetTextW(const WideChar *text);

    void Append(const WideString &s) { Add(s); }
    bool Equals(const TUcStrings &strings) const;

    WideString GetName(int index) const;
    WideString ExtractName(const WideString &s) const;
    WideString GetValue(const WideString &name) const;
    void SetValue(const WideString &name, const WideString &value);
    WideString GetValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const WideString &value);

    WideString GetDelimitedText() const;
    void SetDelimitedText(const WideString &text);
    WideString GetCommaText() const;
    void SetCommaText(const WideString &text);
    WideChar GetDelimiter() const;
    void SetDelimiter(WideChar c);
    WideChar GetQuoteChar() const;
    void SetQuoteChar(WideChar c);
    WideChar GetNameValueSeparator() const;
    void SetNameValueSeparator(WideChar c);

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // The ANSI face of this list (the ANSI code page unless told otherwise).
    TAnsiStringsForWideStringsAdapter &AnsiStrings() { return *FAnsiStrings; }
    void SetAnsiStrings(const TStringList &strings);
    void SetStringsAdapter(std::shared_ptr<IWideStringsAdapter> adapter);
    // The character set of the file last read by LoadFromFile.
    TUcStreamCharSet LastFileCharSet() const { return FLastFileCharSet; }

    void Assign(const TUcStrings &source);
    void Assign(const TStringList &source);
    void AssignTo(TStringList &destination) const;

    // Stored as "WideStrings" (ANSI) and "WideStrings_UTF7" (exact text); "Strings" and
    // "WideStringsW" (UTF-8) are read too.
    virtual void DefineProperties(TUcFiler &filer);

    [[noreturn]] void Error(const WideString &message, int value) const;
    [[noreturn]] void Error(const TResStringRec *message, int value) const;

protected:
    virtual void SetUpdateState(bool updating);

private:
    // The stored forms: "Strings" and "WideStrings" (ANSI), "WideStringsW" (UTF-8) and
    // "WideStrings_UTF7".
    void ReadData(TUcReader &reader);
    void ReadDataUTF7(TUcReader &reader);
    void ReadDataUTF8(TUcReader &reader);
    void WriteData(TUcWriter &writer) const;
    void WriteDataUTF7(TUcWriter &writer) const;

    std::unique_ptr<TAnsiStringsForWideStringsAdapter> FAnsiStrings;
    TUcStreamCharSet FLastFileCharSet = csUnicode;
    WideChar FDelimiter = u',', FQuoteChar = u'"', FNameValueSeparator = u'=';
    int FUpdateCount = 0;
    std::shared_ptr<IWideStringsAdapter> FAdapter;
};

using TWideStringListSortCompare = std::function<int(class TUcStringList &list, int index1, int index2)>;

// The array-based list with sorting, a duplicates rule, case sensitivity and change events.
class TUcStringList : public TUcStrings {
public:
    TUcStringList() = default;
    ~TUcStringList() override;

    WideString Get(int index) const override;
    int GetCount() const override { return static_cast<int>(FCount); }
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const WideString &s) override;
    void Put(int index, const WideString &s) override;
    void *GetObject(int index) const override;
    void PutObject(int index, void *object) override;
    int GetCapacity() const override { return FCapacity; }
    // Never below the count.
    void SetCapacity(int capacity) override;
    int CompareStrings(const WideString &a, const WideString &b) const override;
    int Add(const WideString &s) override;
    int AddObject(const WideString &s, void *object) override;
    void Exchange(int index1, int index2) override;
    int IndexOf(const WideString &s) const override;
    int IndexOfName(const WideString &name) const override;
    void InsertObject(int index, const WideString &s, void *object) override;

    virtual bool Find(const WideString &s, int &index) const;
    virtual void Sort();
    virtual void CustomSort(const TWideStringListSortCompare &compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates value) { FDuplicates = value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool value);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();
    virtual void InsertItem(int index, const WideString &s, void *object);
    void SetUpdateState(bool updating) override;

private:
    struct TWideStringItem {
        WideString FString;
        void *FObject = nullptr;
    };
    void ExchangeItems(int index1, int index2);
    void Grow();
    void QuickSort(int l, int r, const TWideStringListSortCompare &compare);
    void CheckIndex(int index) const;

    std::vector<TWideStringItem> FList; // FCapacity slots
    int FCount = 0;
    int FCapacity = 0;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
    bool FCaseSensitive = false;
};

// ---- Wide-string properties in stored forms ---------------------------------------------------

// Whether stored forms restore the exact wide text at run time (their companions are always read
// while the owner is being designed).
extern bool RuntimeUTFStreaming;

// Adds, for each wide-string (QString) property P of the instance, the companions "PW" (UTF-8,
// read only) and "P_UTF7" (written when P is stored, differs from the ancestor and is not plain
// ASCII); for each wide-character (char16_t) property, "PW" (a one-unit wide string) and "P_UTF7"
// (read only).
void UcPersistent_AfterInherited_DefineProperties(TUcFiler &filer, QObject *instance);

// The companions of one property, looked up by name; a property of another type (or none by that
// name) defines nothing.
class TUcWideStringPropertyFiler {
public:
    void DefineProperties(TUcFiler &filer, QObject *instance, const char *propName);
};
class TUcWideCharPropertyFiler {
public:
    void DefineProperties(TUcFiler &filer, QObject *instance, const char *propName);
};

// ---- Streams ----------------------------------------------------------------------------------

// A file stream on a wide file name. Mode 0xFFFF creates (or truncates) the file; any other mode
// opens an existing one with the access of its low bits (0 read, 1 write, 2 both). Failures raise
// EFCreateError "Cannot create file %s" / EFOpenError "Cannot open file %s" with the name.
class TUcFileStream : public THandleStream {
public:
    TUcFileStream(const WideString &fileName, uint16_t mode);
    ~TUcFileStream() override;
    TUcFileStream(const TUcFileStream &) = delete;
    TUcFileStream &operator=(const TUcFileStream &) = delete;
    const WideString &FileName() const { return FFileName; }

private:
    WideString FFileName;
};

class TUcMemoryStream : public TMemoryStream {
public:
    void LoadFromFile(const WideString &fileName);
    void SaveToFile(const WideString &fileName);
};

// A read-only stream over a resource compiled into the program (Qt's ":/<type>/<name>";
// "#<number>" names a numbered resource).
class TUcResourceStream : public TStream {
public:
    TUcResourceStream(const void *instance, const WideString &resName, const WideString &resType);
    TUcResourceStream(const void *instance, int resId, const WideString &resType);
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    void SaveToFile(const WideString &fileName);
    const std::vector<uint8_t> &Data() const { return FData; }

private:
    void Initialize(const void *instance, const WideString &name, const WideString &type);
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// ---- The ANSI face of a wide list -------------------------------------------------------------

// A list of 8-bit strings whose storage is elsewhere.
class TAnsiStrings {
public:
    virtual ~TAnsiStrings() = default;
    virtual AnsiString Get(int index) const = 0;
    virtual void Put(int index, const AnsiString &s) = 0;
    virtual void Insert(int index, const AnsiString &s) = 0;
    virtual int GetCount() const = 0;
    virtual void *GetObject(int index) const = 0;
    virtual void PutObject(int index, void *object) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    virtual void LoadFromStreamEx(TStream &stream, uint32_t codePage) = 0;
    virtual void SaveToStreamEx(TStream &stream, uint32_t codePage) = 0;

    int Add(const AnsiString &s);
    AnsiString GetText() const;
    void SetText(const AnsiString &text);
    void Assign(const TStringList &source);
    void AssignTo(TStringList &destination) const;
    void BeginUpdate();
    void EndUpdate();
    // Lines of 8-bit text through a file stream on a wide name.
    void LoadFromFile(const WideString &fileName);
    void SaveToFile(const WideString &fileName);
    void LoadFromFileEx(const WideString &fileName, uint32_t codePage);
    // With CP_UTF8 the file begins with the UTF-8 byte-order mark.
    void SaveToFileEx(const WideString &fileName, uint32_t codePage);

protected:
    virtual void SetUpdateState(bool) {}

private:
    int FUpdateCount = 0;
};

class TAnsiStringsForWideStringsAdapter : public TAnsiStrings {
public:
    explicit TAnsiStringsForWideStringsAdapter(TUcStrings &wideStrings, uint32_t adapterCodePage = 0)
        : FWideStrings(wideStrings), FAdapterCodePage(adapterCodePage) {}
    AnsiString Get(int index) const override;
    void Put(int index, const AnsiString &s) override;
    void Insert(int index, const AnsiString &s) override;
    int GetCount() const override { return FWideStrings.GetCount(); }
    void *GetObject(int index) const override { return FWideStrings.GetObject(index); }
    void PutObject(int index, void *object) override { FWideStrings.PutObject(index, object); }
    void Clear() override { FWideStrings.Clear(); }
    void Delete(int index) override { FWideStrings.Delete(index); }
    // Reads all the stream's remaining bytes in the code page; a leading byte-order mark of that
    // encoding is not part of the text.
    void LoadFromStreamEx(TStream &stream, uint32_t codePage) override;
    void SaveToStreamEx(TStream &stream, uint32_t codePage) override;
    uint32_t AdapterCodePage() const;

protected:
    void SetUpdateState(bool updating) override;

private:
    TUcStrings &FWideStrings;
    uint32_t FAdapterCodePage;
};

// ---- String builders --------------------------------------------------------------------------

class TBufferedAnsiString {
public:
    void Clear();
    void AddChar(char c);
    void AddString(const AnsiString &s);
    void AddBuffer(const char *buffer, int count);
    AnsiString Value() const;
    const char *BuffPtr() const { return FBuffer.data(); }
    int Capacity() const { return static_cast<int>(FBuffer.size()); }

private:
    AnsiString FBuffer;
    int FLastWriteIndex = 0;
};

class TBufferedWideString {
public:
    void Clear();
    void AddChar(WideChar c);
    void AddString(const WideString &s);
    void AddBuffer(const WideChar *buffer, int count);
    WideString Value() const;
    const WideChar *BuffPtr() const { return FBuffer.data(); }
    int Capacity() const { return static_cast<int>(FBuffer.size()); }

private:
    WideString FBuffer;
    int FLastWriteIndex = 0;
};

// A read-only stream that reads its source in pieces of a fixed size.
class TBufferedStreamReader : public TStream {
public:
    // The buffer size must be above 0; the source must outlive the reader.
    TBufferedStreamReader(TStream &stream, int bufferSize = 1024);
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;

private:
    void UpdateBufferFromPosition(int64_t startPos);

    TStream &FStream;
    int64_t FStreamSize;
    int FBufferSize;
    std::vector<uint8_t> FBuffer;
    int64_t FBufferStartPosition;
    int64_t FVirtualPosition = 0;
};

using TListTargetCompare = std::function<int(const void *item, const void *target)>;
// Binary search in a sorted list; index is the match or the place to insert.
bool FindSortedListByTarget(const std::vector<const void *> &list, const TListTargetCompare &compare,
                            const void *target, int &index);
