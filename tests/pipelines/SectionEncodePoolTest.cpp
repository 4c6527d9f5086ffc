// Sections encoded side by side: what the caller sees happens on its own thread and in order, and
// a failure stops the run after the sections before it.
#include "conversion/pipelines/SectionEncodePool.h"

#include "conversion/OggTestSupport.h"
#include "fakes/TempDir.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <thread>

using namespace oggtest;

namespace {

struct PoolFixture : ::testing::Test {
    // A cassette of count sections of different lengths, 22.05 kHz mono.
    void MakeSections(int count)
    {
        const PcmFormat format {22050, 1, 16};
        std::vector<uint8_t> cassette;
        for (int n = 1; n <= count; ++n) {
            const std::vector<uint8_t> pcm = Generate(Signal::Noise, format, 0.2 + 0.05 * n);
            SectionEncodeJob job;
            job.Number = n;
            job.Start = static_cast<int64_t>(cassette.size());
            cassette.insert(cassette.end(), pcm.begin(), pcm.end());
            job.End = static_cast<int64_t>(cassette.size());
            job.Target = dir.file("section" + std::to_string(n) + ".ogg");
            jobs.push_back(job);
        }
        settings.Cassette = dir.file("cassette.pcm");
        WriteAll(settings.Cassette, cassette);
        settings.Channels = 1;
        settings.SampleRate = settings.EncodeToSampleRate = 22050;
        settings.Serial = 99;
        settings.Comments.Add("TITLE=KIV Audio Section");
    }
    bool Run(int workers)
    {
        return SectionEncodePool::Run(
            settings, jobs, workers,
            [&](int64_t bytes) {
                progress += bytes;
                offThread = offThread || std::this_thread::get_id() != caller;
            },
            [&](size_t index, const SectionEncodeResult &result) {
                offThread = offThread || std::this_thread::get_id() != caller;
                reports.push_back(index);
                if (!result.Ok)
                    error = result.Error;
                return true;
            });
    }
    TempDir dir;
    SectionEncodeSettings settings;
    std::vector<SectionEncodeJob> jobs;
    std::thread::id caller = std::this_thread::get_id();
    int64_t progress = 0;
    bool offThread = false;
    std::vector<size_t> reports;
    std::string error;
};

TEST_F(PoolFixture, ReportsEverySectionInOrderOnTheCallingThread)
{
    MakeSections(11);
    ASSERT_TRUE(Run(4));
    EXPECT_FALSE(offThread);
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    EXPECT_EQ(reports, order);
    EXPECT_EQ(progress, jobs.back().End);
    for (const SectionEncodeJob &job : jobs) {
        const Decoded d = DecodeFile(job.Target);
        EXPECT_EQ(d.Frames, (job.End - job.Start) / 2) << job.Number;
        EXPECT_EQ(Pages(job.Target).front().Serial, 99);
    }
}

// A section that cannot be written: the sections before it are reported, then the failure with its
// text, and nothing after it.
TEST_F(PoolFixture, StopsAtTheFirstFailure)
{
    MakeSections(9);
    jobs[4].Target = dir.file("no/such/folder/section5.ogg");
    EXPECT_FALSE(Run(3));
    EXPECT_FALSE(offThread);
    EXPECT_EQ(reports, (std::vector<size_t> {0, 1, 2, 3, 4}));
    EXPECT_FALSE(error.empty());
}

TEST_F(PoolFixture, ACallerThatRefusesASectionStopsTheRun)
{
    MakeSections(6);
    const bool ok = SectionEncodePool::Run(
        settings, jobs, 2, [](int64_t) {},
        [&](size_t index, const SectionEncodeResult &) {
            reports.push_back(index);
            return index < 2;
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(reports, (std::vector<size_t> {0, 1, 2}));
}

// A process bound to one processor (taskset -c 0, a one-processor container) encodes on one
// worker, whatever the machine has.
TEST(SectionEncodeWorkers, NoMoreThanTheProcessorsThisThreadMayUse)
{
    cpu_set_t old;
    CPU_ZERO(&old);
    ASSERT_EQ(sched_getaffinity(0, sizeof old, &old), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &old)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int workers = SectionEncodePool::WorkersFor(8);
    sched_setaffinity(0, sizeof old, &old);
    EXPECT_EQ(workers, 1);
    EXPECT_EQ(SectionEncodePool::WorkersFor(1), 1);
}

} // namespace
