// Fuzz entry point of the rearranged save of a compressed document: its footer and section files
// read as the rearrange dialog lists them, the list turned round with its first two lines merged,
// and saved (merged sections joined without encoding again, the files renumbered by renames).
// Built only with -DQUORVEL_FUZZ. The input holds, as parts (tests/FuzzParts.h), the footer and
// section files 1 to 3; an empty part is a file that is not there. Nothing crashes or hangs; a
// save that fails leaves every file of the folder as it was, one that succeeds leaves a footer
// whose entries give the size of each section file, and no parked or joined file stays behind.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "FuzzParts.h"
#include "base/SysUtils.h"
#include "recorder/RearrangeModel.h"
#include "recorder/RearrangeSave.h"
#include "recorder/SectionDirectory.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <iterator>
#include <vector>

namespace {

std::map<QString, QByteArray> Files(const std::string &folder)
{
    std::map<QString, QByteArray> files;
    const QDir dir(QString::fromStdString(folder));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files[name] = f.readAll();
    }
    return files;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string folder = FuzzFolder();
    QDir dir(QString::fromStdString(folder));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        dir.remove(name);
    const std::vector<std::string> parts = FuzzParts(data, size);
    const std::string files[] = {WorkingFiles::Footer(folder), WorkingFiles::SectionFile(folder, 1),
                                 WorkingFiles::SectionFile(folder, 2), WorkingFiles::SectionFile(folder, 3)};
    for (size_t i = 0; i < parts.size() && i < std::size(files); ++i)
        if (!parts[i].empty())
            FuzzWrite(files[i], parts[i]);

    SectionDirectory directory;
    if (!SectionFiles::ReadFooter(files[0], directory))
        return 0;
    RearrangeModel model = RearrangeModel::FromOggList(SectionFiles::SectionList(folder, directory));
    std::reverse(model.Items.begin(), model.Items.end());
    std::vector<bool> selected(model.Items.size());
    if (selected.size() >= 2)
        selected[0] = selected[1] = true;
    (void)model.Merge(selected, "a|b%c\r", "1%", "2%", 46023.5);
    const auto before = Files(folder);
    const RearrangeSave::TOutcome outcome = RearrangeSave::SaveOgg(folder, model.Items, nullptr);
    if (outcome != RearrangeSave::roSaved) {
        if (Files(folder) != before)
            std::abort(); // a save that failed changed the document
        return 0;
    }
    for (const auto &[name, bytes] : Files(folder))
        if (name.endsWith(QLatin1String(".mrg")) || name.startsWith(QLatin1String("~$mvrearr")))
            std::abort(); // a parked or joined file stayed behind
    SectionDirectory saved;
    if (!SectionFiles::ReadFooter(files[0], saved))
        std::abort();
    for (const auto &entry : saved.Entries)
        if (IsLiveSection(entry.Number) &&
            static_cast<int64_t>(entry.End) != std::max<int64_t>(0, FileSizeOf(WorkingFiles::SectionFile(folder, entry.Number))))
            std::abort(); // the footer does not give a section file's size
    return 0;
}
#endif
