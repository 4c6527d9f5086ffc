#pragma once
// Cutting a range out of a compressed section's own Ogg Vorbis file without re-encoding, with one
// level of undo. The file is split with the Ogg component at the samples of the marker times
// (time x the stream's rate) and the kept head and tail are joined again ("~$mvkiv.ct0" ..
// "~$mvkiv.ct4"); the file as it was, kept as "~$mvkiv.uno", is the undo. The section file and
// the previous undo are replaced only once the new file has been checked to hold the head's and
// the tail's audio, so a failed split or join, or a full disk, leaves the section and the undo as
// they were. The new file takes the section's name in one rename, so a program that ends at any
// moment leaves the section whole, as it was or as the cut made it.
#include <cstdint>
#include <functional>
#include <string>

#include "recorder/AudioEditPcmCut.h"

class TMvOggVorbis;

class AudioEditOggCut {
public:
    // folder: the working folder (ends in "/"); number: the section; footer: the footer file.
    AudioEditOggCut(std::string folder, std::string footer, int32_t number, uint32_t formatWord);

    // Removes the audio from beginTime to endTime (seconds) of the section file; a range over the
    // whole section leaves it empty. cutter is the component that splits and joins (its events
    // show the progress).
    TEditResult Cut(double beginTime, double endTime, TMvOggVorbis &cutter);
    TEditResult Undo();
    bool CanUndo() const { return FCanUndo; }
    const std::string &Error() const { return FError; }
    // The section file's size after the last Cut or Undo.
    int64_t NewSize() const { return FNewSize; }

    std::string SectionFile() const;
    std::string UndoFile() const;

    // Called before each step that puts a cut's result in place ("footer", "undo", "replace",
    // "keep undo") and once it is in place ("done"); tests stop a process there.
    static std::function<void(const char *step)> BeforeStep;

private:
    // Puts result in the section file's place; keepAsUndo: the file it replaces becomes the undo.
    bool Replace(const std::string &result, bool keepAsUndo);

    std::string FFolder, FFooter, FError;
    std::string FFailure; // why the last Replace failed: the file and the system's reason
    int32_t FNumber;
    uint32_t FFormatWord;
    bool FCanUndo = false;
    int64_t FNewSize = 0;
};
