/*
 * Sets up one path for each way a lecture file can fail to open, then compares the whole message,
 * path and reason together.
 */
#include "recorder/LectureFile.h"

#include "fakes/TempDir.h"
#include "recorder/FifoWatchdog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST(CannotOpenLectureText, NamesTheReasonWithoutOpeningAFifo)
{
    TempDir dir;
    const std::string folder = dir.file("folder.kiv");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    // Opening a FIFO for reading can block until a writer appears, so the watchdog exists before
    // the loop and is asked after it.
    FifoWatchdog fifo(dir.file("pipe.kiv"));
    ASSERT_TRUE(fifo.Made());
    const std::string loop = dir.file("loop.kiv");
    // The relative target resolves in the link's own folder, so the link leads back to itself.
    ASSERT_EQ(::symlink("loop.kiv", loop.c_str()), 0);
    std::ofstream(dir.file("text.kiv")) << "no lecture here";
    // Sparse: one byte more than the format can address, none of it written.
    std::ofstream(dir.file("large.kiv")) << "x";
    // Widened before adding 1, so the sum cannot overflow a narrower type.
    std::filesystem::resize_file(dir.file("large.kiv"), uintmax_t(MAX_LECTURE_FILE_SIZE) + 1);
    // The overlong name has 300 + 4 = 304 characters, above Linux's usual 255-byte limit.
    const struct {
        std::string path;
        const char *reason;
    } cases[] = {
        {folder, "It is a folder, not a file."},
        {dir.file("pipe.kiv"), "It is a FIFO or a socket, not a file."},
        {"/dev/null", "It is a device, not a file."},
        {dir.file("missing.kiv"), "There is no such file."},
        {dir.file(std::string(300, 'x') + ".kiv"), "The path is too long."},
        {loop, "Its symbolic links form a loop."},
        {dir.file("text.kiv"), "It is not a Lecture file, or it is damaged."},
        {dir.file("large.kiv"), "It is larger than 2 GiB, which the format of Lecture files cannot address."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.substr(0, 100));
        EXPECT_EQ(CannotOpenLectureText(c.path), "Cannot open specified file: " + c.path + "\r\n" + c.reason);
    }
    EXPECT_FALSE(fifo.Fired()) << "the FIFO was opened";
}

} // namespace
