#pragma once
// The one door of every operation on the files the program makes for itself (working files
// "~$…", partial files, write probes), which may lie in folders other users can write: open,
// create, write, sync, truncate, rename and remove. Each goes by descriptor: the folder is opened
// once, the file is opened relative to it without following a link at its name and without
// waiting on a pipe, checked (a regular file of this user, and to be changed only when it has no
// other name), and then changed through that descriptor or that folder's. Something planted under
// such a name (a symbolic link, a pipe, another user's file, a second name of one of this user's
// files) is never followed, read, written, emptied, renamed or waited on. No other unit calls
// open, truncate, rename, link or remove on such a name (the layering test holds them to it).
//
// Every system call that opens, writes, syncs, truncates, renames, links or removes a file here
// passes through one seam (SetOperationHook), where a test harness counts the operations or makes
// one of them fail.
#include <QFile>
#include <cstdio>
#include <string>
#include <sys/types.h>

#include "platform/HeldFolder.h"

namespace OwnFiles {

// The start of every name the program gives a file in a working folder ("~$mvkiv.cas").
inline constexpr const char *WorkingNamePrefix = "~$mv";

// True for the names of files the program makes for itself: names beginning with "~$" and the
// partial files of exports and conversions (".~<name>.part", ".<name>.<number>.part").
bool IsOwnName(const std::string &path);

// Opens an existing file (flags: O_RDONLY, O_WRONLY or O_RDWR, with O_APPEND or O_TRUNC when
// wanted): only a regular file of this user, reached without a symbolic link at its last
// component, and to be written or emptied only when it has no other name (a hard link); a pipe
// is never waited on. Returns the descriptor (close on exec) or -1 with errno set.
int Open(const std::string &path, int flags);

// Takes the file at path for reading and writing: a new file with the given mode, or the file of
// this user that Open would take, its contents kept. Anything else under the name is left as it
// is and the call fails (EEXIST).
int Take(const std::string &path, mode_t mode);
// As Take, and the file is emptied.
int Create(const std::string &path, mode_t mode);

// True when a regular file of this user lies at path itself (not behind a link): a file Open
// would take.
bool IsOwn(const std::string &path);
// True when Take may use the name: nothing lies there, or a file Open would take for writing.
bool IsFree(const std::string &path);

// path itself when it is free, otherwise a name beside it that is free, so that a name planted in
// advance can neither redirect a write nor block it. The program's temporaries take their names
// through it. A working folder's name (WorkingNamePrefix, not ending in ".tmp") gets a mark and
// 16 random hexadecimal digits after the prefix ("~$mvopen.cas" -> "~$mv~0123456789abcdef.open.cas"),
// a shape that neither a save's temporary ("~$<document>.tmp", "~$<document>.moved.tmp") nor a
// name people give their files takes; any other gets a random number after its leading "~$", ".~"
// or "." ("~$a.kiv.tmp" -> "~$1234.a.kiv.tmp").
std::string FreeName(const std::string &path);
// A name beside path in the shape FreeName gives, never path itself, with nothing under it (path
// itself when after many tries none was found).
std::string NewFreeName(const std::string &path);
// True exactly for the shape FreeName gives a working folder's name: WorkingNamePrefix, '~', 16
// lowercase hexadecimal digits, a dot and the rest of the name, which does not end in ".tmp".
// Names of the earlier shape ("~$mv1234.open.cas") are not recognised: a user's file or a save's
// temporary may look like them.
bool IsFreeWorkingName(const std::string &name);

// 0 when a file of this user's own can be created in folder (tried under a free name made from
// `name`, removed again), otherwise the errno of the failure.
int CreateError(const std::string &folder, const std::string &name);

// Opens a file the user chose or a note names (flags as for open(2); links followed): only a
// regular file, and a FIFO is never waited on. A folder fails with EISDIR, a FIFO, socket or
// device with ENXIO. Returns the descriptor (close on exec) or -1 with errno set.
int OpenRegular(const std::string &path, int flags, mode_t mode = 0644);

// A stdio stream on a file (modes "rb", "r+b", "wb", "w+b"): a file of IsOwnName's names
// through Open or Create, any other file (one the user chose) through OpenRegular. nullptr with
// errno on failure.
FILE *OpenStream(const std::string &path, const char *mode);
// Opens file (its name set) in mode the same way: a file of IsOwnName's names through Open, or
// Take when written (emptied with QIODevice::Truncate); any other through OpenRegular, as
// QFile would open it.
bool OpenQFile(QFile &file, QIODevice::OpenMode mode);

// Makes a new file of this user's own at path, never taking what lies there (EEXIST).
int CreateNew(const std::string &path, mode_t mode);

// Sets the length of the file at path: only a file Open would take for writing (so never a file
// with a second name, which would empty the file under its other name too).
bool Truncate(const std::string &path, off_t size);
// Removes the name path. One of IsOwnName's names goes only when a regular file of this user lies
// there itself: a link, a pipe, a folder or another user's file stays. (A file with a second name
// goes under this name only; its other name keeps it, unchanged.) Any other name, a file the user
// chose, goes as it is.
bool Remove(const std::string &path);
// Renames from to to (what lies at to is replaced, never written through). from, when one of
// IsOwnName's names, is moved only when it is a file Open would take for writing.
bool Rename(const std::string &from, const std::string &to);
// Renames from to to only when from is still the file open as fd (a regular file): for a file
// this process made and wrote, whose owner or mode it may have changed since.
bool Rename(int fd, const std::string &from, const std::string &to);
// Gives the file at from, a regular file of this user's own, the new name to (never replacing
// what lies there).
bool Link(const std::string &from, const std::string &to);
// Makes the renames and removals in folder last.
void SyncFolder(const std::string &folder);

// Operations on a file already opened (and checked) through this unit or OpenRegular: write(2),
// pwrite(2), fsync(2) and ftruncate(2), as those calls return.
ssize_t Write(int fd, const void *data, size_t size);
ssize_t WriteAt(int fd, const void *data, size_t size, off_t offset);
int Sync(int fd);
int Resize(int fd, off_t size);

// The operations the seam sees.
enum class TOperation { Open, Write, Sync, Truncate, Rename, Link, Remove };
// Called before every operation with its file's descriptor (-1 when it goes by name) and name
// (empty when it goes by descriptor); a result other than 0 fails the operation with that errno
// without making it. Unset (nullptr) by default.
using TOperationHook = int (*)(TOperation operation, int fd, const std::string &name);
void SetOperationHook(TOperationHook hook);

} // namespace OwnFiles
