// Fuzz entry point of the audio editor's cut of a compressed section: its Ogg Vorbis file is cut
// without encoding again (a stretch out of the middle in one pass, or split and joined, or a
// head or a tail dropped), and the cut is undone. Built only with -DQUORVEL_FUZZ. The input's
// first two bytes give the ends of the range as fractions of the section's length (from its
// pages); the rest is the section file. Nothing crashes or hangs; a cut that does not go through
// leaves the section file and the footer as they were, one that does notes the new size in the
// footer, and its undo gives back the section file byte for byte.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggLength.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// The size the footer notes for section 1; -1 when it has none.
int64_t NotedSize(const std::string &footer)
{
    SectionDirectory directory;
    if (!SectionFiles::ReadFooter(footer, directory))
        return -1;
    for (const auto &entry : directory.Entries)
        if (entry.Number == 1)
            return static_cast<int64_t>(entry.End) - entry.Start;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const std::string folder = FuzzFolder();
    WorkingFiles::DeleteAll(folder);
    const std::string section = WorkingFiles::SectionFile(folder, 1), footer = WorkingFiles::Footer(folder);
    const std::string original(reinterpret_cast<const char *>(data + 2), size - 2);
    FuzzWrite(section, original);
    int32_t rate = 0;
    const int64_t samples = OggLengthFromPages(section, &rate);
    const uint32_t word = MakeOggFormatWord(3, rate > 0 ? static_cast<uint32_t>(rate) : 22050);
    SectionDirectory directory;
    directory.FormatWord = word;
    TSectionEntry entry;
    entry.Number = 1;
    entry.End = static_cast<uint32_t>(original.size());
    const std::string title = MakeSectionTitle("1%05.03.2007|2%09:04:02|3%Intro");
    std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
    directory.Entries.push_back(entry);
    const std::string footerBytes = directory.Bytes();
    FuzzWrite(footer, footerBytes);

    // The ends of the range, 0 to a little past the length; the second may lie before the first.
    const double seconds = rate > 0 && samples > 0 ? static_cast<double>(samples) / rate : 1.0;
    const double begin = seconds * data[0] / 240.0, end = seconds * data[1] / 240.0;
    AudioEditOggCut cut(folder, footer, 1, word);
    TMvOggVorbis cutter;
    const TEditResult result = cut.Cut(begin, end, cutter);
    if (result != TEditResult::Done) {
        if (FuzzRead(section) != original || FuzzRead(footer) != footerBytes || cut.CanUndo())
            std::abort(); // a cut that did not go through changed the section
    } else {
        if (NotedSize(footer) != FileSizeOf(section) || cut.NewSize() != FileSizeOf(section))
            std::abort(); // the footer does not know the section's new size
        if (cut.Undo() != TEditResult::Done || FuzzRead(section) != original ||
            NotedSize(footer) != static_cast<int64_t>(original.size()))
            std::abort(); // the undo did not give the section back as it was
    }
    WorkingFiles::DeleteAll(folder);
    DeleteFile(cut.UndoFile());
    return 0;
}
#endif
