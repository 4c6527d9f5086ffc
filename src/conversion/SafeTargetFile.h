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
    // usual ones for a new file), forces it to the disk when it replaces a file, and renames it
    // over the target.
    bool Commit(mode_t mode = 0);
    // Closes and removes the temporary file (nothing after a commit).
    void Discard();

private:
    std::string FTarget;
    std::string FTempName;
    QFile FFile;
    bool FCommitted = false;
};
