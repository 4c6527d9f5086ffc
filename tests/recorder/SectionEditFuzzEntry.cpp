// Fuzz entry point of the section editing of a PCM working cassette, built by scripts/fuzz.sh
// (CMake option QUORVEL_FUZZ). Each input is a working cassette as an opened lecture file leaves
// it. It goes through what the section commands do: the list lines, a rename, a delete, a pack,
// and a rearranged save of the sections in reverse order with the first two merged. Nothing may
// crash or hang, and pack may never make the cassette larger.
#ifdef QUORVEL_FUZZ
#include "FuzzFolder.h"
#include "FuzzApplication.h"
#include "base/SysUtils.h"
#include "recorder/PcmCassette.h"
#include "recorder/RearrangeModel.h"
#include "recorder/RearrangeSave.h"
#include "recorder/SectionEditing.h"
#include "recorder/WorkingFiles.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QCoreApplication>();
    const std::string folder = FuzzFolder();
    const std::string cassette = WorkingFiles::Cassette(folder);
    std::ofstream(cassette, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    try {
        auto found = PcmCassette::ReadDirectory(cassette);
        if (!found)
            return 0;
        SectionEditing::PcmSectionList(found->Directory, 176400, found->Offset);

        auto model = RearrangeModel::FromPcmDirectory(found->Directory, 176400, found->Offset);
        std::reverse(model.Items.begin(), model.Items.end());
        std::vector<bool> selected(model.Items.size());
        if (selected.size() >= 2)
            selected[0] = selected[1] = true;
        model.Merge(selected, "a|b%c\r", "1%", "2%", 46023.5);
        RearrangeSave::SavePcm(folder, model.Items, nullptr);

        found = PcmCassette::ReadDirectory(cassette);
        if (!found)
            return 0;
        const int count = found->Directory.SectionCount();
        SectionEditing::SetSectionName(found->Directory, 1, "1%", std::string(200, 'n'), nullptr);
        SectionEditing::DeleteSection(found->Directory, 1, count);
        PcmCassette::WriteDirectory(cassette, *found);
        const int64_t before = FileSizeOf(cassette);
        PcmCassette::Pack(cassette, 1, nullptr);
        if (FileSizeOf(cassette) > before)
            std::abort();
    } catch (const std::exception &) {
    }
    return 0;
}
#endif
