// Fuzz entry point of opening a lecture file, built by scripts/fuzz.sh (CMake option QUORVEL_FUZZ).
// Each input is a lecture file. It goes the way an open goes, without the window: the checks,
// the split into working files, the section directory of the working audio with its format word
// and titles, the Strings part, and the Digest and Notes parts read as rich text. Nothing may
// crash, hang, run out of memory or write outside the working folder.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "base/Classes.h"
#include "controls/rtf/RtfCodePage.h"
#include "controls/rtf/RtfReader.h"
#include "notes/AnsiText.h"
#include "notes/NoteParts.h"
#include "recorder/LectureContainer.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace {

// What the window does with the working directory once the file is split.
void readWorkingDirectory(const std::string &folder, bool ogg)
{
    std::optional<SectionDirectory> directory;
    int64_t directoryPos = 0;
    try {
        if (ogg) {
            const auto bytes = ReadPartFile(WorkingFiles::Footer(folder));
            if (bytes)
                directory = SectionDirectory::ParseFooter(reinterpret_cast<const uint8_t *>(bytes->data()), bytes->size());
        } else {
            TFileStream stream(WorkingFiles::Cassette(folder), fmOpenRead | fmShareDenyNone);
            directory = SectionDirectory::ReadFrom(stream, stream.GetSize(), DIRECTORY_SCAN_LIMIT, &directoryPos);
        }
    } catch (const std::exception &) {
        return;
    }
    if (!directory)
        return;
    DecodeFormatWord(directory->FormatWord, 3);
    directory->HasIrregularEntry();
    directory->RangesWithin(directoryPos);
    directory->SectionCount();
    directory->FirstLiveIndex();
    for (const auto &entry : directory->Entries) {
        const std::string title = TitleText(entry.Title);
        SectionTickerText("doc|", "1%", entry.Number, title);
        QStringFromAnsi(SectionNameOf(title));
    }
}

// The notes fields: the header fields from the Strings part, the rich text of the other two.
void loadNotes(const std::array<std::string, 3> &parts)
{
    if (const auto bytes = ReadPartFile(parts[0])) {
        if (const auto strings = ParseStringsPart(*bytes)) {
            QStringFromAnsi(strings->Course);
            QStringFromAnsi(strings->Subject);
            QStringFromAnsi(strings->Lecturer);
        }
    }
    for (size_t i = 1; i < 3; ++i) {
        const auto bytes = ReadPartFile(parts[i]);
        if (!bytes)
            continue;
        const QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
        QTextDocument doc;
        QTextCursor cursor(&doc);
        // Text that is not rich text is shown as plain ANSI text.
        if (!rtf::ReadRtf(data, cursor))
            cursor.insertText(rtf::DecodeCodePage(data, 1252));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QGuiApplication>();
    static QTemporaryDir documents, working;
    const std::string file = documents.path().toStdString() + "/input.kiv";
    const std::string folder = working.path().toStdString() + "/";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));

    const std::array<std::string, 3> parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    LectureContainer::TReadInfo info;
    if (LectureContainer::Validate(file, &info) &&
        LectureContainer::Read(file, folder, parts, nullptr, &info) == rrDone) {
        readWorkingDirectory(folder, info.Ogg);
        loadNotes(parts);
    }
    WorkingFiles::DeleteAll(folder);
    for (const auto &part : parts)
        std::remove(part.c_str());
    return 0;
}
#endif
