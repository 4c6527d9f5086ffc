#include "recorder/DocumentIO.h"

#include <algorithm>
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

void WriteChecked(TStream &target, const void *buffer, int64_t count)
{
    if (count <= 0)
        return;
    if (gate() && !gate()(count))
        throw EWriteError(SWriteError);
    target.WriteBuffer(buffer, count);
}

int64_t CopyStream(TStream &source, TStream &target, int64_t count, IProgress *progress)
{
    if (count <= 0)
        return 0;
    const int64_t bufferSize = std::min(CopyBufferSize, count);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(bufferSize)]);
    int64_t copied = 0;
    while (copied < count) {
        const int64_t want = std::min(bufferSize, count - copied);
        const int64_t got = source.Read(buffer.get(), want);
        if (got <= 0)
            break;
        WriteChecked(target, buffer.get(), got);
        copied += got;
        if (progress)
            progress->Advance(got);
    }
    return copied;
}

} // namespace DocumentIO
