// The C library's stream calls on files of the watched folders (FileFaults.h). A stream's own
// reads and writes go through the C library's internal calls, which the interposed read and
// write never see: each call of the program (or of a library it loads) on a stream is counted
// here instead. Writes wait in the stream's buffer, so a flush (fflush, fclose, a seek) counts
// as a write when bytes are waiting; failed, those bytes are dropped as a failed write drops them,
// and the stream's error indicator is set as the C library sets it.
#undef _FORTIFY_SOURCE
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <string>

#include "FileFaultsGate.h"

using namespace FileFaults::Inner;

namespace {

constexpr int kErrorSeen = 0x20; // the C library's stream flag behind ferror()

void setError(FILE *stream, int error)
{
    stream->_flags |= kErrorSeen;
    errno = error;
}

size_t waiting(FILE *stream)
{
    return stream->_IO_write_ptr > stream->_IO_write_base
               ? static_cast<size_t>(stream->_IO_write_ptr - stream->_IO_write_base)
               : 0;
}

// A flush of the bytes waiting in stream, as a counted write. False (errno set, error indicator
// set) when it is made to fail: the bytes the disk did not take are dropped, and flush (the C
// library's own call) writes the rest. closing: flush frees the stream.
template <typename Flush> int flushCounted(FILE *stream, Flush flush, bool closing = false)
{
    const size_t pending = stream ? waiting(stream) : 0;
    if (pending == 0)
        return flush();
    Gate gate("write", fileno(stream));
    if (gate.Fails()) {
        const int error = errno;
        stream->_IO_write_ptr = stream->_IO_write_base;
        flush();
        if (!closing)
            setError(stream, error);
        errno = error;
        return EOF;
    }
    if (gate.Short()) {
        stream->_IO_write_ptr = stream->_IO_write_base + pending / 2;
        flush();
        if (!closing)
            setError(stream, ENOSPC);
        errno = ENOSPC;
        return EOF;
    }
    return flush();
}

// A write of count bytes on stream; short: only the first half reaches the stream, then it fails.
template <typename Write> bool writeCounted(FILE *stream, size_t count, Write write, size_t *written)
{
    Gate gate("write", fileno(stream));
    if (gate.Fails()) {
        setError(stream, errno);
        *written = 0;
        return false;
    }
    if (gate.Short()) {
        const size_t part = Shorter(count);
        *written = part ? write(part) : 0;
        setError(stream, ENOSPC);
        return false;
    }
    *written = write(count);
    return true;
}

bool readFails(FILE *stream)
{
    Gate gate("read", fileno(stream));
    if (!gate.Fails())
        return false;
    setError(stream, errno);
    return true;
}

// True when opening path in mode would make a file where there was none (for a power cut).
bool creates(const Gate &gate, const char *path, const char *mode)
{
    struct stat st {};
    return gate.Watched() && PowerArmed() && (mode[0] == 'w' || mode[0] == 'a') && ::lstat(path, &st) != 0;
}

// The stream's descriptor was opened inside the C library, past the interposed open.
FILE *noteStream(FILE *stream, const char *path, bool created)
{
    if (stream)
        NoteOpened(fileno(stream), path, created);
    return stream;
}

// A seek writes the bytes waiting in the stream first.
int flushBeforeSeek(FILE *stream)
{
    return waiting(stream) ? flushCounted(stream, [&] { return fflush_unlocked(stream); }) : 0;
}

} // namespace

extern "C" {

// ---- opening and closing ----

FILE *fopen(const char *path, const char *mode)
{
    static auto real = Real<FILE *(*)(const char *, const char *)>("fopen");
    Gate gate("open", AT_FDCWD, path);
    if (gate.Fails())
        return nullptr;
    const bool made = creates(gate, path, mode);
    return noteStream(real(path, mode), path, made);
}

FILE *fopen64(const char *path, const char *mode)
{
    static auto real = Real<FILE *(*)(const char *, const char *)>("fopen64");
    Gate gate("open", AT_FDCWD, path);
    if (gate.Fails())
        return nullptr;
    const bool made = creates(gate, path, mode);
    return noteStream(real(path, mode), path, made);
}

FILE *freopen(const char *path, const char *mode, FILE *old)
{
    static auto real = Real<FILE *(*)(const char *, const char *, FILE *)>("freopen");
    Gate gate("open", AT_FDCWD, path);
    if (gate.Fails())
        return nullptr;
    const bool made = creates(gate, path, mode);
    return noteStream(real(path, mode, old), path, made);
}

int fclose(FILE *stream)
{
    static auto real = Real<int (*)(FILE *)>("fclose");
    const int fd = fileno(stream);
    const int result = flushCounted(stream, [&] { return real(stream); }, true);
    Forget(fd); // closed inside the C library, past the interposed close
    return result;
}

int fflush(FILE *stream)
{
    static auto real = Real<int (*)(FILE *)>("fflush");
    return flushCounted(stream, [&] { return real(stream); });
}

int fseek(FILE *stream, long offset, int whence)
{
    static auto real = Real<int (*)(FILE *, long, int)>("fseek");
    if (flushBeforeSeek(stream) != 0)
        return -1;
    return real(stream, offset, whence);
}

int fseeko(FILE *stream, off_t offset, int whence)
{
    static auto real = Real<int (*)(FILE *, off_t, int)>("fseeko");
    if (flushBeforeSeek(stream) != 0)
        return -1;
    return real(stream, offset, whence);
}

int fseeko64(FILE *stream, off64_t offset, int whence)
{
    static auto real = Real<int (*)(FILE *, off64_t, int)>("fseeko64");
    if (flushBeforeSeek(stream) != 0)
        return -1;
    return real(stream, offset, whence);
}

// ---- writing ----

size_t fwrite(const void *data, size_t size, size_t count, FILE *stream)
{
    static auto real = Real<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite");
    if (size == 0 || count == 0)
        return real(data, size, count, stream);
    size_t written = 0;
    writeCounted(stream, size * count, [&](size_t n) { return real(data, 1, n, stream); }, &written);
    return written / size;
}

int fputs(const char *text, FILE *stream)
{
    static auto real = Real<int (*)(const char *, FILE *)>("fputs");
    static auto fwriteReal = Real<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite");
    size_t written = 0;
    const size_t length = std::strlen(text);
    if (!writeCounted(stream, length, [&](size_t n) { return n == length ? n : fwriteReal(text, 1, n, stream); },
                      &written))
        return EOF;
    return real(text, stream);
}

static int putCommon(int c, FILE *stream, int (*real)(int, FILE *))
{
    size_t written = 0;
    if (!writeCounted(stream, 1, [](size_t n) { return n; }, &written))
        return EOF;
    return real(c, stream);
}

int fputc(int c, FILE *stream)
{
    static auto real = Real<int (*)(int, FILE *)>("fputc");
    return putCommon(c, stream, real);
}

int putc(int c, FILE *stream)
{
    static auto real = Real<int (*)(int, FILE *)>("putc");
    return putCommon(c, stream, real);
}

int _IO_putc(int c, FILE *stream)
{
    static auto real = Real<int (*)(int, FILE *)>("_IO_putc");
    return putCommon(c, stream, real);
}

int vfprintf(FILE *stream, const char *format, va_list args)
{
    static auto real = Real<int (*)(FILE *, const char *, va_list)>("vfprintf");
    if (fileno(stream) < 0 || !WatchedFd(fileno(stream)))
        return real(stream, format, args);
    char *text = nullptr;
    const int length = vasprintf(&text, format, args);
    if (length < 0)
        return -1;
    const int result = fputs(text, stream) == EOF ? -1 : length;
    std::free(text);
    return result;
}

int fprintf(FILE *stream, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = vfprintf(stream, format, args);
    va_end(args);
    return result;
}

int __vfprintf_chk(FILE *stream, int, const char *format, va_list args) { return vfprintf(stream, format, args); }

int __fprintf_chk(FILE *stream, int, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = vfprintf(stream, format, args);
    va_end(args);
    return result;
}

// ---- reading ----

size_t fread(void *data, size_t size, size_t count, FILE *stream)
{
    static auto real = Real<size_t (*)(void *, size_t, size_t, FILE *)>("fread");
    return readFails(stream) ? 0 : real(data, size, count, stream);
}

size_t __fread_chk(void *data, size_t, size_t size, size_t count, FILE *stream)
{
    return fread(data, size, count, stream);
}

char *fgets(char *text, int size, FILE *stream)
{
    static auto real = Real<char *(*)(char *, int, FILE *)>("fgets");
    return readFails(stream) ? nullptr : real(text, size, stream);
}

char *__fgets_chk(char *text, size_t, int size, FILE *stream) { return fgets(text, size, stream); }

int fgetc(FILE *stream)
{
    static auto real = Real<int (*)(FILE *)>("fgetc");
    return readFails(stream) ? EOF : real(stream);
}

int getc(FILE *stream)
{
    static auto real = Real<int (*)(FILE *)>("getc");
    return readFails(stream) ? EOF : real(stream);
}

int _IO_getc(FILE *stream)
{
    static auto real = Real<int (*)(FILE *)>("_IO_getc");
    return readFails(stream) ? EOF : real(stream);
}

ssize_t getdelim(char **line, size_t *size, int delimiter, FILE *stream)
{
    static auto real = Real<ssize_t (*)(char **, size_t *, int, FILE *)>("getdelim");
    return readFails(stream) ? -1 : real(line, size, delimiter, stream);
}

ssize_t getline(char **line, size_t *size, FILE *stream)
{
    static auto real = Real<ssize_t (*)(char **, size_t *, FILE *)>("getline");
    return readFails(stream) ? -1 : real(line, size, stream);
}

} // extern "C"
