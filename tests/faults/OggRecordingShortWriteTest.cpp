// A compressed recording whose page the disk cuts short while recording (a short write, after
// which the disk takes nothing more on that file): the stop files every page that reached the disk
// whole, as a new section or joined into the section of an insert, and keeps the disk's reason for
// the box. What is filed decodes as the same recording does when nothing failed.
#include <cerrno>
#include <gtest/gtest.h>

#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "FileFaults.h"
#include "InjectedFault.h"
#include "base/SysUtils.h"
#include "fakes/TempDir.h"
#include "recorder/OggPlaySource.h"
#include "recorder/OggRecordingSession.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

namespace {

constexpr int kRate = 22050;

// A second of a steady pattern, mono, 16 bits.
std::vector<uint8_t> Second(int second)
{
    std::vector<uint8_t> audio(static_cast<size_t>(kRate * 2));
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = static_cast<uint8_t>(((i + static_cast<size_t>(second)) * 37) & 0xFF);
    return audio;
}

// A compressed document of one section (a second of audio) and a recording begun in it: a new
// section, or an insert at the start of section 1. Its pages are forced to the disk by no
// thread of their own, so that the calls on the folder come in the same order every run.
struct Take {
    explicit Take(bool insert)
    {
        fixture::write(WorkingFiles::Footer(folder), fixture::header(MakeOggFormatWord(3, kRate)));
        OggRecordingSession first;
        EXPECT_EQ(first.Begin(Setup(false)), OggRecordingSession::TStart::Ok);
        const std::vector<uint8_t> audio = Second(0);
        EXPECT_TRUE(first.Write(audio.data(), audio.size()));
        EXPECT_EQ(first.Finish("1%a|2%b"), OggRecordingSession::TStop::Filed);
        firstSamples = OggFileSamples(WorkingFiles::SectionFile(folder, 1));
        session.SyncPages = [](int) { return 0; };
        EXPECT_EQ(session.Begin(Setup(insert)), OggRecordingSession::TStart::Ok);
        target = insert ? WorkingFiles::Insert(folder) : WorkingFiles::SectionFile(folder, 2);
        filed = WorkingFiles::SectionFile(folder, insert ? 1 : 2);
    }
    OggRecordingSession::TSetup Setup(bool insert) const
    {
        OggRecordingSession::TSetup setup;
        setup.Folder = folder;
        setup.Insert = insert;
        setup.CurrentSection = 1;
        setup.SampleRate = kRate;
        setup.Channels = 1;
        setup.Bits = 16;
        return setup;
    }
    // Gives seconds [from, to) of the recording; false when a write was refused.
    bool Record(int from, int to)
    {
        bool taken = true;
        for (int second = from; second < to; ++second) {
            const std::vector<uint8_t> audio = Second(second);
            taken = session.Write(audio.data(), audio.size()) && taken;
        }
        return taken;
    }

    TempDir dir;
    const std::string folder = dir.path() + "/";
    std::string target, filed;
    int64_t firstSamples = 0;
    OggRecordingSession session;
};

// The samples the whole pages of file end with.
int64_t PagedSamples(const std::string &file)
{
    int64_t samples = 0;
    for (const oggtest::PageInfo &page : oggtest::Pages(file))
        samples = std::max(samples, page.Granule);
    return samples;
}

constexpr int kBefore = 2, kAfter = 3; // seconds given before the fault is armed, and after

// The index, among the calls on the folder from the arming on, of the nth write on the recording's
// file.
int TargetWrite(bool insert, int nth)
{
    Take take(insert);
    take.Record(0, kBefore);
    take.session.WaitForWrites();
    {
        InjectedFault counting(take.dir.path(), "count", 0);
        take.Record(kBefore, kBefore + kAfter);
        take.session.Finish("1%c|2%d");
    }
    const std::vector<FileFaults::Operation> calls = FileFaults::Counted();
    int writes = 0;
    for (size_t i = 0; i < calls.size(); ++i)
        if (std::string(calls[i].kind) == "write" && calls[i].path == take.target && ++writes == nth)
            return static_cast<int>(i + 1);
    return -1;
}

} // namespace

TEST(OggRecordingShortWrite, EveryWholePageIsFiledAndTheFullDiskTold)
{
    struct Case {
        const char *what;
        bool insert;
        int write; // the write on the recording's file cut short, counted from the arming
    };
    const Case cases[] = {
        {"a new section, a page's header", false, 1},
        {"a new section, a page's body", false, 2},
        {"a new section, a later page's body", false, 4},
        {"an insert, a page's header", true, 1},
        {"an insert, a page's body", true, 2},
    };
    // What the recording files when nothing fails.
    Take clean(false);
    clean.Record(0, kBefore + kAfter);
    ASSERT_EQ(clean.session.Finish("1%c|2%d"), OggRecordingSession::TStop::Filed);
    const oggtest::Decoded whole = oggtest::DecodeFile(clean.filed);
    ASSERT_TRUE(whole.Ok);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int at = TargetWrite(c.insert, c.write);
        ASSERT_GT(at, 0) << "the recording makes that write";
        Take take(c.insert);
        ASSERT_TRUE(take.Record(0, kBefore));
        take.session.WaitForWrites();
        // What the disk holds of the recording before the fault: it must all be filed.
        const int64_t before = PagedSamples(take.target);
        ASSERT_GT(before, 0);
        OggRecordingSession::TStop stop;
        {
            InjectedFault fault(take.dir.path(), "short", static_cast<size_t>(at));
            // The writes run on the recording's writer thread: a refusal ends the recording at
            // the hand-over after it.
            take.Record(kBefore, kBefore + kAfter);
            take.session.WaitForWrites();
            EXPECT_FALSE(take.Record(kBefore + kAfter, kBefore + kAfter + 1)) << "the full disk ends the recording";
            stop = take.session.Finish("1%c|2%d");
            ASSERT_TRUE(FileFaults::Injected());
        }
        EXPECT_EQ(take.session.WriteError, ENOSPC) << "the box tells the disk is full";
        if (stop != OggRecordingSession::TStop::Filed) {
            ADD_FAILURE() << "the recording up to its last whole page is not filed";
            continue;
        }
        EXPECT_FALSE(FileExists(WorkingFiles::Journal(take.folder)));
        int64_t start = 0, end = 0;
        EXPECT_TRUE(ReadFooterFileEntry(WorkingFiles::Footer(take.folder), c.insert ? 1 : 2, start, end));
        EXPECT_EQ(end, FileSizeOf(take.filed)) << "the entry holds the whole file";
        const oggtest::Decoded got = oggtest::DecodeFile(take.filed);
        EXPECT_TRUE(got.Ok) << "the filed section decodes to its end";
        const int64_t kept = got.Frames - (c.insert ? take.firstSamples : 0);
        EXPECT_GE(kept, before) << "every page written before the fault is filed";
        EXPECT_LT(kept, whole.Frames) << "nothing is filed that the disk did not take";
        if (!c.insert) {
            const size_t bytes = static_cast<size_t>(before) * 2;
            EXPECT_TRUE(got.Pcm16.size() >= bytes && std::equal(got.Pcm16.begin(), got.Pcm16.begin() + static_cast<std::ptrdiff_t>(bytes),
                                   whole.Pcm16.begin()))
                << "the filed audio is the recording's, sample for sample";
        }
    }
}
