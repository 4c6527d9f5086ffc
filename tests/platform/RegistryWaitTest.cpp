// The settings store while one of its writes waits for the disk with the window's events going on:
// a click or a timer meanwhile reads and writes settings on that same thread. Nothing of it may
// wait for the store (the window would freeze for good), and every setting written meanwhile is
// in the file once the write that waited has returned.
#include "platform/BackgroundSync.h"
#include "platform/Registry.h"

#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

// The window's wait as the program's: the sync runs on a thread of its own while the waiting
// thread runs the window's events. Here the events are what a click does, run at the first wait.
class WaitRunningEvents : public BackgroundSync::TWindowWait {
public:
    explicit WaitRunningEvents(std::function<void()> events) : FEvents(std::move(events))
    {
        FPrevious = BackgroundSync::SetWindowWait(this);
    }
    ~WaitRunningEvents() override { BackgroundSync::SetWindowWait(FPrevious); }
    WaitRunningEvents(const WaitRunningEvents &) = delete;
    WaitRunningEvents &operator=(const WaitRunningEvents &) = delete;

    bool Available() override { return true; }
    void Until(const std::function<bool()> &finished) override
    {
        if (std::function<void()> events = std::exchange(FEvents, nullptr)) {
            FEventsRan = true;
            events();
        }
        std::unique_lock lock(FMutex);
        while (!finished()) {
            FWake.wait(lock, [this] { return FWoken; });
            FWoken = false;
        }
    }
    void Wake() override
    {
        std::lock_guard lock(FMutex);
        FWoken = true;
        FWake.notify_all();
    }
    bool EventsRan() const { return FEventsRan; }

private:
    std::function<void()> FEvents;
    bool FEventsRan = false;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FWoken = false;
    BackgroundSync::TWindowWait *FPrevious = nullptr;
};

// Runs job on a thread of its own. A call that waits for a lock its own thread holds never
// returns: after a minute the test ends the program instead of hanging.
void RunOrEndTheProgram(const std::function<void()> &job)
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread worker([&] {
        job();
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    if (!done.wait_for(lock, std::chrono::minutes(1), [&] { return finished; })) {
        std::fprintf(stderr, "A call made while the settings store waited for the disk never returned\n");
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    lock.unlock();
    worker.join();
}

std::string FileText(Hive hive)
{
    QFile file(QString::fromStdString(Registry::HiveFile(hive)));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

} // namespace

TEST(RegistryWait, CallsMadeWhileAWriteWaitsForTheDiskAnswerAtOnceAndTheirChangesAreWritten)
{
    const std::string key = "Software\\Morvanta\\Quorvel\\4.5";
    struct Case {
        const char *name;
        std::function<bool()> write; // a write that waits for the disk with the events running
    };
    const Case cases[] = {
        {"a write", [&] { return Registry::WriteString(Hive::CurrentUser, key, "Outer", "1"); }},
        {"a batch's end", [&] {
             Registry::Batch batch;
             Registry::WriteString(Hive::CurrentUser, "Software\\Other", "Kept", "yes");
             return Registry::WriteString(Hive::CurrentUser, key, "Outer", "1");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (Hive hive : {Hive::CurrentUser, Hive::ClassesRoot})
            QFile::remove(QString::fromStdString(Registry::HiveFile(hive)));
        // What the click does: reads what the waiting write changed, saves the window's position,
        // reads it back, writes in a batch of its own and in the other hive.
        struct Answers {
            std::optional<std::string> outer, position;
            bool positionWritten = false, batchWritten = false, otherHiveWritten = false;
        } answers;
        bool written = false, eventsRan = false;
        RunOrEndTheProgram([&] {
            WaitRunningEvents wait([&] {
                answers.outer = Registry::ReadString(Hive::CurrentUser, key, "Outer");
                answers.positionWritten = Registry::WriteString(Hive::CurrentUser, key, "Left", "10");
                answers.position = Registry::ReadString(Hive::CurrentUser, key, "Left");
                {
                    Registry::Batch batch;
                    answers.batchWritten = Registry::WriteString(Hive::CurrentUser, key, "Top", "20");
                }
                answers.otherHiveWritten = Registry::WriteString(Hive::ClassesRoot, ".kiv", "", "Quorvel.Lecture");
            });
            written = c.write();
            eventsRan = wait.EventsRan();
        });
        ASSERT_TRUE(eventsRan) << "the write did not wait for the disk with the events running";
        EXPECT_TRUE(written);
        EXPECT_EQ(answers.outer.value_or("(none)"), "1");
        EXPECT_TRUE(answers.positionWritten);
        EXPECT_EQ(answers.position.value_or("(none)"), "10");
        EXPECT_TRUE(answers.batchWritten);
        EXPECT_TRUE(answers.otherHiveWritten);
        // Every change is in the files themselves, as another process reads them.
        const std::string user = FileText(Hive::CurrentUser);
        for (const char *line : {"\"Outer\"=\"1\"\n", "\"Left\"=\"10\"\n", "\"Top\"=\"20\"\n"})
            EXPECT_NE(user.find(line), std::string::npos) << line << " missing from\n" << user;
        EXPECT_NE(FileText(Hive::ClassesRoot).find("\"\"=\"Quorvel.Lecture\"\n"), std::string::npos);
        EXPECT_TRUE(Registry::TakeDamageReport().empty());
    }
}
