#pragma once
// Cutting a range out of the uncompressed working cassette, in place, with one level of undo.
// The cut keeps the removed bytes in "~$mvkiv.unp", moves the audio after the range down over it
// and writes the directory back with every entry after the range shifted by position. Undo
// reserves the room first, moves that audio back up, puts the removed bytes in again and writes
// the directory as it was, so the cassette is restored byte for byte.
//
// Both moves are journalled in "~$mvkiv.cjn" (the target directory and the bytes already moved),
// so a run that ends in the middle is finished at the next start by FinishInterrupted; packing
// the cassette (PackJournalled) moves its sections under the same journal. Nothing
// of the cassette changes before the undo bytes and the journal are safely on disk: a full disk
// at that point leaves the cassette and the previous undo as they were.
#include <cstdint>
#include <string>
#include <vector>

class IProgress;

enum class TEditResult { Done, Nothing, NoRoom, Failed };

class AudioEditPcmCut {
public:
    // folder: the working folder (ends in "/"); cassette: the working cassette in it.
    AudioEditPcmCut(std::string folder, std::string cassette);

    // Removes [start, end) of the cassette (whole frames, within the audio). Nothing when the
    // range is empty or outside the audio.
    TEditResult Cut(int64_t start, int64_t end, IProgress *progress);
    // Puts the last cut back, once. Nothing when there is no cut to undo.
    TEditResult Undo(IProgress *progress);
    bool CanUndo() const { return FUndoLength > 0; }
    // The last cut's range (valid while CanUndo), and the bytes the last Cut or Undo moved the
    // sections after it by.
    int64_t UndoStart() const { return FUndoStart; }
    int64_t UndoLength() const { return FUndoLength; }
    // A text for the user when the result was NoRoom or Failed.
    const std::string &Error() const { return FError; }

    std::string UndoFile() const;
    std::string JournalFile() const;

    // Finishes a cut, an undo or a pack that a run of the program left in the middle (its journal
    // is in folder). True when one was found and finished; the journal and the undo files are
    // removed.
    static bool FinishInterrupted(const std::string &folder, const std::string &cassette);

    // A range of the cassette moved to another place in it.
    struct TMove {
        int64_t From = 0, To = 0, Count = 0;
    };
    // Packs the cassette under the same journal as a cut: makes the moves one after another,
    // each down and after the one before (To <= From, To >= the previous To + Count), then writes
    // directory at directoryOffset and ends the file after it. A run that ends at any moment is
    // finished by FinishInterrupted, so the cassette is either as it was or packed, byte for byte.
    // Progress advances by the bytes moved. Raises EWriteError when the journal cannot be written
    // (nothing changed then) or when the cassette cannot be written part way (the journal stays
    // for the next start).
    static void PackJournalled(const std::string &folder, const std::string &cassette, const std::vector<TMove> &moves,
                               const std::string &directory, int64_t directoryOffset, IProgress *progress);

    // Appends the bytes of audio (a file in folder holding exactly them, already on the disk) to
    // the cassette at audioEnd, where its directory begins, and writes directory after them,
    // under the same journal: audio becomes the undo file, so a run that ends at any moment
    // leaves the cassette as it was, or with the audio and the new directory whole once the
    // next start has finished it (FinishInterrupted). Raises EWriteError with the file and the
    // reason; journalled then tells whether the journal had reached the disk (the cassette is
    // finished from it at the next start), else nothing changed and audio is removed.
    static void AppendJournalled(const std::string &folder, const std::string &cassette, const std::string &audio,
                                 int64_t audioEnd, const std::string &directory, IProgress *progress, bool &journalled);

    // Chunk size of the moves; tests make it small.
    static int64_t Chunk;

private:
    std::string FFolder, FCassette, FError;
    int64_t FUndoStart = 0, FUndoLength = 0;
    std::vector<uint8_t> FUndoDirectory; // the directory before the last cut
};
