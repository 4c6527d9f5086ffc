#pragma once
// The text of a lecture file on disk as one rich text, for review, printing and the text export:
// a bold header block ("Course: ", "Subject: ", "Lecturer: " and, for a set date, "Date: "), then
// "Digest: " and "Notes: ", each heading in bold followed by its part, in Arial 13. The parts are
// read straight from the file through its trailer and inserted as document fragments, so the
// user's clipboard is never touched.
#include <string>

#include "notes/LectureTrailer.h"

class TLrCustomRichEdit;

// Appends the composed text of the lecture file to target (callers clear it first). A file
// without a trailer adds nothing; a damaged or unreadable one adds nothing and says so in the
// result (TrailerReadMessage gives the user's message).
TTrailerRead ComposeLectureText(const std::string &lectureFile, TLrCustomRichEdit &target);
