// Fuzz entry point of the lecture file's writing: the working files of a document, whatever a
// damaged open or a dead session left in them, joined into a lecture file in each save mode, and
// the file read back. Built only with -DQUORVEL_FUZZ. The input's first byte picks the document's
// kind (bit 0: compressed) and the save mode; the rest holds, as parts (tests/FuzzParts.h), the
// cassette or the footer, section files 1 and 2 and the Strings, Digest and Notes parts; an empty
// part is a file that is not there. Nothing crashes or hangs; a write that fails leaves the file
// it would replace as it was and says why (a save reads back what it wrote, so working files that
// would give a file the open refuses end here), and a file written opens again with the notes
// parts it was given.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "FuzzParts.h"
#include "base/SysUtils.h"
#include "recorder/LectureContainer.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string root = FuzzFolder();
    const std::string folder = root + "work/", back = root + "back/", docs = root + "docs/";
    for (const std::string &path : {folder, back, docs}) {
        QDir(QString::fromStdString(path)).removeRecursively();
        QDir().mkpath(QString::fromStdString(path));
    }
    const bool ogg = data[0] & 1;
    const auto mode = static_cast<TSaveMode>((data[0] >> 1) % 3);
    const std::vector<std::string> parts = FuzzParts(data + 1, size - 1);
    const auto notes = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    const std::string files[] = {ogg ? WorkingFiles::Footer(folder) : WorkingFiles::Cassette(folder),
                                 WorkingFiles::SectionFile(folder, 1), WorkingFiles::SectionFile(folder, 2),
                                 notes[0], notes[1], notes[2]};
    for (size_t i = 0; i < parts.size() && i < std::size(files); ++i)
        if (!parts[i].empty() && (ogg || i == 0 || i > 2))
            FuzzWrite(files[i], parts[i]);

    TContainerSource source;
    source.Ogg = ogg;
    if (ogg) {
        source.Footer = files[0];
        for (int n : WorkingFiles::SectionFileNumbers(folder))
            source.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
        source.FormatWord = MakeOggFormatWord(3, 22050);
    } else {
        source.Cassette = files[0];
        source.FormatWord = MakePcmFormatWord(1, 16, 22050);
    }
    source.NewEntryTitle = "1%05.03.2007|2%09:04:02";
    source.TextParts = notes;

    // A lecture file is there already: a failed save must leave it whole.
    const std::string target = docs + "Physics.kiv";
    const std::string previous = "the previous lecture file";
    FuzzWrite(target, previous);
    std::string why;
    const int written = LectureContainer::Write(source, target, mode, nullptr, &why);
    if (written != wrCopied && written != wrMoved) {
        if (FuzzRead(target) != previous)
            std::abort(); // a save that failed touched the file it would replace
        if (why.empty())
            std::abort(); // a save that failed does not say why
        return 0;
    }
    // The file opens again, with the notes it was given.
    const auto readNotes = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(back));
    LectureContainer::TReadInfo info;
    if (LectureContainer::Read(target, back, readNotes, nullptr, &info) != rrDone)
        std::abort();
    if (mode != smAudioOnly)
        for (size_t i = 0; i < 3; ++i)
            if (FuzzRead(readNotes[i]) != FuzzRead(notes[i]))
                std::abort();
    return 0;
}
#endif
