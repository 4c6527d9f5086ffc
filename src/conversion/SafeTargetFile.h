#pragma once
// A file written beside its target under a unique hidden name, which takes the target's place
// only when it is complete: a failed or cancelled write never empties or cuts a file the user
// already has. The temporary file is removed unless it was committed.
#include <QFile>
#include <string>
#include <sys/types.h>

class TSafeTargetFile {
public:
    explicit TSafeTargetFile(std::string target) : FTarget(std::move(target)) {}
    ~TSafeTargetFile() { Discard(); }
    TSafeTargetFile(const TSafeTargetFile &) = delete;
    TSafeTargetFile &operator=(const TSafeTargetFile &) = delete;

    // Creates the temporary file (read and write) in the target's folder. False when the folder
    // takes no new file, or the target exists and may not be written.
    bool Open();
    QFile &File() { return FFile; }
    const std::string &Target() const { return FTarget; }
    const std::string &TempName() const { return FTempName; }

    // Gives the file its permissions (mode, or else those of the file it replaces, or else the
    // usual ones for a new file), forces it to the disk, and renames it over the target. False
    // with errno holding the reason when a step fails.
    bool Commit(mode_t mode = 0);
    // Closes and removes the temporary file (nothing after a commit).
    void Discard();

private:
    std::string FTarget;
    std::string FTempName;
    QFile FFile;
    bool FCommitted = false;
};

// Makes part, a file written beside target under a name of its own and now closed, take the
// target's place: forced to the disk first, so that a crash leaves the old file or the whole new
// one under that name, never an empty or partial one, then renamed, then the folder forced to
// the disk. False with errno holding the reason when a step fails (part is left to the caller).
bool CommitPartialFile(const std::string &part, const std::string &target);
