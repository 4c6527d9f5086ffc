#include "recorder/DocumentIO.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>
#include <memory>
#include <utility>

#include "base/Classes.h"
#include "base/Exceptions.h"

namespace DocumentIO {

namespace {
WriteGate &gate()
{
    static WriteGate g;
    return g;
}
} // namespace

WriteGate SetWriteGate(WriteGate newGate)
{
    return std::exchange(gate(), std::move(newGate));
}

void CheckWrite(int64_t count)
{
    if (gate() && !gate()(count)) // as a full disk refuses
        throw EWriteError(SWriteError, ENOSPC);
}

void WriteChecked(TStream &target, const void *buffer, int64_t count)
{
    if (count <= 0)
        return;
    if (gate() && !gate()(count))
        throw EWriteError(SWriteError, ENOSPC, target.FileNameForErrors());
    target.WriteBuffer(buffer, count);
}

namespace {
// File to file: let the kernel copy (or share) the blocks, as cp does. Returns the bytes copied;
// stops early without an error when the kernel cannot copy between these two files, so that
// the caller goes on with plain reads and writes.
int64_t copyBetweenFiles(THandleStream &source, THandleStream &target, int64_t count, IProgress *progress)
{
    constexpr int64_t chunk = CopyBufferSize * 8;
    int64_t copied = 0;
    while (copied < count) {
        const int64_t want = std::min(chunk, count - copied);
        if (gate() && !gate()(want))
            throw EWriteError(SWriteError, ENOSPC, target.FileNameForErrors());
        const ssize_t n = ::copy_file_range(source.Handle(), nullptr, target.Handle(), nullptr,
                                            static_cast<size_t>(want), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF)
                return copied;
            // The kernel does not say which of the two files failed: both are named.
            const int error = errno;
            const std::string from = source.FileNameForErrors(), to = target.FileNameForErrors();
            if (from.empty() || to.empty())
                throw EWriteError(SWriteError, error, from.empty() ? to : from);
            throw EWriteError("Copying " + from + " to " + to + " failed", error);
        }
        if (n == 0)
            break;
        copied += n;
        if (progress)
            progress->Advance(n);
    }
    return copied;
}
} // namespace

int64_t CopyStream(TStream &source, TStream &target, int64_t count, IProgress *progress)
{
    if (count <= 0)
        return 0;
    int64_t copied = 0;
    auto *in = dynamic_cast<THandleStream *>(&source);
    auto *out = dynamic_cast<THandleStream *>(&target);
    if (in && out) {
        copied = copyBetweenFiles(*in, *out, count, progress);
        if (copied == count)
            return copied;
        // The source ended, or the kernel declined: plain copying takes over (it also tells
        // a real end of the source from a refusal).
    }
    const int64_t bufferSize = std::min(CopyBufferSize, count - copied);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(bufferSize)]);
    while (copied < count) {
        const int64_t want = std::min(bufferSize, count - copied);
        const int64_t got = source.Read(buffer.get(), want);
        if (got < 0) // a failed read is no end of the source
            throw EReadError(SReadError, errno, source.FileNameForErrors());
        if (got == 0)
            break;
        WriteChecked(target, buffer.get(), got);
        copied += got;
        if (progress)
            progress->Advance(got);
    }
    return copied;
}

} // namespace DocumentIO
