#pragma once
// File copying for the document routines: large buffers, progress through a small interface
// (the window that shows it lives above this library), and a seam through which tests make
// writes fail as a full disk does.
#include <cstdint>
#include <functional>
#include <string>

class TStream;

// Progress of one long file operation. Units are bytes unless the operation says otherwise.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Begin(const std::string &caption, int64_t maximum) = 0;
    virtual void Advance(int64_t units) = 0;
    virtual void End() = 0;
};

namespace DocumentIO {

inline constexpr int64_t CopyBufferSize = 4 << 20;

// Called before every write of the document routines with the bytes about to be written;
// returning false makes that write fail (EWriteError). Tests install it; nullptr removes it.
using WriteGate = std::function<bool(int64_t count)>;
WriteGate SetWriteGate(WriteGate gate);

// Raises EWriteError when the write gate refuses a write of count bytes.
void CheckWrite(int64_t count);
// Writes all bytes or raises EWriteError.
void WriteChecked(TStream &target, const void *buffer, int64_t count);
// Copies count bytes from the source's position to the target's position; returns the bytes
// copied, fewer when the source ends early. Write failures raise EWriteError.
int64_t CopyStream(TStream &source, TStream &target, int64_t count, IProgress *progress);

} // namespace DocumentIO
