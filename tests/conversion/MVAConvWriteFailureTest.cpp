// A write that fails while the converter writes a cassette target reports the code of that
// target's kind: "164" for a MAC file, "165" for an MDC or MCC cassette.
#include "ConverterFixtures.h"
#include "fakes/ScriptedDialogs.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace conv;
using wav::WriteFile;

TEST(MVAConvWriteFailure, EachCassetteKindReportsItsOwnCode)
{
    TempDir dir;
    ScopedScriptedDialogs dialogs;
    // Three seconds of 16-bit mono: far more than the file-size limit below lets through.
    WriteFile(dir.file("tone.wav"), wav::PcmWav(Tone16(22050, 22050 * 3)));
    const struct {
        const char *target, *code;
    } cases[] = {{"out.mac", "164"}, {"out.mdc", "165"}};
    // The process's file-size limit stands in for a full disk: a write beyond it fails.
    const auto old = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    for (const auto &k : cases) {
        TMVAConv c(WorkFolder(dir));
        Events e;
        Hook(c, e);
        c.ChangeFrom = dir.file("tone.wav");
        c.ChangeTo = dir.file(k.target);
        c.ChangeToFreq = 22050;
        c.SetToChannels(1);
        c.SetToBits(16);
        rlimit small = saved;
        small.rlim_cur = 20000;
        setrlimit(RLIMIT_FSIZE, &small);
        const bool imported = c.DoImport();
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(imported) << k.target;
        EXPECT_NE(std::find(e.codes.begin(), e.codes.end(), std::string(k.code)), e.codes.end())
            << k.target << ": " << (e.codes.empty() ? std::string("no code") : e.codes.front());
    }
    std::signal(SIGXFSZ, old);
}
