// Fuzz entry point of review and printing reading a lecture file, built by scripts/fuzz.sh (CMake
// option QUORVEL_FUZZ). Each input is a file chosen for review: its trailer, the section name
// before it, every part it names and the composed rich text. Nothing may crash, hang or allocate
// more than a notes part may hold.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "base/StringList.h"
#include "controls/LrRichEdit.h"
#include "notes/LectureReview.h"
#include "notes/LectureTrailer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QApplication>();
    static QTemporaryDir documents;
    const std::string file = documents.path().toStdString() + "/input.kiv";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));

    TStringList names, offsets;
    if (ReadLectureTrailer(file, names, offsets) != TTrailerRead::trFound)
        return 0; // the composition reads the same trailer and would leave the field untouched
    for (int i = 0; i + 1 < offsets.Count(); ++i)
        ExtractLecturePart(file, offsets[i], offsets[i + 1]);
    // The field, a widget that costs more to make than most inputs cost to read, only for a
    // file that has a trailer.
    TLrRichEdit edit;
    ComposeLectureText(file, edit);
    return 0;
}
#endif
