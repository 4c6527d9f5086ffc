#pragma once
// The last-resort export of a PCM document whose save failed: each live section of the working
// cassette becomes a WAV file of its own, so that the audio can be kept without a lecture file.
#include <array>
#include <string>
#include <vector>

class LectureDocument;

// The name of an exported section: folder + "Section_" + number + extension, the number padded
// with "0" to the digits of the section count.
std::string ExportedSectionFile(const std::string &folder, int number, int count, const std::string &extension);

// Writes section n of the cassette as ExportedSectionFile(folder, n, section count, ".wav"), in the format of the cassette's directory. Returns the files
// written; complete is false when the directory cannot be read or any file fails (a file that
// failed is removed, the cassette is never changed).
std::vector<std::string> ExportPcmSectionsAsWav(const std::string &cassette, const std::string &folder, bool &complete);

// What an export of the working files did.
struct TWorkingFilesExport {
    std::vector<std::string> Files; // the files written, in order
    bool AudioMoved = false;        // the (Ogg) sections left the document: it must close
    bool Incomplete = false;        // some sections could not be exported; the document stays open
    std::string Error;              // then, when a file failed: which, and the system's reason
};

// Exports the open document's working files into its working folder: the sections of a
// compressed document are moved out with its notes parts, all of them or none, in one step
// across a kill and a power cut (the next start finishes one cut off, and names the files);
// those of a PCM document are copied as WAV files. The three notes part files become Strings.rtf,
// Digest.rtf and Notes.rtf, copied while the document stays open and moved when its audio left.
TWorkingFilesExport ExportWorkingFiles(LectureDocument &document, const std::array<std::string, 3> &noteParts);
// Ends a compressed export once the person has been told where its files are: until then, a
// start after a crash tells it again.
void ForgetExport(LectureDocument &document);
// The files ExportWorkingFiles would write, in its order: the one folder may be the person's own,
// so what already lies under these names is asked about first.
std::vector<std::string> WorkingFilesExportTargets(LectureDocument &document,
                                                   const std::array<std::string, 3> &noteParts);
