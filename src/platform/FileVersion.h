#pragma once
// One version of a file as this session read or wrote it: its stamp and a checksum of its bytes.
// A save asks before replacing a lecture file that is no longer the version it knew; a change of
// the file's status alone (a chmod, a new hard link, an extended attribute written by a backup
// tool or an indexer) moves only the status change time, and then the bytes decide.
//
// The checksum reads the whole file, which for an hour of audio costs about a second: beyond a
// few megabytes it is taken on a thread of its own, so that an open or a save never waits for
// it, and it is waited for only in the rare case that needs it (the status alone moved).
#include "platform/Files.h"

#include <memory>
#include <optional>
#include <string>

struct FileVersion {
    Files::Stamp Stamp;

    // The version at path now (links followed); none when there is no such file.
    static std::optional<FileVersion> Of(const std::string &path);
    // True when the file at path is still this version: the same stamp, or one that differs
    // only in the status change time over the same bytes.
    bool StillAt(const std::string &path) const;
    // MD5 of the bytes, waited for; empty when they could not be read, or when the file changed
    // (status included) before or while they were read.
    std::string Checksum() const;

    struct PendingChecksum;

private:
    std::shared_ptr<PendingChecksum> FChecksum;
};
