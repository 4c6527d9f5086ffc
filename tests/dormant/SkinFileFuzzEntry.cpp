// Fuzz entry point of the binary skin file reader, built by scripts/fuzz.sh (CMake option
// QUORVEL_FUZZ). An input is a whole skin file, read from disk: its tree is read, then every
// window's data blocks into a picture strip and a background layer, and the tree is written back
// out. Nothing may crash, hang, read outside the input or allocate more than the input can describe.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "FuzzFolder.h"
#include "dormant/LeBytes.h"
#include "dormant/MvBackgroundLayer.h"
#include "dormant/MvPicContainer.h"
#include "dormant/MvSkinFile.h"
#include "dormant/MvSkinStruct.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartOffscreenApplication<QGuiApplication>();
    // One tree for the whole run: making its hundred thousand slots per input would be slow.
    static TMvSkinStruct tree;
    static TMvSkinFile file;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const std::string name = FuzzFolder() + "input.skn";
    FuzzWrite(name, bytes.toStdString());
    file.SetFileName(name);
    // A file whose header is not a skin file's is still taken apart, as far as it goes.
    if (!file.LoadSkinStruct(tree))
        TMvSkinFile::ReadStructure(bytes, tree, "");
    TMvPicContainer strip;
    TMvBackgroundLayer layer;
    for (int w = 0; w < tree.WindowCount; ++w) {
        tree.WindowSlot(w).SetPicContainer(&strip);
        tree.WindowSlot(w).Layer = &layer;
    }
    file.LoadSkinAll(tree);
    try {
        file.BuildFile(tree, nullptr, true, bytes);
    } catch (const Exception &) {
    }
    for (int w = 0; w < tree.WindowCount; ++w) {
        tree.WindowSlot(w).SetPicContainer(nullptr);
        tree.WindowSlot(w).Layer = nullptr;
    }
    return 0;
}
#endif
