// The settings dialog as the user meets it, against the settings store: Ok keeps every control,
// Cancel drops all but the four that act at once, a refused value stores nothing, the wheel edit
// stays within its bounds, a missing logo and an unusable working folder fall back; both layouts;
// the microphone slider against a mixer in memory. And the date picker's double click.
#include <gtest/gtest.h>

#include "app/DateUnit.h"
#include "app/KIVMainForm.h"
#include "app/QxSettingsForm.h"
#include "app/SettingsKeys.h"
#include "fakes/FakeDisk.h"
#include "fakes/FakeMixer.h"
#include "platform/DynamicLibrary.h"
#include "platform/Registry.h"
#include "skins/ProControls.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <map>

#include "FormFolders.h"

namespace {

using Store = std::map<std::string, std::string>;

// Reads every value under the 4.5 settings key into a map sorted by name, so two snapshots compare
// with == whatever order the names come in. A name whose string cannot be read counts as "". Tests
// look values up with at(), which throws on a name that was not stored, so a missing value fails
// the test instead of reading as empty.
Store Snapshot()
{
    const std::string key = SettingsKeyPath("4.5");
    Store s;
    for (const std::string &name : Registry::ValueNames(Hive::CurrentUser, key))
        s[name] = Registry::ReadString(Hive::CurrentUser, key, name).value_or("");
    return s;
}

// Fixture for the tests that go through a real main window. The members form, boxes, docs and work
// are inherited. Run opens the dialog and hands it to the test, and Picture, TextFile and
// ChangeEverything prepare input for it.
class SettingsDialog : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        // Every test starts from the defaults, whatever the last one stored.
        QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
        // The store file has to be gone before the base class sets up the window, and form may be
        // used only after this call.
        WindowInTestFolders::SetUp();
        // Writes the window's settings into the emptied store, so a test that takes a Snapshot
        // before opening the dialog has stored values to compare with.
        form->SaveSettings();
    }
    void TearDown() override
    {
        // The dialog holds on to the main window, so it goes first. Deleting is harmless when no
        // dialog was made, because the pointer is then null.
        delete QxSettingsForm;
        WindowInTestFolders::TearDown();
    }
    // Opens the dialog through its command; act gets it once it shows and must close it.
    void Run(const std::function<void(TQxSettingsForm &)> &act)
    {
        bool ran = false;
        // Settings1Click returns only once the modal dialog has closed, so the work is queued
        // beforehand. The zero timer fires inside the dialog's own event loop, when the dialog is
        // already the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TQxSettingsForm *>(QApplication::activeModalWidget());
            // A failed ASSERT here leaves only the lambda. ran then stays false, so the check
            // after Settings1Click fails as well.
            ASSERT_NE(dialog, nullptr) << "the dialog is not the modal window";
            ran = true;
            act(*dialog);
            // Without this a test that forgets to close the dialog, or whose act returns early on
            // a failed ASSERT, would hang in the modal loop for good. Cancel is used so that
            // nothing more gets stored.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->Button4Click();
            }
        });
        form->Settings1Click();
        EXPECT_TRUE(ran);
    }
    std::string Picture(const char *name)
    {
        // The size of 24 by 16 is what OkStoresEveryControl later looks for in the title image, so
        // the two must change together.
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const std::string path = docs.path() + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
        return path;
    }
    std::string TextFile(const char *name)
    {
        // The caller picks the name, so the file can end in .bmp and still hold plain text. That
        // separates a check of the content from a check of the extension. The QFile destructor
        // closes and flushes the file on return.
        const std::string path = docs.path() + "/" + name;
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
        return path;
    }
    // Changes every control away from what it showed; the chooser stubs answer with font and folder.
    void ChangeEverything(TQxSettingsForm &d, const std::string &logo, const std::string &folder)
    {
        // The stubs must be in place before the clicks below, since btnSelFont, shFColor and
        // btnTempFolderBrowse ask them for their answers. The font comes back with colour 0, and
        // the colour chooser then sets 0x0000FF, so the two steps can be told apart in the stored
        // result.
        d.ChooseFont = [](TEditedFont &f) {
            f = {"DejaVu Serif", 14, fsBold | fsUnderline, 204, 0};
            return true;
        };
        d.ChooseColor = [](uint32_t &c) {
            c = 0x0000FF;
            return true;
        };
        d.ChooseTempFolder = [folder](const std::string &) { return std::optional<std::string>(folder); };
        // The check boxes are clicked, not set, so what they end up as depends on where they
        // started. The expected values in the tests hold only when the dialog opens with the
        // defaults from SetUp.
        d.OpenQxForm->click();
        d.AutoRunCB->click();
        d.PackTape->click();
        d.NoTrayCB->click();
        d.MicSensSlider->setValue(9);
        d.MouseWheelStepME->setText(QStringLiteral("37"));
        d.UserLogoE->setText(QString::fromStdString(logo));
        d.UserURLE->setText(QStringLiteral("https://example.org/lectures"));
        d.AutoRewindCB->click();
        d.InstantRewindSE->setValue(55);
        d.btnSelFont->click();
        d.shFColor->click();
        // The radio button is clicked before Browse, so the folder is picked while the custom
        // choice is already the selected one.
        d.rbCustomTempFolder->click();
        d.btnTempFolderBrowse->click();
        d.MasterVolumeRB->click();
    }
};

} // namespace

TEST_F(SettingsDialog, CancelDropsAllButTheFourImmediateControlsAndStoresNothing)
{
    // Compared again after each of the two cancelled runs. The controls that act at once change
    // form->Settings in memory, yet the stored values must still equal this snapshot.
    const Store before = Snapshot();
    const bool autoRun = form->Settings.FAutoRun;
    const std::string logo = form->Settings.FLogo;
    const TEditedFont font = EditedFontOf(form->Settings);
    TempDir folder;
    Run([&](TQxSettingsForm &d) {
        EXPECT_EQ(d.MouseWheelStepME->text(), QStringLiteral("10"));
        ChangeEverything(d, Picture("logo.bmp"), folder.path());
        // Shows that the changes really reached the dialog. Otherwise the checks for dropped
        // values below would also pass if ChangeEverything had done nothing.
        EXPECT_EQ(d.labFName->text(), QStringLiteral("DejaVu Serif"));
        d.Button4->click();
    });
    // Acted at once and kept.
    EXPECT_EQ(form->Settings.FAutoRun, !autoRun);
    EXPECT_EQ(form->Settings.FMouseWheelStep, 37);
    EXPECT_TRUE(form->Settings.FVolumeMaster);
    // Dropped.
    EXPECT_EQ(form->Settings.FLogo, logo);
    EXPECT_TRUE(form->Settings.FOpenQxForm);
    EXPECT_EQ(form->Settings.FPackCassette, "YES");
    EXPECT_FALSE(form->Settings.FNoTray);
    EXPECT_EQ(form->Settings.FMicSense, 1);
    EXPECT_TRUE(form->Settings.FAutoRewindOnStop);
    EXPECT_EQ(form->Settings.FInstantRewindInterval, 3);
    EXPECT_EQ(EditedFontOf(form->Settings), font);
    EXPECT_EQ(form->Settings.FTempFolderCustom, work.path());
    EXPECT_EQ(Snapshot(), before);

    // Esc is Cancel too.
    Run([&](TQxSettingsForm &d) {
        // One click is enough here: from the default it turns packing off, so a key press that
        // stored or copied the choice would leave "NO" in FPackCassette.
        d.PackTape->click();
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(form->Settings.FPackCassette, "YES");
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(SettingsDialog, OkStoresEveryControl)
{
    TempDir folder;
    const std::string logo = Picture("logo.bmp");
    Run([&](TQxSettingsForm &d) {
        ChangeEverything(d, logo, folder.path());
        // Run reports a failure if the dialog is still open afterwards, so this also checks that
        // Ok accepts the whole set of values.
        d.Button1->click();
    });
    const Store s = Snapshot();
    // The store spells switches in two ways: OpenQxForm, AutoRun and AutoRewindOnStop as "OFF",
    // but PackCassette and NoTray as "YES" or "NO". Each value here is the opposite of the default
    // it was toggled from.
    EXPECT_EQ(s.at("OpenQxForm"), "OFF");
    EXPECT_EQ(s.at("AutoRun"), "OFF");
    EXPECT_EQ(s.at("PackCassette"), "NO");
    EXPECT_EQ(s.at("NoTray"), "YES");
    EXPECT_EQ(s.at("MicSense"), "9");
    EXPECT_EQ(s.at("MouseWheelStep"), "37");
    EXPECT_EQ(s.at("Logo"), logo);
    EXPECT_EQ(s.at("UserURL"), "https://example.org/lectures");
    EXPECT_EQ(s.at("AutoRewindOnStop"), "OFF");
    EXPECT_EQ(s.at("InstantRewindInterval"), "55");
    EXPECT_EQ(s.at("DefaultFont.Name"), "DejaVu Serif");
    EXPECT_EQ(s.at("DefaultFont.Size"), "14");
    // The style flags are written as words: fsBold | fsUnderline becomes "Bold, Underline". The
    // colour below is written in decimal, so 0x0000FF becomes "255".
    EXPECT_EQ(s.at("DefaultFont.Style"), "Bold, Underline");
    EXPECT_EQ(s.at("DefaultFont.Charset"), "204");
    EXPECT_EQ(s.at("DefaultFont.Color"), "255");
    EXPECT_EQ(s.at("VolumeType"), "Master");
    EXPECT_EQ(s.at("TempFolderSelection"), "USR");
    EXPECT_EQ(s.at("TempFolderCustom"), folder.path());
    // The window took them: the title image shows the picture with the link as its hint, the
    // working files moved, the notes use the font.
    EXPECT_EQ(form->Panel.UserBMP->Picture().Image().size(), QSize(24, 16));
    EXPECT_EQ(form->Panel.UserBMP->toolTip(), QStringLiteral("https://example.org/lectures"));
    // GetTempFolder ends in a slash, while the stored TempFolderCustom above is the path just as
    // the chooser gave it.
    EXPECT_EQ(form->GetTempFolder(), folder.path() + "/");
    EXPECT_EQ(form->Notes.edSubject->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(form->GetNoTray());
    // Ok turned NoTray on in the live window as well as in the store, so it is turned off again
    // before teardown.
    form->SetNoTray(false);
}

TEST_F(SettingsDialog, ARefusedValueLeavesTheStoreAndTheWindowAsTheyWere)
{
    const Store before = Snapshot();
    const std::string text = TextFile("notes.bmp");
    const std::string logo = form->Settings.FLogo;
    Run([&](TQxSettingsForm &d) {
        // Browse to a file that is no picture: refused, nothing changes.
        d.ChooseLogoFile = [&](std::string &name) {
            name = text;
            return true;
        };
        d.Button7->click();
        // boxes->shown keeps growing through the test, so the expected sizes 1, 2 and 3 mean
        // exactly one new message for each refusal.
        EXPECT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(d.UserLogoE->text().toStdString(), logo);
        EXPECT_EQ(form->Settings.FLogo, logo);
        // Typed in, with other changes: Ok says why and the dialog stays open.
        d.PackTape->click();
        // Valid changes made along with the bad logo. The checks after the run prove that a
        // refusal keeps these out too: packing stays "YES" and the interval stays 3, not 70.
        d.InstantRewindSE->setValue(70);
        d.UserLogoE->setText(QString::fromStdString(text));
        d.Button1->click();
        EXPECT_TRUE(d.isVisible());
        // ASSERT, because back() on an empty list is undefined. If it fails, only this lambda ends
        // and Run closes the dialog.
        ASSERT_EQ(boxes->shown.size(), 2u);
        EXPECT_TRUE(boxes->shown.back().text.contains(QString::fromStdString(text)));
        // A link that would open a local file is refused the same way.
        d.UserLogoE->clear();
        d.UserURLE->setText(QStringLiteral("file:///etc/passwd"));
        d.Button1->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(boxes->shown.size(), 3u);
        d.Button4->click();
    });
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(form->Settings.FPackCassette, "YES");
    EXPECT_EQ(form->Settings.FInstantRewindInterval, 3);
}

TEST_F(SettingsDialog, WheelEditStaysWithinItsBoundsAsTyped)
{
    Run([&](TQxSettingsForm &d) {
        d.MouseWheelStepME->selectAll();
        // The keys arrive one at a time. 2 and 25 are within bounds, and the last digit makes 250,
        // which the edit replaces with 100 while the user is still typing.
        QTest::keyClicks(d.MouseWheelStepME, QStringLiteral("250"));
        EXPECT_EQ(d.MouseWheelStepME->text(), QStringLiteral("100"));
        EXPECT_EQ(form->Settings.FMouseWheelStep, 100);
        // Another digit put into 100 gives a number above 100 wherever the cursor stands, so both
        // the text and the step must stay at 100.
        QTest::keyClicks(d.MouseWheelStepME, QStringLiteral("77"));
        EXPECT_EQ(d.MouseWheelStepME->text(), QStringLiteral("100"));
        EXPECT_EQ(form->Settings.FMouseWheelStep, 100);
        d.MouseWheelStepME->selectAll();
        // Emptying the edit does not leave it empty: the text and the step both go to 10 at once.
        QTest::keyClick(d.MouseWheelStepME, Qt::Key_Backspace);
        EXPECT_EQ(d.MouseWheelStepME->text(), QStringLiteral("10"));
        EXPECT_EQ(form->Settings.FMouseWheelStep, 10);
        d.MouseWheelStepME->selectAll();
        // Neither the letter nor the minus sign may have an effect. The step comes out as 3, not
        // as -3 and not as the 10 that text without a number gives.
        QTest::keyClicks(d.MouseWheelStepME, QStringLiteral("x-3"));
        EXPECT_EQ(form->Settings.FMouseWheelStep, 3);
        d.Button1->click();
    });
    EXPECT_EQ(form->ReadSetting("MouseWheelStep"), "3");
}

TEST_F(SettingsDialog, AMissingLogoShowsTheSkinsOwnAndDefaultThenCancelKeepsItsLogo)
{
    // The skin may have no Logo.bmp that can be read. The image is then null and the size
    // comparison further down is skipped.
    const QImage skinLogo(QString::fromStdString(form->SkinPicturePath("Logo.bmp")));
    Run([&](TQxSettingsForm &d) {
        // A path that does not exist is not refused, unlike a file that exists but is no picture.
        // Ok closes the dialog and falls back to MakerShortName, and the cleared link falls back
        // to DefaultUserURL.
        d.UserLogoE->setText(QString::fromStdString(docs.path() + "/gone.bmp"));
        d.UserURLE->clear();
        d.Button1->click();
    });
    EXPECT_EQ(form->Settings.FLogo, MakerShortName);
    EXPECT_EQ(form->ReadSetting("Logo"), MakerShortName);
    EXPECT_EQ(form->Settings.FUserURL, DefaultUserURL);
    EXPECT_EQ(form->Panel.UserBMP->toolTip(), QString::fromLatin1(MakerShortName));
    if (!skinLogo.isNull()) {
        EXPECT_EQ(form->Panel.UserBMP->Picture().Image().size(), skinLogo.size());
    }

    // Gives the settings a logo of the user's own, so that the Default button has something to
    // replace.
    form->Settings.FLogo = Picture("mine.bmp");
    Run([&](TQxSettingsForm &d) {
        d.Button2->click();
        EXPECT_EQ(d.UserLogoE->text(), QString::fromLatin1(MakerShortName));
        EXPECT_EQ(d.UserURLE->text(), QString::fromLatin1(DefaultUserURL));
        EXPECT_TRUE(d.rbSystemTempFolder->isChecked());
        EXPECT_FALSE(d.edTempFolder->isEnabled());
        EXPECT_EQ(d.labFName->text(), QStringLiteral("Arial"));
        EXPECT_EQ(d.labFStyle->text(), QStringLiteral("Normal"));
        EXPECT_EQ(d.MicSensSlider->value(), 1);
        d.Button4->click();
    });
    // The logo set by Default reaches form->Settings straight away, so Cancel does not bring
    // mine.bmp back.
    EXPECT_EQ(form->Settings.FLogo, MakerShortName);
}

TEST_F(SettingsDialog, AReadOnlyWorkingFolderIsNotKept)
{
    TempDir folder;
    ScopedFakeDisk disk;
    // The folder really exists on disk; only the fake disk reports it as read-only. So the
    // fallback is caused by the read-only state and not by a missing folder.
    disk->readOnly.insert(folder.path());
    Run([&](TQxSettingsForm &d) {
        d.ChooseTempFolder = [&](const std::string &) { return std::optional<std::string>(folder.path()); };
        d.rbCustomTempFolder->click();
        d.btnTempFolderBrowse->click();
        // Browse takes the folder without objection. It is Ok that drops it, and quietly: the
        // dialog closes and the selection becomes tfmCurrent, stored as "CUR".
        EXPECT_EQ(d.edTempFolder->text().toStdString(), folder.path());
        d.Button1->click();
    });
    EXPECT_EQ(form->Settings.FTempFolderSelection, tfmCurrent);
    EXPECT_EQ(form->ReadSetting("TempFolderSelection"), "CUR");
    EXPECT_NE(form->GetTempFolder(), folder.path() + "/");
}

TEST_F(SettingsDialog, FontCancelKeepsWhatIsShownAndDefaultFontIsArialEight)
{
    Run([&](TQxSettingsForm &d) {
        d.ChooseFont = [](TEditedFont &f) {
            f.Name = "DejaVu Sans Mono";
            f.Size = 20;
            return true;
        };
        d.btnSelFont->click();
        EXPECT_EQ(d.labFSize->text(), QStringLiteral("20"));
        // The chooser cancelled after the user had picked another font in it.
        d.ChooseFont = [](TEditedFont &f) {
            // The stub alters the font it was given and then returns false. The dialog must
            // therefore ignore what was written into the argument unless the chooser returns true.
            f.Name = "DejaVu Serif";
            return false;
        };
        d.btnSelFont->click();
        EXPECT_EQ(d.labFName->text(), QStringLiteral("DejaVu Sans Mono"));
        EXPECT_EQ(d.EditedFont().Name, "DejaVu Sans Mono");
        d.ChooseColor = [](uint32_t &) { return false; };
        d.shFColor->click();
        // A cancelled colour chooser leaves the colour at 0, the value the font had before.
        EXPECT_EQ(d.EditedFont().Color, 0u);
        d.Button1->click();
    });
    EXPECT_EQ(form->Settings.FDefaultFontName, "DejaVu Sans Mono");
    EXPECT_EQ(form->Settings.FDefaultFontSize, 20);
    Run([&](TQxSettingsForm &d) {
        EXPECT_EQ(d.labFName->text(), QStringLiteral("DejaVu Sans Mono"));
        d.btnDefFont->click();
        // A default-constructed TEditedFont is what the button restores. The stored values below
        // spell it out: Arial, size 8, charset 255, which the label shows as "Default".
        EXPECT_EQ(d.EditedFont(), TEditedFont{});
        EXPECT_EQ(d.labFCharset->text(), QStringLiteral("Default"));
        d.Button1->click();
    });
    EXPECT_EQ(form->ReadSetting("DefaultFont.Name"), "Arial");
    EXPECT_EQ(form->ReadSetting("DefaultFont.Size"), "8");
    EXPECT_EQ(form->ReadSetting("DefaultFont.Charset"), "255");
}

TEST_F(SettingsDialog, OpensFromTheThreeMenusAndNotWhilePlaying)
{
    for (const char *item : {"Settings1", "Settings2", "Settings3"}) {
        // Not every item need be a child of the window, so one that is not found there is looked
        // up in the tray's popup menu.
        auto *action = form->findChild<QAction *>(QString::fromLatin1(item));
        if (!action && form->Tray.PopupMenu1)
            action = form->Tray.PopupMenu1->findChild<QAction *>(QString::fromLatin1(item));
        ASSERT_NE(action, nullptr) << item;
        bool opened = false;
        // Run cannot be used here, because it opens the dialog by calling Settings1Click itself
        // and would bypass the menu item.
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<TQxSettingsForm *>(QApplication::activeModalWidget())) {
                opened = true;
                EXPECT_EQ(d->windowTitle(), QStringLiteral("Settings"));
                d->Button4->click();
            }
        });
        // trigger() does nothing on a disabled action, so the item is enabled whatever state the
        // window left it in.
        action->setEnabled(true);
        action->trigger();
        EXPECT_TRUE(opened) << item;
    }
    form->FPlaying = true;
    bool opened = false;
    // Should the dialog open after all, this closes it, so the test fails instead of hanging in
    // the modal loop.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<TQxSettingsForm *>(QApplication::activeModalWidget())) {
            opened = true;
            d->Button4->click();
        }
    });
    form->Settings1Click();
    // With no dialog there was no event loop to run the timer. It must fire here, while the local
    // variable opened that it refers to still exists.
    QApplication::processEvents();
    form->FPlaying = false;
    EXPECT_FALSE(opened);
}

TEST(SettingsDialogLayouts, MixerLayoutAndLibraryLayoutWithTheDevicePoll)
{
    TKIVForm form;
    {
        TQxSettingsForm mixer(form);
        EXPECT_FALSE(mixer.LibraryMode());
        // The order of the controls must match the order of the entries in MixerTops, since the
        // two arrays are compared position by position. The library layout below uses the same
        // order.
        const int tops[8] = {mixer.Label6->y(), mixer.MicSensSlider->y(), mixer.Label5->y(), mixer.Label4->y(),
                             mixer.Label1->y(), mixer.MicVolSlider->y(), mixer.Label3->y(), mixer.Label2->y()};
        EXPECT_TRUE(std::equal(tops, tops + 8, TQxSettingsForm::MixerTops));
        // isHidden is used because the dialog has not been shown: isVisible would be false for
        // every child, including those that belong to the layout.
        EXPECT_TRUE(mixer.labInDev->isHidden());
        EXPECT_TRUE(mixer.btnInDevs->isHidden());
        EXPECT_TRUE(mixer.btnDevs->isHidden());
        EXPECT_TRUE(mixer.MuteMicrophoneCB->isHidden());
        EXPECT_EQ(mixer.MasterVolumeRB->text(), QStringLiteral("Master"));
        EXPECT_EQ(mixer.WaveVolumeRB->text(), QStringLiteral("Wave Out"));
        EXPECT_EQ(mixer.WaveVolumeRB->width(), mixer.MasterVolumeRB->width());
        EXPECT_EQ(mixer.labInDev->text(), QStringLiteral("<device>"));
    }

    DynamicLibrary fake;
    // Loading the same path twice gives one copy of the library in the process. The levels set
    // through this handle are therefore the ones the form sees, and kills() counts the calls the
    // form makes.
    ASSERT_TRUE(fake.Load(QUORVEL_FAKE_VVOL)) << fake.Error();
    auto configure = fake.Function<void (*)(int32_t, float, float, float)>("FakeConfigure");
    auto kills = fake.Function<int (*)()>("FakeKillCalls");
    ASSERT_TRUE(configure && kills);
    configure(1, 0.5f, 0.25f, 0.5f);
    form.InitVolumeLibrary(QUORVEL_FAKE_VVOL);
    ASSERT_TRUE(form.Volume.FUseVVol);
    TQxSettingsForm library(form);
    EXPECT_TRUE(library.LibraryMode());
    const int tops[8] = {library.Label6->y(), library.MicSensSlider->y(), library.Label5->y(), library.Label4->y(),
                         library.Label1->y(), library.MicVolSlider->y(), library.Label3->y(), library.Label2->y()};
    EXPECT_TRUE(std::equal(tops, tops + 8, TQxSettingsForm::LibraryTops));
    EXPECT_FALSE(library.labInDev->isHidden());
    EXPECT_EQ(library.labInDev->text(), QString::fromUtf8("Microphone \u00e9"));
    EXPECT_EQ(library.WaveVolumeRB->text(), QStringLiteral("Quorvel"));
    // The output device's name of 260 characters is cut to the button.
    const QString shown = library.MasterVolumeRB->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
    // The 20 pixels are the part of the radio button's width that its round mark takes from the
    // text.
    EXPECT_LE(library.fontMetrics().horizontalAdvance(shown), library.MasterVolumeRB->width() - 20);
    // Device names in any script reach the Unicode label and radio button whole; an "&" in a
    // device name is shown, not taken as an accelerator mark.
    for (const std::u16string name : {u"\u9ea6\u514b\u98ce \U0001F3A4", u"Line & Mic \u0416"}) {
        library.ShowInDeviceName(name);
        EXPECT_EQ(library.labInDev->GetCaption(), name);
        library.ShowOutDeviceName(name);
        EXPECT_EQ(library.MasterVolumeRB->GetCaption(), name);
    }
    EXPECT_FALSE(library.labInDev->ShowAccelChar());
    // Shown: the recording level from the library, and the first poll restarts the library.
    library.show();
    // Half of the range up to 65535 is 32767.5, which is cut to 32767. It matches a configured
    // level of 0.5.
    EXPECT_EQ(library.MicVolSlider->value(), 32767);
    EXPECT_TRUE(library.timerInDev->isActive());
    EXPECT_EQ(kills(), 1);
    // The timer's handler is called directly, so a second poll happens without waiting for the
    // interval.
    library.timerInDevTimer();
    EXPECT_EQ(kills(), 1); // the same devices: no restart
    library.hide();
    EXPECT_FALSE(library.timerInDev->isActive());
    // The form lets go of the library here, since fake was declared after form and is therefore
    // destroyed before it.
    form.ReleaseVolumeLibrary();
}

TEST(SettingsDialogMixer, TheSliderWritesTheUsersMovesOnlyAndFollowsTheCard)
{
    using C = FakeMixer;
    // Points at a mixer that the form owns, so it may be used only inside the block below, while
    // the form is alive.
    FakeMixer *fake = nullptr;
    const auto previous = TKIVForm::MixerFactory;
    TKIVForm::MixerFactory = [&fake] {
        auto m = std::make_unique<FakeMixer>();
        FakeMixer::Destination out{{"Master", 2, {C::Volume({40000, 40000})}}, {{"Wave", 2, {C::Volume({1000, 1000})}}}};
        // The microphone's own 5000 is the level the slider must show, not the 30000 of the
        // capture line above it. The input side is destination 1 in the list.
        FakeMixer::Destination in{{"Capture", 2, {C::Volume({30000, 30000})}}, {{"Mic", 1, {C::Volume({5000}, true)}}}};
        m->destinations = {out, in};
        fake = m.get();
        return std::unique_ptr<Mixer>(std::move(m));
    };
    {
        TKIVForm form;
        // The factory is static and shared by all windows, so it is put back as soon as this form
        // has its mixer. A later failed ASSERT then cannot leave the fake behind for other tests.
        TKIVForm::MixerFactory = previous;
        ASSERT_NE(fake, nullptr);
        QxSettingsForm = new TQxSettingsForm(form, &form);
        TQxSettingsForm &d = *QxSettingsForm;
        const int before = fake->writes;
        d.show();
        EXPECT_EQ(d.MicVolSlider->value(), 5000);
        // Showing the dialog moves the slider to 5000 by program. That must not be written back to
        // the card, or merely opening the dialog would count as a change by the user.
        EXPECT_EQ(fake->writes, before);
        d.MicVolSlider->setValue(20000); // as the user's drag does
        EXPECT_EQ(fake->writes, before + 1);
        EXPECT_EQ(form.Volume.FInVolume, 20000);
        fake->ChangeFromElsewhere(1, 0, 0, {1234});
        EXPECT_EQ(d.MicVolSlider->value(), 1234);
        EXPECT_EQ(fake->writes, before + 1);
        // The volume type changes at once and reads the new source's level.
        d.MasterVolumeRB->click();
        EXPECT_TRUE(form.Settings.FVolumeMaster);
        EXPECT_EQ(form.Volume.FOutVolume, 40000);
        d.WaveVolumeRB->click();
        EXPECT_FALSE(form.Settings.FVolumeMaster);
        EXPECT_EQ(form.Volume.FOutVolume, 1000);
        // Deleted while the form it refers to still exists. The check after the block shows that
        // destroying the dialog also resets the global pointer to null.
        delete QxSettingsForm;
    }
    EXPECT_EQ(QxSettingsForm, nullptr);
}

namespace {
// A double click as the window system delivers it: press, release, double click, release.
void DoubleClick(QWidget *widget, QPoint at)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}
} // namespace

TEST(DatePicker, ADoubleClickOnADayChoosesItAndOneOnTheMonthArrowDoesNot)
{
    TDateForm picker(nullptr);
    picker.SetDate(EncodeDate(2024, 3, 1));
    picker.show();
    // The sizes and the click positions below count only once the window is really on the screen
    // and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    // Sized around the calendar.
    EXPECT_EQ(picker.Panel2->width(), picker.MonthCalendar1->width() + 2);
    EXPECT_EQ(picker.width(), picker.MonthCalendar1->width() + 10);
    EXPECT_EQ(picker.btnCancel->x(), picker.btnOk->x() + picker.btnOk->width() + 8);

    // This is the object name Qt gives the arrow button inside its calendar widget.
    auto *next = picker.MonthCalendar1->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
    ASSERT_NE(next, nullptr);
    DoubleClick(next, next->rect().center());
    EXPECT_TRUE(picker.isVisible());
    // Only "no longer March" is checked, because a double click may move the calendar by more than
    // one month.
    EXPECT_NE(picker.MonthCalendar1->monthShown(), 3);

    // The arrow left another month on show, so the page goes back to March before the 15th is
    // looked for.
    picker.MonthCalendar1->setCurrentPage(2024, 3);
    auto *view = picker.MonthCalendar1->findChild<QTableView *>();
    ASSERT_NE(view, nullptr);
    QModelIndex day15;
    // The grid also shows days of the neighbouring months, but these come from the end of February
    // and the start of April, so "15" can only be the day in March.
    for (int r = 0; r < view->model()->rowCount() && !day15.isValid(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c)
            if (view->model()->index(r, c).data().toString() == QStringLiteral("15"))
                day15 = view->model()->index(r, c);
    ASSERT_TRUE(day15.isValid());
    // Item views take mouse events on their viewport, and visualRect gives positions in its
    // coordinates.
    DoubleClick(view->viewport(), view->visualRect(day15).center());
    EXPECT_FALSE(picker.isVisible());
    // 1 is the value of QDialog::Accepted, so the double click counts as Ok.
    EXPECT_EQ(picker.result(), 1);
    EXPECT_EQ(picker.GetDate(), EncodeDate(2024, 3, 15));
}

TEST(DatePicker, StaysOnTheScreen)
{
    const QRect screen(1280, 0, 1024, 768); // a second screen to the right
    struct Case {
        QRect window;
        QPoint kept;
    };
    // The screen covers x from 1280 up to 2304 and y from 0 up to 768. The second case gives 2304
    // - 200 = 2104 and 768 - 180 = 588. In the last case 2304 - 1200 = 1104 lies left of the
    // screen, so the left and top edges must win over the right and bottom ones.
    const Case cases[] = {
        {{1300, 100, 200, 180}, {1300, 100}},   // inside: stays
        {{2200, 700, 200, 180}, {2104, 588}},   // past the right and bottom edges
        {{1000, -50, 200, 180}, {1280, 0}},     // on the other screen's side, above
        {{1300, 100, 1200, 900}, {1280, 0}},    // larger than the screen: its corner stays on it
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDateForm::KeptOnScreen(c.window, screen), c.kept) << c.window.x() << "," << c.window.y();
}
