#pragma once
// The one way the program opens and creates the files it makes for itself (working files "~$…",
// partial files, write probes) in folders that other users may be able to write. Something
// planted under such a name (a symbolic link, a pipe, another user's file) is never followed,
// read, written, emptied or waited on; a file is made only as a new one of this user's own, or
// taken when it already is one.
#include <QFile>
#include <cstdio>
#include <string>
#include <sys/types.h>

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

} // namespace OwnFiles
