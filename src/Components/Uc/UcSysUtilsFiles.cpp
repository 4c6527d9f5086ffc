// Wide path names and file routines. "/" is the only separator.
#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/Ucwindows.h"

#include <QDateTime>

#include <ctime>

namespace {

// A name that a system call would cut short (an embedded NUL) is refused as a whole.
bool usableName(const WideString &name)
{
    if (name.find(u'\0') != WideString::npos) {
        // The error code is set here because no system call follows a refusal, and WideFindFirst
        // hands GetLastError to its caller.
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

// Packs local time into the DOS form, date in the upper 16 bits and time in the lower. 2024-03-05
// 14:30:10 gives date 44<<9 | 3<<5 | 5 = 22629 and time 14<<11 | 30<<5 | 5 = 29637. From 2044 on
// the top bit is set and the result is negative, so test for failure with == -1, not with < 0.
int dosDateTime(int64_t fileTime)
{
    // File times count 100 ns steps from 1601; 11644473600 is the number of seconds from there to
    // 1970.
    const int64_t unixSeconds = fileTime / 10000000LL - 11644473600LL;
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    if (!localtime_r(&t, &local))
        return -1;
    const int year = local.tm_year + 1900;
    // The year field has 7 bits, so it can hold 1980 + 0 up to 1980 + 127.
    if (year < 1980 || year > 2107)
        return -1;
    const uint32_t date = uint32_t((year - 1980) << 9) | uint32_t((local.tm_mon + 1) << 5) | uint32_t(local.tm_mday);
    // Five bits are left for the seconds, so they are stored halved and odd seconds round down.
    const uint32_t time = uint32_t(local.tm_hour << 11) | uint32_t(local.tm_min << 5) | uint32_t(local.tm_sec / 2);
    return static_cast<int>((date << 16) | time);
}

} // namespace

// The index is 1-based: in "a/b" index 2 is the delimiter. An index below 1 or past the end gives
// false.
bool WideIsPathDelimiter(const WideString &s, int index)
{
    return index >= 1 && index <= static_cast<int>(s.size()) && s[size_t(index - 1)] == u'/';
}

bool WideIsDelimiter(const WideString &delimiters, const WideString &s, int index)
{
    return index >= 1 && index <= static_cast<int>(s.size()) && delimiters.find(s[size_t(index - 1)]) != WideString::npos;
}

// Returns a 1-based position, or 0 when nothing matches. The value therefore also serves as the
// length of the prefix that ends with the delimiter, which the extract functions below rely on.
int WideLastDelimiter(const WideString &delimiters, const WideString &s)
{
    for (size_t i = s.size(); i > 0; --i)
        if (s[i - 1] != 0 && delimiters.find(s[i - 1]) != WideString::npos)
            return static_cast<int>(i);
    return 0;
}

// An empty name becomes "/", which is the root and no longer the current folder; callers must rule
// out empty input if that matters.
WideString WideIncludeTrailingBackslash(const WideString &s)
{
    return !s.empty() && s.back() == u'/' ? s : s + u'/';
}

// Removes one slash at most: "a//" becomes "a/", and "/" becomes empty.
WideString WideExcludeTrailingBackslash(const WideString &s)
{
    return !s.empty() && s.back() == u'/' ? s.substr(0, s.size() - 1) : s;
}

// The path keeps its trailing slash, so path and file name joined give the input again: "a/b.c"
// splits into "a/" and "b.c".
WideString WideExtractFilePath(const WideString &s) { return s.substr(0, size_t(WideLastDelimiter(u"/", s))); }

WideString WideExtractFileName(const WideString &s) { return s.substr(size_t(WideLastDelimiter(u"/", s))); }

WideString WideExtractFileExt(const WideString &s)
{
    // Searching for "/" as well stops a dot in a folder name from counting: "a.b/c" has no
    // extension, while "a.tar.gz" gives ".gz".
    const int i = WideLastDelimiter(u"./", s);
    return i > 0 && s[size_t(i - 1)] == u'.' ? s.substr(size_t(i - 1)) : WideString();
}

// The new extension must bring its own dot. A name without an extension gets it appended, and an
// empty one strips the old.
WideString WideChangeFileExt(const WideString &s, const WideString &ext)
{
    const int i = WideLastDelimiter(u"./", s);
    if (i > 0 && s[size_t(i - 1)] == u'.')
        return s.substr(0, size_t(i - 1)) + ext;
    return s + ext;
}

WideString WideExtractFileDir(const WideString &s)
{
    int i = WideLastDelimiter(u"/", s);
    // The slash is dropped unless it is the root or follows another slash: "/usr/a" gives "/usr",
    // but "/a" gives "/".
    if (i > 1 && s[size_t(i - 1)] == u'/' && s[size_t(i - 2)] != u'/')
        --i;
    return s.substr(0, size_t(i));
}

WideString WideExtractFileDrive(const WideString &) { return {}; }

// Climbs with one "../" for each base folder that is not shared, then descends into the
// destination. Base "/a/b/x" and destination "/a/c/y" share "" and "a", which gives "../c/y". Only
// the text is compared, so "." and ".." count as ordinary folder names.
WideString WideExtractRelativePath(const WideString &base, const WideString &destination)
{
    auto split = [](const WideString &path) {
        std::vector<WideString> parts;
        // Only the part up to the last slash is split, so a base that is itself a folder must end
        // in "/" to be counted.
        const WideString dir = WideExtractFilePath(path);
        size_t start = 0;
        while (start < dir.size()) {
            const size_t slash = dir.find(u'/', start);
            const size_t end = slash == WideString::npos ? dir.size() : slash;
            parts.push_back(dir.substr(start, end - start));
            start = end + 1;
        }
        return parts;
    };
    // Native names differ by case, so the folders are compared exactly.
    const auto b = split(base), d = split(destination);
    size_t common = 0;
    while (common < b.size() && common < d.size() && b[common] == d[common])
        ++common;
    WideString result;
    for (size_t i = common; i < b.size(); ++i)
        result += u"../";
    for (size_t i = common; i < d.size(); ++i)
        result += d[i] + u'/';
    return result + WideExtractFileName(destination);
}

WideString WideExpandFileName(const WideString &s)
{
    if (!usableName(s))
        return {};
    WideChar *part = nullptr;
    // The first call has no buffer and only asks for the size needed; the second fills a buffer of
    // that size.
    const uint32_t n = Uc_GetFullPathNameW(s.c_str(), 0, nullptr, &part);
    if (n == 0)
        return {};
    WideString buffer(n, u'\0');
    const uint32_t m = Uc_GetFullPathNameW(s.c_str(), n, buffer.data(), &part);
    // A count of n or more means the text did not fit, for instance because the path grew between
    // the calls, and the result is then empty.
    buffer.resize(m < n ? m : 0);
    return buffer;
}

WideString WideExtractShortPathName(const WideString &s)
{
    if (!usableName(s))
        return {};
    const uint32_t n = Uc_GetShortPathNameW(s.c_str(), nullptr, 0);
    if (n == 0)
        return {};
    WideString buffer(n, u'\0');
    const uint32_t m = Uc_GetShortPathNameW(s.c_str(), buffer.data(), n);
    buffer.resize(m < n ? m : 0);
    return buffer;
}

int WideFileCreate(const WideString &name)
{
    if (!usableName(name))
        return INVALID_HANDLE_VALUE;
    return Uc_CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, 0);
}

int WideFileOpen(const WideString &name, uint32_t mode)
{
    // Bits 0-1 of mode pick the access and bits 4-7 the sharing: 0x42 takes entry 2, read and
    // write, and share entry 4, read and write. Other bits are ignored.
    static const uint32_t accessModes[3] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    static const uint32_t shareModes[5] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
    // This must precede the lookups, since the masks let through 3 and 5 to 15, which lie outside
    // the tables.
    if ((mode & 3) > 2 || ((mode & 0xF0) >> 4) > 4) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!usableName(name))
        return INVALID_HANDLE_VALUE;
    return Uc_CreateFileW(name.c_str(), accessModes[mode & 3], shareModes[(mode & 0xF0) >> 4], nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
}

// Failure is -1, which is INVALID_FILE_ATTRIBUTES seen as an int; the two existence tests below
// depend on it.
int WideFileGetAttr(const WideString &name)
{
    if (!usableName(name))
        return -1;
    return static_cast<int>(Uc_GetFileAttributesW(name.c_str()));
}

bool WideFileSetAttr(const WideString &name, int attributes)
{
    return usableName(name) && Uc_SetFileAttributesW(name.c_str(), static_cast<uint32_t>(attributes));
}

bool WideFileExists(const WideString &name)
{
    const int attr = WideFileGetAttr(name);
    return attr != -1 && !(attr & faDirectory);
}

bool WideDirectoryExists(const WideString &name)
{
    const int attr = WideFileGetAttr(name);
    return attr != -1 && (attr & faDirectory);
}

// Gets the packed write time by listing the folder until an entry has exactly this name, so the
// cost grows with the folder. Missing names and directories are turned away first by their
// attributes. The result is also -1 when the date cannot be packed.
int WideFileAge(const WideString &name)
{
    if (!usableName(name))
        return -1;
    TWin32FindDataW data;
    const uint32_t attr = Uc_GetFileAttributesW(name.c_str());
    if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    // Look the exact name up (no wildcard expansion of "*" or "?" in it).
    const WideString folder = WideExtractFilePath(name), file = WideExtractFileName(name);
    void *search = Uc_FindFirstFileW((folder + u"*").c_str(), &data);
    if (!search && folder.empty())
        search = Uc_FindFirstFileW(u"./*", &data);
    if (!search)
        return -1;
    int result = -1;
    do {
        if (data.cFileName == file) {
            result = dosDateTime(data.ftLastWriteTime);
            // Leaves the loop instead of returning, so that the search handle is closed below.
            break;
        }
    } while (Uc_FindNextFileW(search, &data));
    Uc_FindClose(search);
    return result;
}

// A name of "/" alone (the root) exists; relative names are created below the current folder.
bool WideForceDirectories(const WideString &dir)
{
    if (dir.empty())
        throw EUcGeneralError(u"Unable to create directory");
    if (!usableName(dir))
        return false;
    WideString d = dir;
    // With a trailing slash left on, WideExtractFilePath would return the same folder instead of
    // its parent.
    while (d.size() > 1 && d.back() == u'/')
        d.pop_back();
    if (d == u"/" || WideDirectoryExists(d))
        return true;
    const WideString parent = WideExtractFilePath(d);
    // Parents are made first: "a/b/c" recurses into "a/b/" and then "a/". The empty parent of a
    // relative name ends the recursion and must not be passed on, as an empty name throws.
    if (!parent.empty() && parent != d && !WideForceDirectories(parent))
        return false;
    if (Uc_CreateDirectoryW(d.c_str(), nullptr))
        return true;
    return WideDirectoryExists(d); // made meanwhile by someone else
}

// The name is tried as given first, then below each folder of the ";" list in order; the first hit
// wins.
WideString WideFileSearch(const WideString &name, const WideString &dirList)
{
    if (WideFileExists(name))
        return name;
    size_t start = 0;
    while (start <= dirList.size()) {
        const size_t sep = dirList.find(u';', start);
        const size_t end = sep == WideString::npos ? dirList.size() : sep;
        const WideString entry = dirList.substr(start, end - start);
        // An empty entry, as in "a;;b", would turn into "/" and search the root.
        if (!entry.empty()) {
            const WideString candidate = WideIncludeTrailingBackslash(entry) + name;
            if (WideFileExists(candidate))
                return candidate;
        }
        if (sep == WideString::npos)
            break;
        start = sep + 1;
    }
    return {};
}

bool WideRenameFile(const WideString &oldName, const WideString &newName)
{
    return usableName(oldName) && usableName(newName) && Uc_MoveFileW(oldName.c_str(), newName.c_str());
}

bool WideDeleteFile(const WideString &name) { return usableName(name) && Uc_DeleteFileW(name.c_str()); }

bool WideCopyFile(const WideString &source, const WideString &destination, bool failIfExists)
{
    return usableName(source) && usableName(destination)
        && Uc_CopyFileW(source.c_str(), destination.c_str(), failIfExists);
}

bool WideRemoveDir(const WideString &dir) { return usableName(dir) && Uc_RemoveDirectoryW(dir.c_str()); }

bool WideSetCurrentDir(const WideString &dir) { return usableName(dir) && Uc_SetCurrentDirectoryW(dir.c_str()); }

namespace {

// Allocated by WideFindFirst, kept in the record's FindHandle and freed by WideFindClose.
struct SearchHandle {
    void *find = nullptr;
};

// With first set, data already holds an entry that must be tested before another is fetched.
// Returns 0, or the error code with rec's result fields left untouched.
int findMatching(TSearchRecW &rec, TWin32FindDataW &data, bool first)
{
    auto *handle = static_cast<SearchHandle *>(rec.FindHandle);
    bool ok = first;
    if (!first)
        ok = Uc_FindNextFileW(handle->find, &data);
    while (ok && (static_cast<int>(data.dwFileAttributes) & rec.ExcludeAttr))
        ok = Uc_FindNextFileW(handle->find, &data);
    if (!ok)
        return static_cast<int>(GetLastError());
    rec.Time = dosDateTime(data.ftLastWriteTime);
    rec.Size = static_cast<int64_t>(data.nFileSize);
    rec.Attr = static_cast<int>(data.dwFileAttributes);
    rec.Name = data.cFileName;
    rec.FindData = data;
    return 0;
}

} // namespace

int WideFindFirst(const WideString &path, int attributes, TSearchRecW &rec)
{
    if (!usableName(path))
        return static_cast<int>(GetLastError());
    // Only these four attributes can exclude an entry, and only when the caller did not ask for
    // them; read-only files, for example, are reported regardless.
    rec.ExcludeAttr = ~attributes & (faHidden | faSysFile | faVolumeID | faDirectory);
    TWin32FindDataW data;
    void *find = Uc_FindFirstFileW(path.c_str(), &data);
    if (!find)
        return static_cast<int>(GetLastError());
    // Overwrites any handle already in the record, so an earlier search must be closed before the
    // record is reused.
    rec.FindHandle = new SearchHandle{find};
    const int result = findMatching(rec, data, true);
    // When no entry passes the filter the search is closed here, so the caller has to close it
    // only after a result of 0.
    if (result != 0)
        WideFindClose(rec);
    return result;
}

// Reaching the end returns an error code but leaves the search open; WideFindClose is still
// required.
int WideFindNext(TSearchRecW &rec)
{
    if (!rec.FindHandle)
        return static_cast<int>(ERROR_INVALID_HANDLE);
    TWin32FindDataW data;
    return findMatching(rec, data, false);
}

void WideFindClose(TSearchRecW &rec)
{
    if (auto *handle = static_cast<SearchHandle *>(rec.FindHandle)) {
        Uc_FindClose(handle->find);
        delete handle;
        // Clearing the field makes a second close do nothing and lets WideFindNext report an
        // invalid handle.
        rec.FindHandle = nullptr;
    }
}
