#pragma once
// File copying for the document routines: large buffers, progress through the user-interface
// services' progress object, and a seam through which tests make writes fail as a full disk does.
#include "platform/UserInterface.h"

#include <cstdint>
#include <functional>
#include <string>

class TStream;

namespace DocumentIO {

inline constexpr int64_t CopyBufferSize = 4 << 20;

// Called before every write of the document routines with the bytes about to be written;
// returning false makes that write fail (EWriteError, as for a full disk). Tests install it; nullptr removes it.
using WriteGate = std::function<bool(int64_t count)>;
WriteGate SetWriteGate(WriteGate gate);

// Raises EWriteError when the write gate refuses a write of count bytes.
void CheckWrite(int64_t count);
// Writes all bytes or raises EWriteError.
void WriteChecked(TStream &target, const void *buffer, int64_t count);
// Copies count bytes from the source's position to the target's position; returns the bytes
// copied, fewer when the source ends early. Write failures raise EWriteError, read failures
// EReadError, each with the file and the system's reason.
int64_t CopyStream(TStream &source, TStream &target, int64_t count, IProgress *progress);

} // namespace DocumentIO
