// The mixer component and the recorder's levels on a mixer in memory.
#include "app/DateUnit.h"
#include "app/KIVMainForm.h"
#include "app/MixerLevels.h"
#include "app/VolumeApplets.h"
#include "fakes/FakeMixer.h"

#include <QSlider>
#include <QTest>
#include <set>
#include <gtest/gtest.h>

namespace {

using C = FakeMixer;

// Playback: a stereo master with volume and mute; connections named as a card names them.
// Recording: a line with a multiplexer over its sources.
std::unique_ptr<FakeMixer> Card(std::vector<std::string> playback, std::vector<std::string> capture)
{
    auto m = std::make_unique<FakeMixer>();
    FakeMixer::Destination out{{"Master", 2, {C::Volume({40000, 40000}), C::Mute(0)}}, {}};
    for (const std::string &name : playback)
        out.connections.push_back({name, 2, {C::Volume({1000, 2000})}});
    FakeMixer::Destination in{{"Capture", 2, {C::Volume({30000, 30000})}}, {}};
    std::vector<int32_t> items(capture.size(), 0);
    if (!items.empty())
        items[0] = 1;
    in.line.controls.push_back(C::Selector(MixerControlType::Mux, items));
    for (const std::string &name : capture)
        in.connections.push_back({name, 1, {C::Volume({5000}, true)}});
    m->destinations = {out, in};
    return m;
}

} // namespace

TEST(Mixer, LinesAreFoundByNameInAnyCase)
{
    struct Case {
        std::vector<std::string> playback, capture;
        int wave, mic;
    };
    const Case cases[] = {
        {{"Headphone", "Wave (PCM)", "wave2"}, {"Line", "Front Mic"}, 1, 1},
        {{"SoftwaVE"}, {"mic boost"}, 0, 0},
        {{"PCM", "Headphone"}, {"Line", "CD"}, -1, 0}, // no "WAVE": the line itself; no "MIC": 0
        {{}, {}, -1, -1}, // no recording source at all: the capture line itself
    };
    for (const Case &c : cases) {
        TMixerLevels levels(Card(c.playback, c.capture));
        EXPECT_EQ(levels.FMixerWaveLine, c.wave);
        EXPECT_EQ(levels.FMixerMicLine, c.mic);
        EXPECT_EQ(levels.FMixerMasterLine, -1);
    }
}

TEST(Mixer, StereoAndMonoControlsAreReadAndWrittenPerChannel)
{
    auto card = Card({"Wave"}, {"Mic"});
    FakeMixer *fake = card.get();
    TAudioMixer mixer(std::move(card));
    TAudioMixer::Volume v;
    ASSERT_TRUE(mixer.GetVolume(0, 0, v));
    EXPECT_EQ(v.L, 1000);
    EXPECT_EQ(v.R, 2000);
    EXPECT_TRUE(v.Stereo);
    EXPECT_TRUE(v.MuteDisabled); // no mute control, and the playback destination has no selector

    // R = -1 on a stereo line: both channels get L; M = -1 leaves mute alone.
    ASSERT_TRUE(mixer.SetVolume(0, -1, 12345, -1, -1));
    EXPECT_EQ(fake->destinations[0].line.controls[0].values, (std::vector<int32_t>{12345, 12345}));
    EXPECT_EQ(fake->destinations[0].line.controls[1].values, (std::vector<int32_t>{0}));

    // A uniform (one-value) control is never read or written at a second index.
    ASSERT_TRUE(mixer.GetVolume(1, 0, v));
    EXPECT_EQ(v.L, 5000);
    EXPECT_EQ(v.R, 5000);
    EXPECT_FALSE(v.Stereo);
    const int before = fake->writes;
    ASSERT_TRUE(mixer.SetVolume(1, 0, 7000, 9000, -1));
    EXPECT_EQ(fake->writes, before + 1);
    EXPECT_EQ(fake->destinations[1].connections[0].controls[0].values, (std::vector<int32_t>{7000}));

    // Missing lines and a closed mixer.
    EXPECT_FALSE(mixer.GetVolume(0, 5, v));
    EXPECT_FALSE(mixer.SetVolume(2, -1, 1, 1, 1));
    fake->open = false;
    EXPECT_FALSE(mixer.GetVolume(0, -1, v));
}

TEST(Mixer, MuteBySwitchAndBySelector)
{
    auto card = Card({}, {"Line", "Mic", "CD"});
    FakeMixer *fake = card.get();
    // The master's mute control comes before its volume control.
    std::swap(fake->destinations[0].line.controls[0], fake->destinations[0].line.controls[1]);
    TAudioMixer mixer(std::move(card));

    TAudioMixer::Volume v;
    ASSERT_TRUE(mixer.GetVolume(0, -1, v));
    EXPECT_EQ(v.M, 0);
    EXPECT_EQ(v.MuteIsSelect, 1);
    ASSERT_TRUE(mixer.SetVolume(0, -1, 100, -1, -1));
    EXPECT_EQ(fake->destinations[0].line.controls[0].values, (std::vector<int32_t>{0})); // mute untouched
    EXPECT_EQ(fake->destinations[0].line.controls[1].values, (std::vector<int32_t>{100, 100}));
    ASSERT_TRUE(mixer.SetMute(0, -1, true));
    bool mute = false;
    ASSERT_TRUE(mixer.GetMute(0, -1, mute));
    EXPECT_TRUE(mute);

    // A source without a mute control: M is its selection in the recording multiplexer.
    ASSERT_TRUE(mixer.GetVolume(1, 1, v));
    EXPECT_EQ(v.MuteIsSelect, 2);
    EXPECT_EQ(v.M, 0);
    ASSERT_TRUE(mixer.SetVolume(1, 1, -1, -1, 1)); // choose "Mic": the others are cleared
    EXPECT_EQ(fake->destinations[1].line.controls[1].values, (std::vector<int32_t>{0, 1, 0}));
    ASSERT_TRUE(mixer.GetMute(1, 0, mute));
    EXPECT_TRUE(mute); // "Line" is not chosen: not heard
    ASSERT_TRUE(mixer.SetMute(1, 2, false)); // unmuting a source chooses it
    EXPECT_EQ(fake->destinations[1].line.controls[1].values, (std::vector<int32_t>{0, 0, 1}));

    // A connection beyond the selector's items is refused, the selector stays as it was.
    fake->destinations[1].connections.push_back({"Aux", 1, {}});
    const int before = fake->writes;
    ASSERT_TRUE(mixer.GetVolume(1, 3, v));
    EXPECT_EQ(v.M, -1);
    EXPECT_TRUE(mixer.SetVolume(1, 3, -1, -1, 1));
    EXPECT_FALSE(mixer.SetMute(1, 3, false));
    EXPECT_EQ(fake->writes, before);
    EXPECT_EQ(fake->destinations[1].line.controls[1].values, (std::vector<int32_t>{0, 0, 1}));
}

TEST(Mixer, WaveModeWithoutAWaveLineDrivesTheMasterLine)
{
    auto card = Card({"PCM"}, {});
    FakeMixer *fake = card.get();
    TMixerLevels levels(std::move(card));
    ASSERT_EQ(levels.FMixerWaveLine, -1);
    ASSERT_TRUE(levels.ApplyOut(20000, false));
    EXPECT_EQ(fake->destinations[0].line.controls[0].values, (std::vector<int32_t>{20000, 20000}));
    EXPECT_EQ(levels.ReadOut(true), 20000);
}

TEST(Mixer, CardChangesMoveTheSliderWithoutWritingBack)
{
    auto card = Card({}, {"Line", "Mic"});
    FakeMixer *fake = card.get();
    TMixerLevels levels(std::move(card));
    QSlider slider;
    slider.setRange(0, 65535);
    levels.BindMicSlider(&slider);
    int32_t seenIn = -2, seenMute = -2;
    levels.OnLevelsChanged = [&](int32_t, int32_t in, int32_t mute) { seenIn = in, seenMute = mute; };

    const int before = fake->writes;
    fake->ChangeFromElsewhere(1, 1, 0, {4321});
    EXPECT_EQ(slider.value(), 4321);
    EXPECT_EQ(seenIn, 4321);
    EXPECT_EQ(seenMute, 0); // "Mic" is not the chosen source
    EXPECT_EQ(fake->writes, before);

    // The user's move is written once.
    slider.setValue(30000);
    EXPECT_EQ(fake->writes, before + 1);
    EXPECT_EQ(fake->destinations[1].connections[1].controls[0].values, (std::vector<int32_t>{30000}));
    EXPECT_EQ(slider.value(), 30000);
}

TEST(Mixer, VolumeAppletsOpenTheRightTabOrATerminalMixer)
{
    auto finder = [](std::set<QString> present) {
        return [present](const QString &name) { return present.count(name) ? "/usr/bin/" + name : QString(); };
    };
    const auto pavu = finder({"pavucontrol", "alsamixer", "x-terminal-emulator"});
    EXPECT_EQ(VolumeAppletCommand(VolumeApplet::Mixer, pavu)->arguments, QStringList{"--tab=1"});
    EXPECT_EQ(VolumeAppletCommand(VolumeApplet::Playback, pavu)->arguments, QStringList{"--tab=3"});
    const auto rec = VolumeAppletCommand(VolumeApplet::Recording, pavu);
    EXPECT_EQ(rec->program, "/usr/bin/pavucontrol");
    EXPECT_EQ(rec->arguments, QStringList{"--tab=4"});

    const auto term = VolumeAppletCommand(VolumeApplet::Recording, finder({"alsamixer", "x-terminal-emulator"}));
    ASSERT_TRUE(term);
    EXPECT_EQ(term->program, "/usr/bin/x-terminal-emulator");
    EXPECT_EQ(term->arguments, (QStringList{"-e", "/usr/bin/alsamixer", "--view=capture"}));
    EXPECT_FALSE(VolumeAppletCommand(VolumeApplet::Playback, finder({"alsamixer"})));
    EXPECT_FALSE(VolumeAppletCommand(VolumeApplet::Playback, finder({})));

    // Without a command the user is told which program is missing.
    const struct {
        std::set<QString> present;
        std::vector<const char *> named;
    } missing[] = {
        {{}, {"pavucontrol", "alsamixer"}},
        {{"x-terminal-emulator"}, {"pavucontrol", "alsamixer"}},
        {{"alsamixer"}, {"pavucontrol", "x-terminal-emulator"}},
    };
    for (const auto &m : missing)
        for (const char *name : m.named)
            EXPECT_TRUE(MissingVolumeAppletText(finder(m.present)).contains(QLatin1String(name))) << name;
}

TEST(Mixer, TellsItsCardAndAnnouncesLineChanges)
{
    auto card = Card({"Wave"}, {"Mic"});
    card->caps = {"snd_hda_intel", 0x0102, 1, "HDA Intel PCH \u8b1b"};
    FakeMixer *fake = card.get();
    TAudioMixer mixer(std::move(card), 2);
    EXPECT_EQ(mixer.Manufacturer(), "snd_hda_intel");
    EXPECT_EQ(mixer.DriverVersion(), 0x0102u);
    EXPECT_EQ(mixer.ProductId(), 1);
    EXPECT_EQ(mixer.ProductName(), "HDA Intel PCH \u8b1b");
    EXPECT_EQ(mixer.NumberOfLine(), 2);
    EXPECT_EQ(mixer.MixerId(), 2);

    std::vector<std::pair<int, int>> lines;
    int controls = 0;
    mixer.OnLineChange = [&](int dest, int conn) { lines.emplace_back(dest, conn); };
    mixer.OnControlChange = [&] { ++controls; };
    fake->LineFromElsewhere(1, 0);
    fake->LineFromElsewhere(-1, -1);
    EXPECT_EQ(lines, (std::vector<std::pair<int, int>>{{1, 0}, {-1, -1}}));
    EXPECT_EQ(controls, 0);

    // A card that names no maker, and a closed mixer.
    fake->caps.Manufacturer.clear();
    EXPECT_EQ(mixer.Manufacturer(), "Unknown");
    fake->open = false;
    EXPECT_EQ(mixer.MixerId(), -1);
    EXPECT_EQ(mixer.Manufacturer(), "");
    EXPECT_EQ(mixer.DriverVersion(), 0u);
    EXPECT_EQ(mixer.ProductName(), "");
}

// The program's start shows its window before it probes the card (ALSA reads its whole
// configuration) and makes the date picker; both follow the first paint, with what an
// immediate probe would have read.
TEST(Mixer, TheProgramsStartProbesTheCardOnceTheWindowWasDrawn)
{
    int probes = 0;
    const auto previous = TKIVForm::MixerFactory;
    TKIVForm::MixerFactory = [&probes] {
        ++probes;
        return std::unique_ptr<Mixer>(Card({"Wave"}, {"Mic"}));
    };
    int32_t immediateOut = -2;
    {
        TKIVForm immediate;
        immediateOut = immediate.Volume.FOutVolume;
    }
    ASSERT_EQ(probes, 1);
    DateForm = nullptr; // a picker an earlier window made went with it
    TKIVForm::DeferStartWork = true;
    {
        TKIVForm form;
        TKIVForm::DeferStartWork = false;
        EXPECT_EQ(probes, 1);
        EXPECT_EQ(form.Volume.FMixerLevels, nullptr);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(50);
        EXPECT_EQ(probes, 2);
        ASSERT_NE(form.Volume.FMixerLevels, nullptr);
        EXPECT_EQ(form.Volume.FOutVolume, immediateOut);
        ASSERT_NE(DateForm, nullptr);
        EXPECT_EQ(DateForm->parent(), &form);
        // It runs once.
        form.repaint();
        QTest::qWait(50);
        EXPECT_EQ(probes, 2);
    }
    DateForm = nullptr;
    TKIVForm::DeferStartWork = false;
    TKIVForm::MixerFactory = previous;
}
