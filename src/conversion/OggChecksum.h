#pragma once
// The Ogg page checksum (polynomial 0x04C11DB7, most significant bit first, no initial or final
// value), worked out fast enough that checking every page of a file costs little beside reading
// it: 64 bytes at a time by carry-less multiplication where the processor has it (PCLMULQDQ),
// otherwise a byte at a time from a table. The value is the one libogg puts on a page.
#include <cstddef>
#include <cstdint>

#include <ogg/ogg.h>

// The checksum of count more bytes, going on from the checksum crc of those before them.
uint32_t OggChecksumUpdate(uint32_t crc, const unsigned char *bytes, size_t count);

// Whether a page's stored checksum is the one its bytes give; the page is not changed.
bool OggPageChecksumRight(const ogg_page &page);
