#pragma once
// How many frames a join may add where it appends one file. A join copies packets and never
// decodes, so where two streams meet the decoder keeps the end of the earlier stream's last block
// (which that stream alone would have trimmed), overlaps it with the first block of the next
// stream, and keeps what the next stream alone would have trimmed at its start (the second piece
// of a cut starts with the packets around the cut). Each of these is at most half a long block.
#include <cstdint>
#include <string>

// One and a half long blocks of the stream in file (from its identification header, the only part
// read); 0 when the file does not start with one. A file that cannot be opened or read gives 0 as
// well, with the file and the system's reason in unread (when given).
int64_t OggJoinSeamLimit(const std::string &file, std::string *unread = nullptr);
