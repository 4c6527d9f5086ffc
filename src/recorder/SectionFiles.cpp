#include "recorder/SectionFiles.h"

#include <vector>

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "recorder/DocumentIO.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace SectionFiles {

bool RemoveSectionFile(const std::string &folder, int n, int count)
{
    DeleteFile(WorkingFiles::SectionFile(folder, n));
    for (int i = n; i < count; ++i)
        if (!RenameFile(WorkingFiles::SectionFile(folder, i + 1), WorkingFiles::SectionFile(folder, i)))
            return false;
    return true;
}

bool CompactFooter(const std::string &footer)
{
    const std::string folder = ExtractFilePath(footer);
    const std::string compact = folder + CompactName;
    try {
        std::vector<uint8_t> bytes;
        {
            TFileStream in(footer, fmOpenRead | fmShareDenyNone);
            bytes.resize(static_cast<size_t>(in.GetSize()));
            in.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        }
        auto directory = SectionDirectory::ParseFooter(bytes.data(), bytes.size());
        if (!directory)
            return false;
        std::vector<TSectionEntry> live;
        for (const auto &entry : directory->Entries)
            if (IsLiveSection(entry.Number))
                live.push_back(entry);
        directory->Entries = std::move(live);
        const std::string out = directory->Bytes();
        {
            TFileStream target(compact, fmCreate);
            DocumentIO::WriteChecked(target, out.data(), static_cast<int64_t>(out.size()));
            target.Flush();
        }
        if (!RenameFile(compact, footer)) {
            DeleteFile(compact);
            return false;
        }
        return true;
    } catch (const std::exception &) {
        DeleteFile(compact);
        return false;
    }
}

} // namespace SectionFiles
