/*
 * Runs the main form against a fake volume library, and without one, to check how levels travel
 * both ways. The test loads the fake itself to set its answers with FakeConfigure and to read back
 * what it was sent; the form binds the same file through InitVolumeLibrary. Notifications make the
 * form take a level from the library and keep it in form.Volume on a scale of 0 to 65535, while
 * hot keys and held buttons send the level back as a fraction of 1. FakeConfigure has to come
 * before InitVolumeLibrary, which needs its answer to bind and reads the input volume at once.
 */
#include "app/KIVMainForm.h"
#include "app/PanelHoldInput.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "platform/DynamicLibrary.h"
#include "skins/ProControls.h"

#include <QAction>

#include <QCoreApplication>
#include <cmath>
#include <gtest/gtest.h>

TEST(VolumeLibrary, LevelConversionsAreClampedAndNeverUndefined)
{
    // Fractions are cut off, not rounded: 0.5 x 65535 is 32767.5 and gives 32767.
    EXPECT_EQ(LevelToVolume(0.5f), 32767);
    EXPECT_EQ(LevelToVolume(1.0f), 65535);
    EXPECT_EQ(LevelToVolume(3.0f), 65535);
    EXPECT_EQ(LevelToVolume(-0.1f), -1);
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast; it
    // shares -1 with the negative levels.
    EXPECT_EQ(LevelToVolume(NAN), -1);
    EXPECT_EQ(LevelToVolume(INFINITY), 65535);
    EXPECT_EQ(InputLevelToVolume(1000), 65535);
    // Input levels come in thousandths: 500 / 1000 x 65535 is again 32767.5, cut to 32767.
    EXPECT_EQ(InputLevelToVolume(500), 32767);
    EXPECT_EQ(InputLevelToVolume(5000), 65535);
    EXPECT_EQ(InputLevelToVolume(-3), -1);
}

TEST(VolumeLibrary, BoundLibraryDrivesTheNotifications)
{
    DynamicLibrary fake;
    ASSERT_TRUE(fake.Load(QUORVEL_FAKE_VVOL)) << fake.Error();
    auto configure = fake.Function<void (*)(int32_t, float, float, float)>("FakeConfigure");
    auto kills = fake.Function<int (*)()>("FakeKillCalls");
    auto lastMessage = fake.Function<int32_t (*)(int)>("FakeLastMessage");
    ASSERT_TRUE(configure && kills && lastMessage);

    TKIVForm form;
    // The first value lets the library start; 0 makes it fail. Then come the wave volume, the
    // device's output volume and the input volume, all different so that a mix-up shows.
    configure(1, 0.5f, 0.25f, 0.75f);
    form.InitVolumeLibrary(QUORVEL_FAKE_VVOL);
    ASSERT_TRUE(form.Volume.FUseVVol);
    EXPECT_EQ(lastMessage(0), 1135);
    EXPECT_EQ(lastMessage(2), 1137);
    // Bound: the output volume waits for the first notification, the input volume is read now.
    EXPECT_EQ(form.Volume.FOutVolume, 0);
    // 0.75 x 65535 = 49151.25, cut to 49151.
    EXPECT_EQ(form.Volume.FInVolume, 49151);

    form.Settings.FVolumeMaster = false;
    form.WMVolumeChanged();
    // Without "Master" the wave volume counts: 0.5 gives 32767.
    EXPECT_EQ(form.Volume.FOutVolume, 32767);
    form.WMOutDeviceChanged(); // not master: ignored
    EXPECT_EQ(form.Volume.FOutVolume, 32767);
    form.Settings.FVolumeMaster = true;
    form.WMOutDeviceChanged();
    // With "Master" the device volume counts: 0.25 x 65535 = 16383.75, cut to 16383.
    EXPECT_EQ(form.Volume.FOutVolume, 16383);
    EXPECT_EQ(form.Volume.FOutDeviceName.size(), 260u); // an unterminated name stops at the buffer's end
    // The library's notifications arrive as window messages.
    QCoreApplication::postEvent(&form, new TKIVMessage(WM_INDEVICECHANGED, "1000"));
    // Delivers the queued message without running an event loop; Qt owns the posted event and
    // deletes it. Its text "1000" is the input level in thousandths, so full scale.
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(form.Volume.FInVolume, 65535);
    EXPECT_EQ(form.Volume.FInDeviceName, u"Microphone \u00e9");

    // The volume keys and the volume buttons' ramp send the level to the library: the device
    // volume for "Master", else the wave volume.
    auto readVolume = fake.Function<float (*)()>("GetVolume");
    auto readOutVolume = fake.Function<float (*)()>("GetDeviceOutVolume");
    form.Settings.FVolumeMaster = false;
    form.Volume.FOutVolume = 30000;
    // One key press is a step of 4000: up from 30000 to 34000 here, and back down to 30000 below,
    // where "Master" sends it to the device volume instead.
    form.HKVolUpHotKey();
    EXPECT_NEAR(readVolume(), 34000.0f / 65535.0f, 1e-6);
    form.Settings.FVolumeMaster = true;
    form.HKVolDownHotKey();
    EXPECT_NEAR(readOutVolume(), 30000.0f / 65535.0f, 1e-6);
    PressHold(form, HoldButton::VolumeUp);
    // The ramp moves on the timer while the button is held, so one tick is run by hand. The size
    // of its step is left open: the level must have risen and the library must hold the same one.
    form.Timer1Timer();
    ReleaseHold(form, HoldButton::VolumeUp);
    EXPECT_NEAR(readOutVolume(), float(form.Volume.FOutVolume) / 65535.0f, 1e-6);
    EXPECT_GT(form.Volume.FOutVolume, 30000);

    // The volume type names the library while it is in use.
    form.Settings.FVolumeMaster = false;
    form.SaveSettings();
    EXPECT_EQ(form.ReadSetting("VolumeType"), "KIV");
    form.ReleaseVolumeLibrary();
    EXPECT_EQ(kills(), 1);
    EXPECT_FALSE(form.Volume.FUseVVol);
    form.SaveSettings();
    EXPECT_EQ(form.ReadSetting("VolumeType"), "WaveOut");
}

TEST(VolumeLibrary, FailedOrMissingLibraryLeavesTheMixerInCharge)
{
    DynamicLibrary fake;
    ASSERT_TRUE(fake.Load(QUORVEL_FAKE_VVOL));
    auto configure = fake.Function<void (*)(int32_t, float, float, float)>("FakeConfigure");
    auto kills = fake.Function<int (*)()>("FakeKillCalls");
    TKIVForm form;
    // The library loads but its start reports failure, which has to end like a missing file: not
    // bound.
    configure(0, 0.5f, 0.5f, 0.5f);
    form.InitVolumeLibrary(QUORVEL_FAKE_VVOL);
    EXPECT_FALSE(form.Volume.FUseVVol);
    // Unbound, the notifications store -1 even though the fake would answer 0.5 and 500 would
    // otherwise give 32767.
    form.WMVolumeChanged();
    form.WMInDeviceChanged(500);
    EXPECT_EQ(form.Volume.FOutVolume, -1);
    EXPECT_EQ(form.Volume.FInVolume, -1);
    form.ReleaseVolumeLibrary(); // context word 0 is 0: no KillVVol
    EXPECT_EQ(kills(), 0);

    form.InitVolumeLibrary("/no/such/libMvVVol.so");
    EXPECT_FALSE(form.Volume.FUseVVol);
}

TEST(VolumeLibrary, MixerModeHidesTheMixerItemsAndTheHintsNameMasterOrWaveOutAfterATypeChange)
{
    auto mixerItemsShown = [](TKIVForm &form) {
        int shown = 0;
        for (const char *name : {"Mixer1", "Mixer2"}) {
            QAction *item = form.findChild<QAction *>(QLatin1String(name));
            EXPECT_TRUE(item) << name;
            // EXPECT_TRUE does not stop the lambda, so the pointer is tested again before it is
            // used.
            shown += item && item->isVisible();
        }
        return shown;
    };
    TKIVForm form;
    ASSERT_FALSE(form.Volume.FUseVVol);
    EXPECT_EQ(mixerItemsShown(form), 0);
    ASSERT_TRUE(form.Panel.VolPlusButton && form.Panel.VolMinusButton);
    // Going through both types makes at least one pass a real change, whichever type the form
    // started with.
    for (const bool master : {true, false}) {
        form.ChangeVolumeType(master);
        const QString what = master ? QStringLiteral("Master") : QStringLiteral("WaveOut");
        EXPECT_EQ(form.Panel.VolPlusButton->toolTip(), QStringLiteral("Increase %1 Volume").arg(what));
        EXPECT_EQ(form.Panel.VolMinusButton->toolTip(), QStringLiteral("Decrease %1 Volume").arg(what));
    }

    DynamicLibrary fake;
    ASSERT_TRUE(fake.Load(QUORVEL_FAKE_VVOL));
    fake.Function<void (*)(int32_t, float, float, float)>("FakeConfigure")(1, 0.5f, 0.5f, 0.5f);
    form.InitVolumeLibrary(QUORVEL_FAKE_VVOL);
    ASSERT_TRUE(form.Volume.FUseVVol);
    EXPECT_EQ(mixerItemsShown(form), 2);
    form.ReleaseVolumeLibrary();
}

TEST(VolumeLibrary, WithoutAnyVolumeProgramTheVolumeCommandsSayWhichIsMissing)
{
    TempDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    // The search path leads to an empty folder, so neither program can be found. It belongs to the
    // whole process and is set before the form is built.
    qputenv("PATH", QByteArray::fromStdString(emptyPath.path()));
    ScopedScriptedDialogs boxes;
    TKIVForm form;
    form.Playback1Click();
    form.Recording1Click();
    // Put back before the ASSERT, which would leave the test early and hand the empty path to
    // later tests.
    qputenv("PATH", path);
    // One box for each command, and each must name both programs.
    ASSERT_EQ(boxes->shown.size(), 2u);
    for (const MessageRequest &shown : boxes->shown) {
        EXPECT_TRUE(shown.text.contains(QStringLiteral("pavucontrol"))) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(QStringLiteral("alsamixer"))) << shown.text.toStdString();
    }
}
