// Self-playing files made by the audio converter from a cassette section run, carry the audio of
// the section, and are executable.
#include "ConverterFixtures.h"
#include "conversion/codec/Mp3Formats.h"
#include "fakes/ScriptedDialogs.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace conv;
using wav::ReadFile;
using wav::WriteFile;

namespace {

Bytes RunAndDump(const TempDir &dir, const std::string &exe)
{
    const QString dump = QString::fromStdString(dir.file("dump.pcm"));
    QProcess run;
    run.start(QString::fromStdString(exe), {"--dump-pcm", dump});
    EXPECT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    return ReadFile(dump.toStdString());
}

} // namespace

TEST(MVAConvSelfPlaying, FiveSecondsOfWavAndMp3PlayBack)
{
    constexpr uint32_t rate = 22050;
    const Bytes pcm = Tone16(rate, 5 * rate);
    for (const char *type : {"EXEWAV", "EXEMP3"}) {
        TempDir dir;
        ScopedScriptedDialogs dialogs;
        WriteFile(dir.file("talk.mac"), Mac(pcm, rate));
        TMVAConv c(WorkFolder(dir), QUORVEL_BIN_DIR);
        Events e;
        Hook(c, e);
        ExportSection(c, dir.file("talk.mac"), pcm.size(), rate, dir.file("message.exe"), type);
        c.DoChooseMP3Format = false;
        c.Convertor().FormatOut() = Mp3Formats::Format(1, rate, 64);
        ASSERT_TRUE(c.DoExport("", "", 0)) << type;
        EXPECT_EQ(e.codes, std::vector<std::string>{"185"});
        struct stat st {};
        ASSERT_EQ(::stat(dir.file("message.exe").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0755u) << type;

        const Bytes dump = RunAndDump(dir, dir.file("message.exe"));
        if (std::string(type) == "EXEWAV") {
            EXPECT_EQ(dump, pcm);
            continue;
        }
        // After the stub: "UUUU", the target's rate, the play time, the first frame's bit rate and
        // rate, and the chosen format's block size and bytes per second (0: no choice was made).
        const Bytes file = ReadFile(dir.file("message.exe"));
        const size_t at = ReadFile(QUORVEL_BIN_DIR "/Message.src").size();
        ASSERT_GT(file.size(), at + 28);
        EXPECT_EQ(std::string(file.begin() + at, file.begin() + at + 4), "UUUU");
        EXPECT_EQ(wav::Get32(file, at + 4), rate);
        EXPECT_NEAR(double(wav::Get32(file, at + 8)), 5000.0, 100.0);
        EXPECT_EQ(wav::Get32(file, at + 12), 64u);
        EXPECT_EQ(wav::Get32(file, at + 16), rate);
        EXPECT_EQ(wav::Get32(file, at + 20), 0u);
        EXPECT_EQ(wav::Get32(file, at + 24), 0u);
        EXPECT_EQ(std::string(file.end() - 128, file.end() - 125), "TAG") << "the MP3 ends with its ID3v1 tag";

        // The MP3 carries the section within the codec's delay and one frame, and the same tone.
        const int64_t samples = static_cast<int64_t>(dump.size() / 2);
        EXPECT_NEAR(static_cast<double>(samples), 5.0 * rate, 576 + 1105);
        const auto *a = reinterpret_cast<const int16_t *>(pcm.data());
        const auto *b = reinterpret_cast<const int16_t *>(dump.data());
        // Align by the best lag within the codec's delay, then compare.
        double best = 1e300;
        for (int lag = 0; lag <= 1105 + 576 && lag < samples; ++lag) {
            double error = 0, signal = 0;
            for (int64_t i = 0; i + lag < samples && i < int64_t(5 * rate); i += 7) {
                error += std::pow(double(a[i]) - b[i + lag], 2);
                signal += double(a[i]) * a[i];
            }
            best = std::min(best, error / signal);
        }
        EXPECT_LT(best, 0.01) << "under 1% error energy";
    }
}
