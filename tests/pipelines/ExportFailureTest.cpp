// Audio exports into a folder that takes no file: every kind of export names the real reason (a
// read-only disk, no permission, a full disk) and the folder, whatever the document's kind.
#include "conversion/pipelines/ExportController.h"

#include "base/SysUtils.h"
#include "conversion/MVAConv.h"
#include "fakes/ScriptedFormatChooser.h"
#include "fakes/SmallDisk.h"
#include "pipelines/ExportFixture.h"

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Takes from this thread the superuser's right to write where the file modes forbid it (the
// right stays permitted and comes back at the end), so that a folder of mode 0555 refuses it.
class NoModeOverride {
public:
    NoModeOverride()
    {
        FHeader.version = _LINUX_CAPABILITY_VERSION_3;
        FHeader.pid = 0;
        FOk = ::syscall(SYS_capget, &FHeader, FSaved) == 0;
        __user_cap_data_struct lowered[2] = {FSaved[0], FSaved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        FOk = FOk && ::syscall(SYS_capset, &FHeader, lowered) == 0;
    }
    ~NoModeOverride()
    {
        if (FOk)
            ::syscall(SYS_capset, &FHeader, FSaved);
    }
    NoModeOverride(const NoModeOverride &) = delete;
    NoModeOverride &operator=(const NoModeOverride &) = delete;
    bool Ok() const { return FOk; }

private:
    __user_cap_header_struct FHeader {};
    __user_cap_data_struct FSaved[2] {};
    bool FOk = false;
};

// Fills the disk that holds file to its last byte.
void FillDisk(const std::string &file)
{
    TFileStream f(file, fmCreate);
    std::vector<uint8_t> chunk(4096, 0x5A);
    while (f.Write(chunk.data(), static_cast<int64_t>(chunk.size())) > 0) {
    }
}

struct ExportFailure : ExportFixture {
    void SetUp() override
    {
        OpenPhysicsDocument();
        QDir().mkpath(QString::fromStdString(dir.file("work")));
        // A compressed document of two sections in a working folder of its own.
        QDir().mkpath(QString::fromStdString(oggFolder));
        oggDoc.FTempFolder = oggFolder;
        oggDoc.NameWorkingFiles();
        oggDoc.FCassetteIn = true;
        oggDoc.FCassType = ctOgg;
        oggDoc.FSampleRate = oggDoc.FPlayRate = 44100;
        oggDoc.CassChannels = 2;
        oggDoc.CassBits = 16;
        oggDoc.FSectionCount = 2;
        oggDoc.FMessageNumber = 1;
        oggDoc.CurrentKIVFile = "/lectures/Optics.kiv";
        for (int n = 1; n <= 2; ++n)
            EncodeFile(oggDoc.SectionTempFileName(n), Generate(Signal::Sine, Stereo44, 0.5), Stereo44);
    }

    std::string oggFolder = dir.path() + "/ogg/";
    LectureDocument oggDoc;
    TMVAConv conv {dir.file("work")};
    ScopedFormatChooser chooser;
};

TEST_F(ExportFailure, EveryExportNamesWhyTheFolderTakesNoFile)
{
    enum class Why { ReadOnlyDisk, NoPermission, FullDisk };
    const struct {
        bool compressed;
        TExportType type;
        const char *file;
    } exports[] = {
        {false, TExportType::OGG, "talk.ogg"}, {false, TExportType::WAV, "talk.wav"},
        {false, TExportType::MP3, "talk.mp3"}, {true, TExportType::OGG, "talk.ogg"},
        {true, TExportType::WAV, "talk.wav"},
    };
    for (const Why why : {Why::ReadOnlyDisk, Why::NoPermission, Why::FullDisk}) {
        SCOPED_TRACE(static_cast<int>(why));
        SmallDisk disk("64k");
        if (!disk.Mounted())
            GTEST_SKIP() << "cannot mount a small file system here";
        const std::string folder = disk.path() + "/";
        std::string reason;
        std::unique_ptr<NoModeOverride> noOverride;
        switch (why) {
        case Why::ReadOnlyDisk:
            ASSERT_EQ(::mount(nullptr, disk.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
            reason = "The disk of " + folder + " is read-only: nothing can be written there.";
            break;
        case Why::NoPermission:
            ASSERT_EQ(::chmod(disk.path().c_str(), 0555), 0);
            noOverride = std::make_unique<NoModeOverride>();
            ASSERT_TRUE(noOverride->Ok());
            reason = "There is no permission to write in " + folder + ".";
            break;
        case Why::FullDisk:
            FillDisk(disk.file("filler"));
            reason = "The disk is full: no space is left in " + folder + ".";
            break;
        }
        for (const auto &e : exports) {
            SCOPED_TRACE(std::string(e.compressed ? "compressed to " : "PCM to ") + e.file);
            ui.dialogs->shown.clear();
            ExportController controller {e.compressed ? oggDoc : doc, ogg, nullptr, &conv};
            EXPECT_FALSE(controller.Export({disk.file(e.file), TExportScope::CST, 44100, 2, 3.0, "", e.type}));
            ASSERT_FALSE(ui.dialogs->shown.empty());
            const std::string text = ui.dialogs->shown.back().text.toStdString();
            EXPECT_NE(text.find(reason), std::string::npos) << text;
            // A file the box names is the one the user chose, not the one written until complete.
            EXPECT_EQ(text.find(ExportJobs::PartName(disk.file(e.file))), std::string::npos) << text;
            if (why != Why::FullDisk) {
                EXPECT_EQ(text.find("disk is full"), std::string::npos) << text;
            }
            EXPECT_FALSE(FileExists(disk.file(e.file)));
            // The converter's boxes (WAV and MP3 of a PCM document) keep their own caption.
            if (e.compressed || e.type == TExportType::OGG) {
                EXPECT_EQ(ui.dialogs->shown.back().caption.toStdString(), "KIV (writing error)");
            }
        }
    }
}

} // namespace
