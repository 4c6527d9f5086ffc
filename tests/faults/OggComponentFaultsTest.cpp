// The Ogg Vorbis component's jobs on section files (decode, measure, split, cut out, join, encode
// from the working cassette) with each of their file calls failed in turn: every job either ends as
// a clean run does, with the same bytes, or fails saying which file and the system's reason. A
// read that fails is never taken for the end of the file (a shorter result passed off as whole) nor
// for damaged data ("not a valid Ogg Vorbis file").
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

#include "../conversion/OggTestSupport.h"
#include "FileFaults.h"
#include "InjectedFault.h"
#include "base/Exceptions.h"
#include "base/StringList.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggCutOut.h"
#include "conversion/pipelines/SectionEncodePool.h"
#include "fakes/TempDir.h"

namespace {


// What a job left: its failure as the user would read it (empty when it says it succeeded), what
// it found, and the files it wrote (read once the faults are off).
struct Outcome {
    std::string failure;
    std::string found;
    std::vector<std::string> files;
};

// What the job found and the bytes of the files it wrote.
std::string Result(const Outcome &outcome)
{
    std::string all = outcome.found;
    for (const std::string &file : outcome.files)
        if (FileExists(file)) {
            const std::vector<uint8_t> b = oggtest::ReadAll(file);
            all.append(b.begin(), b.end());
        }
    return all;
}

// A folder with a section file of half a second of a mono sine and the PCM cassette it came from.
struct Sections {
    Sections()
    {
        oggtest::WriteAll(cassette, pcm);
        oggtest::EncodeFile(section, pcm, format);
    }
    TempDir dir;
    const oggtest::PcmFormat format {22050, 1, 16};
    const std::vector<uint8_t> pcm = oggtest::Generate(oggtest::Signal::Sine, format, 0.5);
    const std::string cassette = dir.file("~$mvkiv.cas");
    const std::string section = dir.file("~$mvkiv_1.cas");
    const std::string out1 = dir.file("~$mvkiv.ct1");
    const std::string out2 = dir.file("~$mvkiv.ct2");
    const std::string joined = dir.file("~$mvkiv.ct0");
};

// The component with its first error message kept.
struct Component {
    Component()
    {
        ogg.OnErrorMsg = [this](void *, const std::string &message) {
            if (told.empty())
                told = message;
        };
    }
    std::string FailedUnlessTold(bool ok) const { return ok ? std::string() : told.empty() ? "failed, saying nothing" : told; }
    TMvOggVorbis ogg;
    std::string told;
};

using Job = std::function<Outcome(Sections &)>;

Outcome Decode(Sections &s)
{
    Component c;
    oggtest::WriteAll(s.out1, {});
    c.ogg.FileName = s.section;
    c.ogg.ConvertPCMOnDecode = false;
    c.ogg.PCMDestinationPosition = 0;
    try {
        c.ogg.DecodeToFile(s.out1);
    } catch (const std::exception &e) {
        return {e.what(), {}, {}};
    }
    return {c.FailedUnlessTold(c.told.empty()), {}, {s.out1}};
}

Outcome Measure(Sections &s)
{
    int64_t frames = 0;
    int32_t rate = 0, channels = 0;
    int error = 0;
    if (!OggStreamFrames(s.section, frames, rate, channels, &error))
        return {error != 0 ? s.section + ": " + std::strerror(error) : "not a valid Ogg Vorbis file", {}, {}};
    return {{}, std::to_string(frames) + " frames at " + std::to_string(rate), {}};
}

Outcome Split(Sections &s)
{
    Component c;
    const bool ok = c.ogg.FileSplit(s.section, s.out1, s.out2, 5000, cutPCMSamples);
    // The second part's stream takes a serial number of its own each time: its length tells.
    return {c.FailedUnlessTold(ok), std::to_string(FileSizeOf(s.out2)), {s.out1}};
}

Outcome CutOut(Sections &s)
{
    Component c;
    int64_t samples = 0;
    const TOggCutOut done = c.ogg.FileCutOut(s.section, s.joined, 2500, 7500, samples);
    return {c.FailedUnlessTold(done == TOggCutOut::Done), {}, {s.joined}};
}

Outcome Join(Sections &s)
{
    // The pieces are made before the faults are armed: only the join's own calls are failed.
    Component c;
    TStringList list;
    list.Add(s.out1);
    list.Add(s.out2);
    const bool ok = c.ogg.Merge(list, s.joined);
    return {c.FailedUnlessTold(ok), {}, {s.joined}};
}

Outcome Encode(Sections &s)
{
    SectionEncodeSettings settings;
    settings.Cassette = s.cassette;
    settings.Channels = s.format.Channels;
    settings.SampleRate = settings.EncodeToSampleRate = s.format.Rate;
    settings.Serial = 1234567890;
    SectionEncodeJob job;
    job.Number = 1;
    job.End = static_cast<int64_t>(s.pcm.size());
    job.Target = s.out1;
    const SectionEncodeResult result = SectionEncodePool::Encode(settings, job, [](int64_t) {});
    return {result.Ok ? std::string() : result.Error.empty() ? "failed, saying nothing" : result.Error, {}, {s.out1}};
}

struct Case {
    const char *what;
    Job run;
    bool piecesFirst; // the job joins the two halves of a split made before
};

} // namespace

TEST(OggComponentFaults, EveryFailedCallIsToldWithTheFileAndTheSystemsReason)
{
    const Case cases[] = {
        {"decode a section", Decode, false},
        {"measure a section", Measure, false},
        {"split a section", Split, false},
        {"cut the middle out of a section", CutOut, false},
        {"join two pieces", Join, true},
        {"encode a section of the cassette", Encode, false},
    };
    struct Fault {
        const char *mode;
        int error;
    };
    const Fault faults[] = {{"eio", EIO}, {"enospc", ENOSPC}};
    for (const Case &c : cases) {
        for (const Fault &f : faults) {
            SCOPED_TRACE(std::string(c.what) + " " + f.mode);
            // A clean run to compare with; the run before it has the files' checks remembered as
            // every later run has them.
            Sections clean;
            if (c.piecesFirst) {
                ASSERT_EQ(Split(clean).failure, "");
            }
            const Outcome cleanRun = c.run(clean);
            ASSERT_EQ(cleanRun.failure, "") << "the clean run";
            const std::string expected = Result(cleanRun);
            std::vector<FileFaults::Operation> calls;
            {
                InjectedFault counting(clean.dir.path(), "count", 0);
                c.run(clean);
                calls = FileFaults::Counted();
            }
            ASSERT_FALSE(calls.empty());
            for (size_t at = 1; at <= calls.size(); ++at) {
                if (!FileFaults::Applies(f.mode, calls[at - 1].kind))
                    continue;
                SCOPED_TRACE("at " + std::to_string(at) + " (" + calls[at - 1].kind + " " + calls[at - 1].path + ")");
                Sections s;
                if (c.piecesFirst) {
                    ASSERT_EQ(Split(s).failure, "");
                }
                c.run(s); // the files' checks remembered, as in the clean runs
                Outcome got;
                {
                    InjectedFault fault(s.dir.path(), f.mode, static_cast<int>(at));
                    got = c.run(s);
                    if (!FileFaults::Injected())
                        continue;
                }
                if (got.failure.empty()) {
                    const std::string result = Result(got);
                    EXPECT_TRUE(result == expected) << "a run that says it succeeded left " << result.size()
                                                    << " bytes where a clean run leaves " << expected.size();
                    continue;
                }
                EXPECT_NE(got.failure.find(std::strerror(f.error)), std::string::npos) << got.failure;
                EXPECT_NE(got.failure.find(s.dir.path()), std::string::npos) << "the file is named: " << got.failure;
            }
        }
    }
}
