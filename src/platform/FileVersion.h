#pragma once
// One version of a file as this session read or wrote it: its stamp and a checksum of its bytes.
// A save asks before replacing a lecture file that is no longer the version it knew; a change of
// the file's status alone (a chmod, a new hard link, an extended attribute written by a backup
// tool or an indexer) moves only the status change time, and then the bytes decide.
#include "platform/Files.h"

#include <optional>
#include <string>

struct FileVersion {
    Files::Stamp Stamp;
    // MD5 of the bytes; empty when they could not be read, or changed while they were read.
    std::string Checksum;

    // The version at path now (links followed); none when there is no such file.
    static std::optional<FileVersion> Of(const std::string &path);
    // True when the file at path is still this version: the same stamp, or one that differs
    // only in the status change time over the same bytes.
    bool StillAt(const std::string &path) const;
};
