// The mixer over ALSA for real: ALSA's default control device routed to the private sound server
// (the configuration the server script writes), as on a desktop with PulseAudio or PipeWire.
#include "PulseServer.h"
#include "platform/Mixer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <alsa/asoundlib.h>
#include <cstdio>
#include <cstdlib>

namespace {

int VolumeControl(const MixerLineInfo &line)
{
    for (size_t i = 0; i < line.controls.size(); ++i)
        if (line.controls[i].type == MixerControlType::Volume)
            return int(i);
    return -1;
}

bool WaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

} // namespace

using AlsaMixerOnServer = OnPulseServer;

TEST_P(AlsaMixerOnServer, SetReadBackAndHearAboutChangesFromElsewhere)
{
    const std::unique_ptr<Mixer> mixer = OpenAlsaMixer("default");
    if (!mixer->IsOpen())
        GTEST_SKIP() << "ALSA's default control device does not reach the sound server here "
                        "(the ALSA PulseAudio plugin, libasound2-plugins, is missing)";
    ASSERT_EQ(mixer->DestinationCount(), 2);
    MixerLineInfo master, capture;
    ASSERT_TRUE(mixer->Line(0, -1, master));
    ASSERT_TRUE(mixer->Line(1, -1, capture));
    EXPECT_EQ(master.name, "Master");
    // The card tells its driver and name, and ALSA's version stands as the driver's.
    const MixerCaps caps = mixer->Caps();
    EXPECT_FALSE(caps.Manufacturer.empty());
    EXPECT_FALSE(caps.ProductName.empty());
    EXPECT_NE(caps.ProductName, "default") << "the card's own name, not the device's";
    unsigned major = 0, minor = 0;
    ASSERT_EQ(std::sscanf(snd_asoundlib_version(), "%u.%u", &major, &minor), 2);
    EXPECT_EQ(caps.DriverVersion, (major << 8) | minor);
    const int volume = VolumeControl(master);
    ASSERT_GE(volume, 0);

    // Set and read back, both channels.
    ASSERT_TRUE(mixer->Write(0, -1, volume, {30000, 30000}));
    std::vector<int32_t> values;
    ASSERT_TRUE(mixer->Read(0, -1, volume, values));
    ASSERT_FALSE(values.empty());
    for (int32_t v : values)
        EXPECT_NEAR(v, 30000, 3);
    // The server has the level too.
    QProcess pactl;
    pactl.start("pactl", {"get-sink-volume", "speakers"});
    ASSERT_TRUE(pactl.waitForFinished(10000));
    EXPECT_TRUE(pactl.readAllStandardOutput().contains("46%")) << "30000 / 65535 is 46%";

    // Another program changes the level: the change is announced and the new level is read.
    int changes = 0;
    mixer->SetOnControlChange([&] { ++changes; });
    WaitFor([] { return false; }, 300); // the announcements of our own write pass first
    changes = 0;
    ASSERT_EQ(QProcess::execute("pactl", {"set-sink-volume", "speakers", "20%"}), 0);
    ASSERT_TRUE(WaitFor([&] { return changes > 0; }, 5000)) << "no change event arrived";
    ASSERT_TRUE(WaitFor([&] { return mixer->Read(0, -1, volume, values) && !values.empty() && std::abs(values[0] - 13107) <= 3; },
                        3000));

    // The microphone level is the capture line's.
    const int micVolume = VolumeControl(capture);
    ASSERT_GE(micVolume, 0);
    ASSERT_TRUE(mixer->Write(1, -1, micVolume, {50000, 50000}));
    ASSERT_TRUE(mixer->Read(1, -1, micVolume, values));
    EXPECT_NEAR(values[0], 50000, 3);
}

INSTANTIATE_ON_SOUND_SERVERS(AlsaMixerOnServer);
