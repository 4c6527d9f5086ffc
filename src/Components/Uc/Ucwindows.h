#pragma once
// The system calls of the layer, one per wide Windows function it names, with the wide function's
// arguments and results, working on this system's files, locale and Qt. Text arguments are
// null-terminated UTF-16; failures leave a Windows error code for GetLastError.
#include "Components/Uc/UcSystem.h"

#include <cstdint>

class QPainter;
class QRect;
class QWidget;
class QMenu;
class QIcon;

// Thread-local last error, in Windows numbering.
uint32_t GetLastError();
void SetLastError(uint32_t code);
// The Windows code for an errno value.
uint32_t Win32ErrorFromErrno(int error);
// The system message for a Windows code ("The system cannot find the file specified." ...).
WideString SysErrorMessage(uint32_t code);

inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_SAME_DEVICE = 17;
inline constexpr uint32_t ERROR_NO_MORE_FILES = 18;
inline constexpr uint32_t ERROR_SHARING_VIOLATION = 32;
inline constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
inline constexpr uint32_t ERROR_FILE_EXISTS = 80;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_DISK_FULL = 112;
inline constexpr uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr uint32_t ERROR_INVALID_NAME = 123;
inline constexpr uint32_t ERROR_DIR_NOT_EMPTY = 145;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr uint32_t ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr uint32_t ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t FILE_SHARE_READ = 1;
inline constexpr uint32_t FILE_SHARE_WRITE = 2;
inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;
inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr int INVALID_HANDLE_VALUE = -1;

// ---- Files and folders ------------------------------------------------------------------------
// Opens or creates a file; returns its descriptor or INVALID_HANDLE_VALUE. Sharing wishes are not
// enforced by this system.
int Uc_CreateFileW(const WideChar *name, uint32_t access, uint32_t share, void *security,
                   uint32_t disposition, uint32_t flags, int templateFile);
bool Uc_CloseHandle(int handle);
uint32_t Uc_GetFileAttributesW(const WideChar *name);
// Only the read-only bit has a meaning here (the owner's write permission).
bool Uc_SetFileAttributesW(const WideChar *name, uint32_t attributes);
bool Uc_CreateDirectoryW(const WideChar *name, void *security);
bool Uc_RemoveDirectoryW(const WideChar *name);
// Fails with ERROR_ALREADY_EXISTS when the target exists; moves across file systems by copying.
bool Uc_MoveFileW(const WideChar *oldName, const WideChar *newName);
bool Uc_CopyFileW(const WideChar *source, const WideChar *destination, bool failIfExists);
bool Uc_DeleteFileW(const WideChar *name);
bool Uc_SetCurrentDirectoryW(const WideChar *name);
bool Uc_GetDiskFreeSpaceW(const WideChar *root, uint32_t *sectorsPerCluster, uint32_t *bytesPerSector,
                          uint32_t *freeClusters, uint32_t *totalClusters);
// Buffer routines: the length without terminator when it fits, else the size needed.
uint32_t Uc_GetFullPathNameW(const WideChar *name, uint32_t size, WideChar *buffer, WideChar **filePart);
uint32_t Uc_GetShortPathNameW(const WideChar *name, WideChar *buffer, uint32_t size);
uint32_t Uc_GetModuleFileNameW(const void *module, WideChar *buffer, uint32_t size);
uint32_t Uc_GetTempPathW(uint32_t size, WideChar *buffer);
// There is no Windows or system folder here: both give 0 with ERROR_NOT_SUPPORTED.
uint32_t Uc_GetWindowsDirectoryW(WideChar *buffer, uint32_t size);
uint32_t Uc_GetSystemDirectoryW(WideChar *buffer, uint32_t size);

// Finding files: FILETIME values count 100 ns since 1601-01-01 UTC.
struct TWin32FindDataW {
    uint32_t dwFileAttributes = 0;
    int64_t ftCreationTime = 0;
    int64_t ftLastAccessTime = 0;
    int64_t ftLastWriteTime = 0;
    uint64_t nFileSize = 0;
    WideString cFileName;
    WideString cAlternateFileName;
};
// The pattern's last part may hold "*" and "?" (matched without regard to case; "*.*" matches
// every name). Returns a search handle or nullptr.
void *Uc_FindFirstFileW(const WideChar *pattern, TWin32FindDataW *data);
bool Uc_FindNextFileW(void *search, TWin32FindDataW *data);
bool Uc_FindClose(void *search);

void *Uc_LoadLibraryW(const WideChar *name);
void *Uc_LoadLibraryExW(const WideChar *name, int reserved, uint32_t flags);
bool Uc_FreeLibrary(void *module);
void *Uc_GetProcAddress(void *module, const char *name);

// ---- Text -------------------------------------------------------------------------------------
inline constexpr uint32_t NORM_IGNORECASE = 1;
inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x0400;
inline constexpr uint32_t CSTR_LESS_THAN = 1;
inline constexpr uint32_t CSTR_EQUAL = 2;
inline constexpr uint32_t CSTR_GREATER_THAN = 3;
// Linguistic comparison in the user's locale; counts of -1 mean "up to the terminator".
// Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (0 on bad arguments).
int Uc_CompareStringW(uint32_t locale, uint32_t flags, const WideChar *a, int countA, const WideChar *b, int countB);
// A pointer whose value is below 0x10000 is one character in its low word (returned converted);
// otherwise the text is converted in place and returned.
WideChar *Uc_CharUpperW(WideChar *textOrChar);
WideChar *Uc_CharLowerW(WideChar *textOrChar);
uint32_t Uc_CharUpperBuffW(WideChar *text, uint32_t count);
uint32_t Uc_CharLowerBuffW(WideChar *text, uint32_t count);

inline constexpr uint32_t CT_CTYPE1 = 1;
inline constexpr uint16_t C1_UPPER = 0x1, C1_LOWER = 0x2, C1_DIGIT = 0x4, C1_SPACE = 0x8, C1_PUNCT = 0x10,
                          C1_CNTRL = 0x20, C1_BLANK = 0x40, C1_XDIGIT = 0x80, C1_ALPHA = 0x100;
bool Uc_GetStringTypeExW(uint32_t locale, uint32_t infoType, const WideChar *text, int count, uint16_t *types);

// String tables: texts registered for a module under a 16-bit identifier.
void Uc_RegisterStringResource(const void *module, uint32_t identifier, const WideString &text);
int Uc_LoadStringW(const void *module, uint32_t identifier, WideChar *buffer, int size);

// Currency text of a decimal number text ("-1234.5") by the given format or the locale's.
struct TCurrencyFmtW;
int Uc_GetCurrencyFormatW(uint32_t locale, uint32_t flags, const WideChar *value, const TCurrencyFmtW *format,
                          WideChar *buffer, int size);

// ---- Windows and shell ------------------------------------------------------------------------
// Sets the text a widget shows: its "text" property when it has one, else its window title.
bool Uc_SetWindowTextW(QWidget *window, const WideChar *text);

inline constexpr uint32_t DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                          DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                          DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000,
                          DT_RTLREADING = 0x20000;
// Draws (or with DT_CALCRECT measures) text in a rectangle; returns the text's height. "&" marks
// the next character as a mnemonic (underlined) unless DT_NOPREFIX; "&&" is one "&". DT_RTLREADING
// lays the text out right to left.
int Uc_DrawTextW(QPainter *painter, const WideChar *text, int count, QRect *rect, uint32_t format);
// The draw flags for a control's text: on a right-to-left control the horizontal alignment is
// mirrored (left becomes right and right left; centred stays) and DT_RTLREADING is added.
uint32_t DrawTextBiDiModeFlags(const QWidget &control, uint32_t flags);

bool Uc_GetComputerNameW(WideChar *buffer, uint32_t *size);
bool Uc_GetUserNameW(WideChar *buffer, uint32_t *size);
// Opens a file or address with the desktop's handler; a value above 32 means success.
intptr_t Uc_ShellExecuteW(QWidget *parent, const WideChar *operation, const WideChar *file,
                          const WideChar *parameters, const WideChar *directory, int showCommand);
// Starts a program; the command line is split as a shell would (quotes group words). The
// environment, when given, is a block of "NAME=value" texts ended by an empty one and replaces the
// program's own; without it the new program inherits this one's.
struct TProcessInformation {
    int64_t ProcessId = 0;
};
bool Uc_CreateProcessW(const WideChar *applicationName, const WideChar *commandLine, const WideChar *environment,
                       const WideChar *currentDirectory, TProcessInformation *info);
// Inserts an action with the item's text before the given position of a menu.
bool Uc_InsertMenuItemW(QMenu *menu, uint32_t position, const WideChar *text);

// Version information has no counterpart in this system's executables: these report
// ERROR_NOT_SUPPORTED.
uint32_t Uc_GetFileVersionInfoSizeW(const WideChar *name, uint32_t *handle);
bool Uc_GetFileVersionInfoW(const WideChar *name, uint32_t handle, uint32_t size, void *data);
bool Uc_VerQueryValueW(const void *block, const WideChar *subBlock, void **buffer, uint32_t *length);

// File operations on lists of names ended by an empty name.
inline constexpr uint32_t FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4;
inline constexpr uint16_t FOF_ALLOWUNDO = 0x40, FOF_NOCONFIRMATION = 0x10, FOF_SILENT = 0x4;
struct TSHFileOpStructW {
    QWidget *hwnd = nullptr;
    uint32_t wFunc = 0;
    const WideChar *pFrom = nullptr;
    const WideChar *pTo = nullptr;
    uint16_t fFlags = 0;
    bool fAnyOperationsAborted = false;
    void *hNameMappings = nullptr;
    const WideChar *lpszProgressTitle = nullptr;
};
// Returns 0 on success. A source's last part may be a pattern with "*" and "?". Several sources
// (or a pattern) with one target go into that folder, which is made when missing. A delete with
// FOF_ALLOWUNDO moves the files to the trash.
int Uc_SHFileOperationW(TSHFileOpStructW *op);
void Uc_SHFreeNameMappings(void *mappings);
// Asks for a folder; returns a new path (release with StrDisposeW) or nullptr.
WideChar *Uc_SHBrowseForFolderW(QWidget *parent, const WideChar *title);
bool Uc_SHGetPathFromIDListW(const WideChar *item, WideChar *path);
struct TSHFileInfoW {
    uint32_t dwAttributes = 0;
    WideString szDisplayName;
    WideString szTypeName;
};
bool Uc_SHGetFileInfoW(const WideChar *path, uint32_t attributes, TSHFileInfoW *info, uint32_t flags);
// The icon the desktop shows for a file.
QIcon Uc_ExtractAssociatedIconW(const WideChar *path);

// ---- Identifiers ------------------------------------------------------------------------------
inline bool Uc_Is_IntResource(const void *p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }
inline uint16_t LANGIDFROMLCID(uint32_t lcid) { return static_cast<uint16_t>(lcid & 0xFFFF); }
inline uint16_t MAKELANGID(uint16_t primary, uint16_t sub) { return static_cast<uint16_t>((sub << 10) | primary); }
inline uint32_t MAKELCID(uint16_t langId, uint16_t sortId) { return (uint32_t(sortId) << 16) | langId; }
inline uint16_t PRIMARYLANGID(uint16_t langId) { return langId & 0x3FF; }
inline uint16_t SUBLANGID(uint16_t langId) { return static_cast<uint16_t>(langId >> 10); }
// The sort field: the whole high word of the locale identifier (bits 16 to 31).
inline uint16_t SORTIDFROMLCID(uint32_t lcid) { return static_cast<uint16_t>(lcid >> 16); }
