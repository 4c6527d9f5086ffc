#include "recorder/SectionExport.h"

#include <algorithm>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "recorder/ByteOrder.h"
#include "platform/Files.h"
#include "platform/OwnFiles.h"
#include "platform/PartialFiles.h"
#include "recorder/DocumentIO.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFileMoves.h"
#include "recorder/WorkingFiles.h"

namespace {

// The 44-byte header of a PCM WAV file holding dataSize bytes.
std::string wavHeader(const TFormatInfo &format, uint32_t dataSize)
{
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    const uint32_t blockAlign = static_cast<uint32_t>(format.Channels * format.Bits / 8);
    PutLE32(h + 4, 36 + dataSize);
    PutLE32(h + 16, 16);
    PutLE32(h + 20, 1u | static_cast<uint32_t>(format.Channels) << 16); // PCM, channels
    PutLE32(h + 24, format.SampleRate);
    PutLE32(h + 28, format.SampleRate * blockAlign);
    PutLE32(h + 32, blockAlign | static_cast<uint32_t>(format.Bits) << 16);
    h[36] = 'd', h[37] = 'a', h[38] = 't', h[39] = 'a';
    PutLE32(h + 40, dataSize);
    return std::string(reinterpret_cast<const char *>(h), sizeof h);
}

} // namespace

std::string ExportedSectionFile(const std::string &folder, int number, int count, const std::string &extension)
{
    const size_t digits = std::to_string(std::max(count, 1)).size();
    std::string text = std::to_string(number);
    text.insert(0, digits > text.size() ? digits - text.size() : 0, '0');
    return folder + "Section_" + text + extension;
}

std::vector<std::string> ExportPcmSectionsAsWav(const std::string &cassette, const std::string &folder, bool &complete)
{
    std::vector<std::string> written;
    complete = false;
    try {
        TFileStream source(cassette, fmOpenRead | fmShareDenyWrite);
        int64_t directoryPos = 0;
        const auto directory = SectionDirectory::ReadFrom(source, source.GetSize(), DIRECTORY_SCAN_LIMIT, &directoryPos);
        if (!directory)
            return written;
        const TFormatInfo format = DecodeFormatWord(directory->FormatWord, 0);
        const int count = directory->SectionCount();
        complete = true;
        for (const auto &entry : directory->Entries) {
            if (!IsLiveSection(entry.Number))
                continue;
            const std::string file = ExportedSectionFile(folder, entry.Number, count, ".wav");
            const int64_t end = std::min<int64_t>(entry.End, directoryPos);
            const int64_t start = std::min<int64_t>(entry.Start, end);
            // Written as a partial file of a free name, which then takes the file's name as an
            // export's does: whatever lay under that name (a link too) is replaced, never written
            // through.
            const std::string part = OwnFiles::FreeName(folder + ".~" + ExtractFileName(file) + ".part");
            try {
                const PartialFiles::Lock writing(part);
                {
                    TFileStream out(part, fmCreate);
                    const std::string header = wavHeader(format, static_cast<uint32_t>(end - start));
                    DocumentIO::WriteChecked(out, header.data(), static_cast<int64_t>(header.size()));
                    source.Seek(start, soBeginning);
                    if (DocumentIO::CopyStream(source, out, end - start, nullptr) != end - start)
                        throw EReadError(SReadError);
                    out.Flush();
                }
                if (!RenameFile(part, file))
                    throw EWriteError(SWriteError);
                written.push_back(file);
            } catch (const std::exception &) {
                DeleteFile(part);
                complete = false;
            }
        }
    } catch (const std::exception &) {
        complete = false;
    }
    return written;
}

namespace {
const char *const NotePartNames[3] = {"Strings.rtf", "Digest.rtf", "Notes.rtf"};
} // namespace

std::vector<std::string> WorkingFilesExportTargets(LectureDocument &document,
                                                   const std::array<std::string, 3> &noteParts)
{
    std::vector<std::string> targets;
    const std::string &folder = document.FTempFolder;
    if (document.CassTypeIsVorbis()) {
        for (int n = 1; n <= document.FSectionCount; ++n)
            if (FileExists(document.SectionTempFileName(n)))
                targets.push_back(ExportedSectionFile(folder, n, document.FSectionCount, ".ogg"));
    } else {
        try {
            TFileStream source(WorkingFiles::Cassette(folder), fmOpenRead | fmShareDenyWrite);
            if (const auto directory = SectionDirectory::ReadFrom(source, source.GetSize(), DIRECTORY_SCAN_LIMIT))
                for (const auto &entry : directory->Entries)
                    if (IsLiveSection(entry.Number))
                        targets.push_back(ExportedSectionFile(folder, entry.Number, directory->SectionCount(), ".wav"));
        } catch (const std::exception &) {
            // No sections to write: the export finds the same.
        }
    }
    for (size_t i = 0; i < noteParts.size(); ++i)
        if (FileExists(noteParts[i]))
            targets.push_back(folder + NotePartNames[i]);
    return targets;
}

TWorkingFilesExport ExportWorkingFiles(LectureDocument &document, const std::array<std::string, 3> &noteParts)
{
    TWorkingFilesExport result;
    const std::string &folder = document.FTempFolder;
    document.CloseCassetteStream();
    if (document.CassTypeIsVorbis()) {
        // The section files and the notes parts leave under their exported names, and the footer
        // goes with them, in one step (WorkingFileMoves): a failure puts every file back and the
        // document stays whole; a kill or a power cut part-way is finished by the next start,
        // which names the exported files. The journal stays until the caller has said where they
        // are (ForgetExport).
        WorkingFileMoves::TPlan plan;
        plan.FooterGoes = true;
        std::string why;
        std::string footer;
        if (FileExists(WorkingFiles::Footer(folder))) {
            try {
                TFileStream in(WorkingFiles::Footer(folder), fmOpenRead | fmShareDenyNone);
                footer.resize(static_cast<size_t>(in.GetSize()));
                in.ReadBuffer(footer.data(), static_cast<int64_t>(footer.size()));
            } catch (const std::exception &e) {
                why = WorkingFiles::ReadFailureText(WorkingFiles::Footer(folder), e);
            }
        }
        plan.OldFooter = footer;
        std::vector<std::string> files;
        for (int n = 1; n <= document.FSectionCount; ++n) {
            const std::string from = document.SectionTempFileName(n);
            if (!FileExists(from))
                continue;
            const std::string to = ExportedSectionFile(folder, n, document.FSectionCount, ".ogg");
            plan.Before.emplace_back(ExtractFileName(from), ExtractFileName(to));
            files.push_back(to);
        }
        for (size_t i = 0; i < noteParts.size(); ++i) {
            if (!FileExists(noteParts[i]) || ExtractFilePath(noteParts[i]) != folder)
                continue;
            plan.Before.emplace_back(ExtractFileName(noteParts[i]), NotePartNames[i]);
            files.push_back(folder + NotePartNames[i]);
        }
        if (why.empty() && WorkingFileMoves::Run(folder, plan, &why, true)) {
            result.AudioMoved = true;
            result.Files = files;
        } else {
            result.Incomplete = true;
            result.Error = why;
        }
        return result;
    } else {
        // The sections are copied out as WAV files; the cassette stays in place and the document
        // stays open, so nothing of it is lost even when the copies do not all fit.
        bool complete = false;
        for (const auto &file : ExportPcmSectionsAsWav(WorkingFiles::Cassette(folder), folder, complete))
            result.Files.push_back(file);
        result.Incomplete = !complete;
    }
    // The notes parts are copied: the document stays open.
    for (size_t i = 0; i < noteParts.size(); ++i) {
        if (!FileExists(noteParts[i]))
            continue;
        const std::string to = folder + NotePartNames[i];
        DeleteFile(to);
        if (Files::WriteFileAtomically(to, [&] {
                TMemoryStream m;
                m.LoadFromFile(noteParts[i]);
                return std::string(m.Data().begin(), m.Data().end());
            }()))
            result.Files.push_back(to);
    }
    return result;
}

void ForgetExport(LectureDocument &document) { WorkingFileMoves::Forget(document.FTempFolder); }
