#pragma once
// The text of a saved lecture file as one rich text: the header fields ("Course: ", "Subject: ",
// "Lecturer: " and, when set, "Date: ") in bold, then "Digest: " and "Notes: " each followed by
// that part, in Arial 13. The text export writes it as an RTF file.
#include <string>

class TLrCustomRichEdit;

namespace ExportLectureText {

// Appends the composed text of the lecture file to edit; nothing when the file has no trailer.
void Compose(const std::string &lectureFile, TLrCustomRichEdit &edit);

// Writes the composed text of the lecture file to target as RTF, beside it first and renamed
// when complete (on the disk before it takes the target's name), so a failure leaves an existing
// target as it was. True when written; a lecture file whose text cannot be read, or a target
// that cannot be written, writes nothing and says why in error.
bool Write(const std::string &lectureFile, const std::string &target, std::string *error = nullptr);

} // namespace ExportLectureText
