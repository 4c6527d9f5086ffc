// The in-place edits of an uncompressed cassette (the pack after a deletion, the audio editor's
// cut and its undo) stopped at each of their file calls in turn, by a power cut or by a kill: after
// the next start has finished what the journal holds, the cassette is as it was or as the edit
// leaves it, byte for byte, and no journal stays.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FileFaults.h"
#include "../recorder/DocumentFixtures.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/PcmCassette.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kChunk = 4096;

struct EditCase {
    const char *what;
    std::string cassette;
    // Edits the cassette in folder, calling arm just before the edit whose calls are cut.
    std::function<void(const std::string &folder, const std::function<void()> &arm)> edit;
};

std::string cassetteOf(uint32_t deletedLength)
{
    return fixture::audio(12000, 3) + fixture::header(fixture::pcmWord()) + fixture::entry(DELETED_SECTION, 0, deletedLength) +
           fixture::entry(2, deletedLength, 9000) + fixture::entry(3, 9000, 12000);
}

void pack(const std::string &folder, const std::function<void()> &arm)
{
    arm();
    PcmCassette::Pack(WorkingFiles::Cassette(folder), 2, nullptr);
}

void cut(const std::string &folder, int64_t start, int64_t end, bool undo, const std::function<void()> &arm)
{
    AudioEditPcmCut editor(folder, WorkingFiles::Cassette(folder));
    if (!undo)
        arm();
    editor.Cut(start, end, nullptr);
    if (undo) {
        arm();
        editor.Undo(nullptr);
    }
}

const std::vector<EditCase> &EditCases()
{
    static const std::vector<EditCase> cases = {
        {"a pack whose audio moves further than a chunk", cassetteOf(5000), pack},
        {"a pack whose chunks overlap their own source", cassetteOf(1000), pack},
        {"a cut", cassetteOf(5000),
         [](const std::string &folder, const std::function<void()> &arm) { cut(folder, 2000, 7000, false, arm); }},
        {"an undo", cassetteOf(5000),
         [](const std::string &folder, const std::function<void()> &arm) { cut(folder, 2000, 7000, true, arm); }},
    };
    return cases;
}

void EditUnderPowerCut()
{
    AudioEditPcmCut::Chunk = kChunk;
    const EditCase &c = EditCases().at(static_cast<size_t>(qEnvironmentVariableIntValue("QUORVEL_EDIT_CASE")));
    const std::string folder = qEnvironmentVariable("QUORVEL_FAULT_DIRS").toStdString() + "/";
    c.edit(folder, [] { FileFaults::Arm(); });
    ADD_FAILURE() << "the process lives on after the cut";
}
[[maybe_unused]] const bool editRegistered = RegisterChildProcess("EditUnderPowerCut", EditUnderPowerCut);

// The cassette the edit leaves, and the places among its file calls on the folder where a stop
// finds the disk as no other place does: for a power cut the first call and each call after a
// sync (only a sync makes anything durable); a kill also keeps what was written unsynced, so it
// stops at every call until the journal has its name (the first rename; from there on the edit
// syncs each step before the next).
std::pair<std::string, std::vector<size_t>> cleanEdit(const EditCase &c, const std::string &mode)
{
    AudioEditPcmCut::Chunk = kChunk;
    TempDir dir;
    const std::string folder = dir.path() + "/";
    fixture::write(WorkingFiles::Cassette(folder), c.cassette);
    ::setenv("QUORVEL_FAULT_DIRS", dir.path().c_str(), 1);
    ::setenv("QUORVEL_FAULT_MODE", "count", 1);
    c.edit(folder, [] { FileFaults::Arm(); });
    FileFaults::Disarm();
    const std::vector<FileFaults::Operation> calls = FileFaults::Counted();
    for (const char *name : {"QUORVEL_FAULT_DIRS", "QUORVEL_FAULT_MODE"})
        ::unsetenv(name);
    std::vector<size_t> places{1};
    bool journalled = false;
    for (size_t at = 2; at <= calls.size(); ++at) {
        const FileFaults::Operation &previous = calls[at - 2];
        if ((mode == "kill" && !journalled) || std::string(previous.kind) == "sync")
            places.push_back(at);
        journalled = journalled || std::string(previous.kind) == "rename";
    }
    return {fixture::read(WorkingFiles::Cassette(folder)), places};
}

// The cassette before the armed edit: an undo's is the one its cut left.
std::string stateBefore(const EditCase &c)
{
    TempDir dir;
    const std::string folder = dir.path() + "/";
    fixture::write(WorkingFiles::Cassette(folder), c.cassette);
    std::string before;
    try {
        c.edit(folder, [&] {
            before = fixture::read(WorkingFiles::Cassette(folder));
            throw 0; // the edit itself is not made
        });
    } catch (int) {
    }
    return before;
}

} // namespace

namespace {

void stopEachEditAtEveryCall(const std::string &mode)
{
    for (size_t i = 0; i < EditCases().size(); ++i) {
        const EditCase &c = EditCases()[i];
        SCOPED_TRACE(c.what);
        const std::string before = stateBefore(c);
        const auto [after, places] = cleanEdit(c, mode);
        ASSERT_NE(after, before);
        ASSERT_GT(places.size(), 2u);
        for (const size_t at : places) {
            SCOPED_TRACE(testing::Message() << mode << " at call " << at);
            TempDir root;
            const std::string folder = root.file("w");
            fs::create_directories(folder);
            fs::create_directories(root.file("out"));
            fixture::write(WorkingFiles::Cassette(folder + "/"), c.cassette);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("QUORVEL_FAULT_ROOT", QString::fromStdString(root.path()));
            env.insert("QUORVEL_FAULT_DIRS", QString::fromStdString(folder));
            env.insert("QUORVEL_FAULT_MODE", QString::fromStdString(mode));
            env.insert("QUORVEL_FAULT_AT", QString::number(at));
            env.insert("QUORVEL_EDIT_CASE", QString::number(i));
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(), {ChildProcessArgument("EditUnderPowerCut")});
            ASSERT_TRUE(child.waitForFinished(60000));
            ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();
            // The next start.
            AudioEditPcmCut::FinishInterrupted(folder + "/", WorkingFiles::Cassette(folder + "/"));
            const std::string now = fixture::read(WorkingFiles::Cassette(folder + "/"));
            EXPECT_TRUE(now == before || now == after) << "the cassette is neither as before nor as after the edit";
            EXPECT_FALSE(FileExists(folder + "/" + WorkingFiles::EditJournalName));
        }
    }
}

} // namespace

TEST(EditPowerCut, ThePackTheCutAndTheUndoLeaveTheCassetteBeforeOrAfterAtEveryCall)
{
    stopEachEditAtEveryCall("power");
}

// A kill keeps what was written without a sync: a step that changes the cassette before its
// journal is durable (its size, a reservation of room) shows here where a power cut drops it.
TEST(EditPowerCut, ThePackTheCutAndTheUndoLeaveTheCassetteBeforeOrAfterWhenKilledAtEveryCall)
{
    stopEachEditAtEveryCall("kill");
}
