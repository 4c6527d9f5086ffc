#pragma once
// The last-resort export of a PCM document whose save failed: each live section of the working
// cassette becomes a WAV file of its own, so that the audio can be kept without a lecture file.
#include <string>
#include <vector>

// The name of an exported section: folder + "Section_" + number + extension, the number padded
// with "0" to the digits of the section count.
std::string ExportedSectionFile(const std::string &folder, int number, int count, const std::string &extension);

// Writes section n of the cassette as ExportedSectionFile(folder, n, section count, ".wav"), in the format of the cassette's directory. Returns the files
// written; complete is false when the directory cannot be read or any file fails (a file that
// failed is removed, the cassette is never changed).
std::vector<std::string> ExportPcmSectionsAsWav(const std::string &cassette, const std::string &folder, bool &complete);
