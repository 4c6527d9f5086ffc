/*
 * Checks how TKIVForm loads, saves and migrates the user's settings, and what a start of the
 * program writes to the store and to the desktop's entry files. The tests work on real hive files:
 * they plant text through Registry, build a form or call LoadSettings, compare its fields, then
 * save and read the text back. Hive files, desktop entries and the global RecordMode outlive a
 * single test, so tests that read the store clear it first. The clearing has to come before a form
 * is built, because the constructor already reads and writes the store.
 */
#include "app/KIVMainForm.h"
#include "app/SettingsKeys.h"
#include "app/DesktopIntegration.h"
#include "app/StartUp.h"
#include "fakes/PlantedNames.h"
#include "fakes/ScriptedDialogs.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const std::string Key = SettingsKeyPath("4.5");

// Deleting the hive files themselves, not single values, also drops old version keys, migration
// marks and the document type. A file that does not exist is no error here, since the result of
// remove is ignored. Desktop entry files are not touched.
void clearStore()
{
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::CurrentUser)));
    QFile::remove(QString::fromStdString(Registry::HiveFile(Hive::ClassesRoot)));
}

// The marker keeps an absent value apart from one stored as empty text, which the tests for
// deleted values depend on.
std::string stored(const std::string &name) { return Registry::ReadString(Hive::CurrentUser, Key, name).value_or("<missing>"); }

std::string yes(bool b) { return b ? "true" : "false"; }

// How often the user's settings file was written while run ran: each write renames a finished
// copy onto it.
int CountStoreWrites(const std::function<void()> &run)
{
    // The watch is set on the folder, not the file: a rename puts a new file under the old name,
    // so a watch on the old file would miss the later ones.
    const std::string file = Registry::HiveFile(Hive::CurrentUser);
    const std::string folder = file.substr(0, file.rfind('/'));
    // After clearStore on a fresh machine the folder may not exist yet, and inotify_add_watch
    // fails on a missing path.
    QDir().mkpath(QString::fromStdString(folder));
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0 || inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO) < 0) {
        ADD_FAILURE() << "inotify";
        return -1;
    }
    run();
    int writes = 0;
    // The kernel fills the buffer with inotify_event records, so it needs their alignment for the
    // cast below.
    alignas(inotify_event) char buffer[8192];
    // The descriptor is non-blocking, so once the queued events are used up read returns -1 and
    // the loop ends instead of waiting for more.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        for (char *at = buffer; at < buffer + n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // Other files may be renamed in the same folder; comparing with the last part of the
            // path counts the hive file alone. len is 0 when an event carries no name.
            if (event->len && std::string(event->name) == file.substr(file.rfind('/') + 1))
                ++writes;
            // Records vary in length: each is the fixed header plus len bytes of padded name, so
            // stepping by sizeof alone would land inside a name.
            at += sizeof(inotify_event) + event->len;
        }
    ::close(fd);
    return writes;
}

struct Case {
    const char *name;
    // Turns the loaded field into text, so that one table can hold flags, numbers and strings.
    std::function<std::string(TKIVForm &)> field;
    std::string whenMissing; // also expected for the empty text
    const char *text;        // a stored text that is not the default
    std::string whenSet;
    const char *savedBack;   // what SaveSettings writes after loading text (nullptr: not saved there)
};

} // namespace

// Gives each test a form built on an empty store. TearDown leaves the store as the test left it;
// the next SetUp clears it.
class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearStore();
        form = std::make_unique<TKIVForm>();
    }
    void TearDown() override { form.reset(); }
    std::unique_ptr<TKIVForm> form;
};

TEST_F(Settings, EveryValueReadsItsDefaultWhenMissingOrEmptyAndKeepsItsTextWhenSet)
{
    const std::string folder = form->FDefaultFolder;
    // Some rows show that loading and saving is not a plain copy. "yes" in OFFShortcutsExEnabled
    // loads as true and is saved as "ON"; "Italic, Bold" loads as 3 and is saved in the fixed
    // order "Bold, Italic"; AutoCreate stays false even for "ON" and is saved as "OFF".
    // TranscriptionRewind is stored in tenths, so "7" loads as 0.7 and the lambda rounds it back
    // to 7. A CurrentFolder that does not exist gives the default folder.
    const Case cases[] = {
        {"CurrentSkin", [](TKIVForm &f) { return f.Settings.FSkinName + "|" + f.Settings.FSkinFile; }, "Default|Default.set", "Blue", "Blue|Blue.set", nullptr},
        {"MSpeed", [](TKIVForm &f) { return std::to_string(f.Settings.FTickerSpeed); }, "0", "Fast", "2", nullptr},
        {"MDirection", [](TKIVForm &f) { return std::to_string(f.Settings.FTickerDirection); }, "0", "None", "2", nullptr},
        {"VolumeType", [](TKIVForm &f) { return yes(f.Settings.FVolumeMaster); }, "false", "Master", "true", "Master"},
        {"OFFShortcuts", [](TKIVForm &f) { return std::to_string(f.Settings.FOFFShortcuts); }, "0", "2", "2", "2"},
        {"OFFShortcutsEnabled", [](TKIVForm &f) { return yes(f.Settings.FOFFShortcutsEnabled); }, "false", "ON", "true", "ON"},
        {"OFFShortcutsEx", [](TKIVForm &f) { return std::to_string(f.Settings.FOFFShortcutsEx); }, "0", "1", "1", "1"},
        {"OFFShortcutsExEnabled", [](TKIVForm &f) { return yes(f.Settings.FOFFShortcutsExEnabled); }, "false", "yes", "true", "ON"},
        {"AutoCreate", [](TKIVForm &f) { return yes(f.Settings.FAutoCreate); }, "false", "ON", "false", "OFF"},
        {"AutoRun", [](TKIVForm &f) { return yes(f.Settings.FAutoRun); }, "true", "OFF", "false", "OFF"},
        {"MicSense", [](TKIVForm &f) { return std::to_string(f.Settings.FMicSense); }, "1", "7", "7", "7"},
        {"MouseWheelStep", [](TKIVForm &f) { return std::to_string(f.Settings.FMouseWheelStep); }, "10", "25", "25", "25"},
        {"OpenQxForm", [](TKIVForm &f) { return yes(f.Settings.FOpenQxForm); }, "true", "OFF", "false", "OFF"},
        {"PackCassette", [](TKIVForm &f) { return f.Settings.FPackCassette; }, "YES", "NO", "NO", "NO"},
        {"NoTray", [](TKIVForm &f) { return yes(f.Settings.FNoTray); }, "false", "YES", "true", "YES"},
        {"AutoRewindOnStop", [](TKIVForm &f) { return yes(f.Settings.FAutoRewindOnStop); }, "true", "OFF", "false", "OFF"},
        {"InstantRewindInterval", [](TKIVForm &f) { return std::to_string(f.Settings.FInstantRewindInterval); }, "3", "15", "15", "15"},
        {"LoopMessage", [](TKIVForm &f) { return yes(f.Settings.FLoopMessage); }, "false", "YES", "true", "YES"},
        {"DefaultFont.Name", [](TKIVForm &f) { return f.Settings.FDefaultFontName; }, "Arial", "Courier New", "Courier New", "Courier New"},
        {"DefaultFont.Style", [](TKIVForm &f) { return std::to_string(*f.Settings.FDefaultFontStyle); }, "0", "Italic, Bold", "3", "Bold, Italic"},
        {"DefaultFont.Size", [](TKIVForm &f) { return std::to_string(f.Settings.FDefaultFontSize); }, "8", "12", "12", "12"},
        {"DefaultFont.Charset", [](TKIVForm &f) { return std::to_string(f.Settings.FDefaultFontCharset); }, "255", "204", "204", "204"},
        {"DefaultFont.Color", [](TKIVForm &f) { return std::to_string(f.Settings.FDefaultFontColor); }, "0", "255", "255", "255"},
        {"NewFileType", [](TKIVForm &f) { return yes(f.Settings.FNewFileTypeOgg); }, "false", "OGG", "true", nullptr},
        {"NewOggQuality", [](TKIVForm &f) { return std::to_string(f.Settings.FNewOggQuality); }, "3", "9", "9", nullptr},
        {"TempFolderSelection", [](TKIVForm &f) { return std::to_string(f.Settings.FTempFolderSelection); }, "0", "SYS", "1", "SYS"},
        {"Transcription", [](TKIVForm &f) { return yes(f.Settings.FTranscription); }, "false", "YES", "true", "YES"},
        {"TranscriptionLength", [](TKIVForm &f) { return std::to_string(f.Settings.FTranscriptionLength); }, "5", "9", "9", "9"},
        {"TranscriptionPause", [](TKIVForm &f) { return std::to_string(f.Settings.FTranscriptionPause); }, "12", "30", "30", "30"},
        {"TranscriptionRewind", [](TKIVForm &f) { return std::to_string(std::lround(f.Settings.FTranscriptionRewind * 10)); }, "10", "7", "7", "7"},
        {"CurrentFolder", [](TKIVForm &f) { return f.FCurrentFolder; }, folder, "/nonexistent/x/", folder, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // SaveSettings at the end of the previous row wrote values for other names too; without
        // this the "missing" check would find one of them.
        clearStore();
        form->LoadSettings();
        EXPECT_EQ(c.field(*form), c.whenMissing) << "missing";
        Registry::WriteString(Hive::CurrentUser, Key, c.name, "");
        form->LoadSettings();
        EXPECT_EQ(c.field(*form), c.whenMissing) << "empty";
        Registry::WriteString(Hive::CurrentUser, Key, c.name, c.text);
        form->LoadSettings();
        EXPECT_EQ(c.field(*form), c.whenSet) << "set";
        // Rows with nullptr are checked for loading only.
        if (c.savedBack) {
            form->SaveSettings();
            EXPECT_EQ(stored(c.name), c.savedBack);
        }
    }
}

TEST_F(Settings, BadNumbersAndWordsFallBackWithoutTouchingOtherValues)
{
    // The rows cover different ways to be wrong: not a number ("abc", "two"), not a whole number
    // in plain digits ("0.3", "1e9"), outside the accepted range ("-4", "11") and an unknown word
    // ("Turbo"). Each gives the same default that a missing value gives, not the nearest allowed
    // one: NewOggQuality "11" becomes 3, not a clipped maximum.
    const struct { const char *name, *text; std::function<int(TKIVForm &)> field; int expected; } cases[] = {
        {"MouseWheelStep", "0", [](TKIVForm &f) { return f.Settings.FMouseWheelStep; }, 10},
        {"MouseWheelStep", "abc", [](TKIVForm &f) { return f.Settings.FMouseWheelStep; }, 10},
        {"MouseWheelStep", "-4", [](TKIVForm &f) { return f.Settings.FMouseWheelStep; }, 10},
        {"InstantRewindInterval", "0.3", [](TKIVForm &f) { return f.Settings.FInstantRewindInterval; }, 3},
        {"MicSense", "1e9", [](TKIVForm &f) { return f.Settings.FMicSense; }, 1},
        {"OFFShortcuts", "two", [](TKIVForm &f) { return f.Settings.FOFFShortcuts; }, 0},
        // Key sets the shortcut dialog cannot write are its default set.
        {"OFFShortcuts", "5", [](TKIVForm &f) { return f.Settings.FOFFShortcuts; }, 0},
        {"OFFShortcutsEx", "-3", [](TKIVForm &f) { return f.Settings.FOFFShortcutsEx; }, 0},
        {"NewOggQuality", "11", [](TKIVForm &f) { return f.Settings.FNewOggQuality; }, 3},
        {"DefaultFont.Size", "0", [](TKIVForm &f) { return f.Settings.FDefaultFontSize; }, 8},
        {"MSpeed", "Turbo", [](TKIVForm &f) { return f.Settings.FTickerSpeed; }, 0},
        {"TempFolderSelection", "elsewhere", [](TKIVForm &f) { return int(f.Settings.FTempFolderSelection); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.text);
        clearStore();
        // Two good neighbours, both different from their defaults (1 and false), show that one bad
        // value does not make the load drop the rest. They go in before the row's own text, so
        // that the MicSense row can overwrite the first.
        Registry::WriteString(Hive::CurrentUser, Key, "MicSense", "5");
        Registry::WriteString(Hive::CurrentUser, Key, "LoopMessage", "YES");
        Registry::WriteString(Hive::CurrentUser, Key, c.name, c.text);
        form->LoadSettings();
        EXPECT_EQ(c.field(*form), c.expected);
        // In the MicSense row the "5" was replaced by "1e9", and the check above already expects
        // 1.
        if (std::string(c.name) != "MicSense") {
            EXPECT_EQ(form->Settings.FMicSense, 5);
        }
        EXPECT_TRUE(form->Settings.FLoopMessage);
    }
    // Any text but "NO" packs.
    Registry::WriteString(Hive::CurrentUser, Key, "PackCassette", "x");
    form->LoadSettings();
    form->SaveSettings();
    EXPECT_EQ(stored("PackCassette"), "YES");
}

// Unlike MouseWheelStep, where "-4" falls back to 10, these two take any whole number tried here,
// and "-3" must come back as "-3". Adding a range check to either would silently change what users
// have stored.
TEST_F(Settings, NumbersWithoutARangeComeBackAsStored)
{
    for (const char *name : {"MicSense", "InstantRewindInterval"})
        for (const char *text : {"5", "40", "250", "-3"}) {
            SCOPED_TRACE(std::string(name) + "=" + text);
            clearStore();
            Registry::WriteString(Hive::CurrentUser, Key, name, text);
            form->LoadSettings();
            form->SaveSettings();
            EXPECT_EQ(stored(name), text);
        }
}

TEST_F(Settings, SavingWritesTheStoreOnce)
{
    // This save stays outside the counted run, so that the count covers one save with one changed
    // value. SaveSettings writes many values, and all of them must reach the file in a single
    // rename.
    form->SaveSettings();
    const int writes = CountStoreWrites([&] {
        form->Settings.FMicSense = 7;
        form->SaveSettings();
    });
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored("MicSense"), "7");
}

// The field holds a fraction while the store holds whole tenths, and values such as 0.1 have no
// exact binary form, so a conversion that cuts instead of rounding could lose a step on each load
// and save. Zero is a real value here: "0" must stay "0" and not turn into the default of 10.
TEST_F(Settings, TranscriptionRewindSurvivesLoadAndSaveForEveryTenth)
{
    for (int tenths = 0; tenths <= 99; ++tenths) {
        Registry::WriteString(Hive::CurrentUser, Key, "TranscriptionRewind", std::to_string(tenths));
        form->LoadSettings();
        form->SaveSettings();
        ASSERT_EQ(stored("TranscriptionRewind"), std::to_string(tenths));
    }
}

TEST_F(Settings, WritableCurrentFolderIsKeptWithATrailingSlashAndLeavesNoProbe)
{
    const std::string dir = form->FDefaultFolder + "sub";
    // The folder has to exist and be writable, otherwise the load would fall back to the default
    // folder and the check would prove nothing about the slash.
    QDir().mkpath(QString::fromStdString(dir));
    Registry::WriteString(Hive::CurrentUser, Key, "CurrentFolder", dir);
    form->LoadSettings();
    EXPECT_EQ(form->FCurrentFolder, dir + "/");
    EXPECT_FALSE(FileExists(dir + "/~$mvkiv.tst"));
}

// The write probe takes a free name beside anything planted under its own in a shared folder, so
// the folder stays the current one and the planted thing is left alone.
TEST_F(Settings, APlantedProbeNameNeitherRedirectsNorRejectsTheCurrentFolder)
{
    planted::SharedFolder shared;
    planted::ForEach(shared.path(), {"~$mvkiv.tst"}, [&] {
        Registry::WriteString(Hive::CurrentUser, Key, "CurrentFolder", shared.path());
        form->LoadSettings();
        // The text is compared as a whole, so a fallback to the default folder or a path reached
        // through the planted name fails here.
        EXPECT_EQ(form->FCurrentFolder, shared.path());
    });
}

TEST(SettingsMigration, OlderVersionsAreCopiedOnceNewestLast)
{
    clearStore();
    // The keys are filled in the order 4.0, 4.3, 4.2, so the result cannot come from the order of
    // writing. The 4.0 values are copied first and 4.3 goes over them: MicSense is 4, then 6,
    // while OnlyIn40 survives because 4.3 has no such value.
    const std::string v40 = SettingsKeyPath("4.0"), v43 = SettingsKeyPath("4.3"), v42 = SettingsKeyPath("4.2");
    Registry::WriteString(Hive::CurrentUser, v40, "KIVPath", "C:\\old\\");
    Registry::WriteString(Hive::CurrentUser, v40, "MicSense", "4");
    Registry::WriteString(Hive::CurrentUser, v40, "OnlyIn40", "a");
    Registry::WriteString(Hive::CurrentUser, v43, "KIVPath", "C:\\newer\\");
    Registry::WriteString(Hive::CurrentUser, v43, "MicSense", "6");
    Registry::WriteString(Hive::CurrentUser, v42, "MicSense", "9"); // no KIVPath: not copied, kept
    {
        // The migration runs in the constructor. A 9 here would mean that the 4.2 key was copied
        // although it has no KIVPath.
        TKIVForm form;
        EXPECT_EQ(form.Settings.FMicSense, 6);
    }
    EXPECT_EQ(stored("OnlyIn40"), "a");
    // A copied key is removed, a skipped one stays.
    EXPECT_FALSE(Registry::KeyExists(Hive::CurrentUser, v40));
    EXPECT_FALSE(Registry::KeyExists(Hive::CurrentUser, v43));
    EXPECT_TRUE(Registry::KeyExists(Hive::CurrentUser, v42));
    // The mark for 4.2 is set as well, although nothing was copied from it: a version is looked at
    // once, whatever the outcome.
    for (const char *mark : {"OLDRegCopied40", "OLDRegCopied42", "OLDRegCopied43"})
        EXPECT_EQ(stored(mark), "YES");
    // A later start copies nothing again.
    Registry::WriteString(Hive::CurrentUser, v40, "KIVPath", "again");
    Registry::WriteString(Hive::CurrentUser, v40, "MicSense", "2");
    TKIVForm again;
    // The key for 4.0 is back with a KIVPath, so it would qualify for copying; the mark alone
    // holds it off, and since it is not copied it is not removed either.
    EXPECT_EQ(again.Settings.FMicSense, 6);
    EXPECT_TRUE(Registry::KeyExists(Hive::CurrentUser, v40));
}

TEST(SettingsStart, VersionHandleDocumentTypeAndAutostart)
{
    clearStore();
    TKIVForm form;
    // Nothing has been saved yet, so the values read from here to the desktop files were written
    // by the constructor.
    EXPECT_EQ(stored("KIVVer"), "4.5");
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, ProgramKeyPath(), "CurrentVersion").value_or(""), "4.5");
    EXPECT_EQ(Registry::ReadString(Hive::CurrentUser, ProgramKeyPath(), "CurrentBuild").value_or(""), "45081016");
    EXPECT_EQ(stored("KIVHandle"), form.HandleText());
    EXPECT_FALSE(form.HandleText().empty());
    EXPECT_EQ(Registry::ReadString(Hive::ClassesRoot, ".kiv", "").value_or(""), "kivfile");
    EXPECT_EQ(Registry::ReadString(Hive::ClassesRoot, "kivfile", "").value_or(""), "Morvanta KIV File");
    EXPECT_EQ(Registry::ReadString(Hive::ClassesRoot, "kivfile\\DefaultIcon", "").value_or(""),
              form.FProgramFolder + "kivdoc.ico,0");
    const std::string command = Registry::ReadString(Hive::ClassesRoot, "kivfile\\shell\\open\\command", "").value_or("");
    EXPECT_EQ(command.front(), '"');
    // The last four characters are the closing quote, a space and %1: the program path is quoted
    // as a whole, and the document follows outside the quotes.
    EXPECT_EQ(command.substr(command.size() - 4), "\" %1");
    EXPECT_TRUE(FileExists(DesktopIntegration::MimePackageFile()));
    EXPECT_TRUE(FileExists(DesktopIntegration::DesktopFile()));

    // Autostart follows AutoRun at save: on by default, removed when off.
    form.SaveSettings();
    EXPECT_TRUE(FileExists(DesktopIntegration::AutostartFile()));
    // value_or("") makes a missing value and an empty one fail alike. The Run value and the
    // autostart file must appear and vanish together.
    EXPECT_NE(Registry::ReadString(Hive::CurrentUser, RunKeyPath, RunValueName).value_or(""), "");
    form.Settings.FAutoRun = false;
    form.SaveSettings();
    EXPECT_FALSE(FileExists(DesktopIntegration::AutostartFile()));
    EXPECT_FALSE(Registry::ReadString(Hive::CurrentUser, RunKeyPath, RunValueName));
}

TEST(SettingsStart, EntriesOfAProgramThatIsGoneArePointedAtThisOneOrRemovedAtStart)
{
    const std::string gone = "/nonexistent/clone/build/test/bin/quorvel";
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    // Gives the Exec lines joined by "|", or an empty text when the file cannot be opened. An
    // empty text would pass a check that the gone path is absent, so each such check is paired
    // with one that this program's path is present.
    auto execOf = [](const std::string &file) {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')).filter(QStringLiteral("Exec=")).join("|").toStdString()
                                           : std::string();
    };
    for (const bool autoRun : {true, false}) {
        SCOPED_TRACE(autoRun);
        clearStore();
        {
            // The first form stores the AutoRun choice and is destroyed before the stale entries
            // are planted, because a start registers this program and would be overwritten by
            // them, not the other way round.
            TKIVForm first;
            first.WriteSetting("AutoRun", autoRun ? "ON" : "OFF");
        }
        ASSERT_TRUE(DesktopIntegration::SetAutostart(true, gone));
        ASSERT_TRUE(DesktopIntegration::RegisterDocumentType(gone, "/nonexistent/clone/kivdoc.png", "Morvanta KIV File"));
        TKIVForm form;
        EXPECT_NE(execOf(DesktopIntegration::DesktopFile()).find(self), std::string::npos);
        EXPECT_EQ(execOf(DesktopIntegration::DesktopFile()).find(gone), std::string::npos);
        // With AutoRun off the stale autostart entry is removed, not repointed; the document type
        // entry is repointed in both rounds.
        EXPECT_EQ(FileExists(DesktopIntegration::AutostartFile()), autoRun);
        if (autoRun) {
            EXPECT_NE(execOf(DesktopIntegration::AutostartFile()).find(self), std::string::npos);
            EXPECT_EQ(execOf(DesktopIntegration::AutostartFile()).find(gone), std::string::npos);
        }
    }
}

TEST(SettingsStart, FontStyleTexts)
{
    EXPECT_EQ(TKIVForm::FontStyleText(0), "Normal");
    // The text always lists the styles in one fixed order, while reading accepts them in any
    // order, as the next check shows.
    EXPECT_EQ(TKIVForm::FontStyleText(fsBold | fsUnderline | fsStrikeOut), "Bold, Underline, StrikeOut");
    EXPECT_EQ(TKIVForm::FontStyleFromText("StrikeOut,Italic"), fsItalic | fsStrikeOut);
    EXPECT_EQ(TKIVForm::FontStyleFromText("Normal"), 0);
    EXPECT_EQ(TKIVForm::FontStyleFromText(""), 0);
    // Commas, spaces, both together and quoted words all separate the names in the same way.
    for (const char *both : {"Bold,Italic", "Bold Italic", "Bold, Italic", "\"Bold\",Italic"})
        EXPECT_EQ(TKIVForm::FontStyleFromText(both), fsBold | fsItalic) << both;
    // Names match as whole words and by case, so neither "bold" nor "Boldface" counts as Bold, and
    // unknown words are skipped without an error.
    EXPECT_EQ(TKIVForm::FontStyleFromText("bold, Boldface, ITALIC"), 0);
}

TEST(SettingsStart, WindowPositionAndRecordModeAreReadAtStartAndBadTextFallsBack)
{
    // The two coordinates stand or fall together: "abc" with a good "120" gives (30, 30), not (30,
    // 120). A null pointer means the value is not written at all, as opposed to written empty.
    const struct { const char *x, *y; QPoint expected; } positions[] = {
        {nullptr, nullptr, {30, 30}},
        {"", "", {30, 30}},
        {"100", "120", {100, 120}},
        {"abc", "120", {30, 30}},
        {"99999999999", "120", {30, 30}}, // beyond a 32-bit number
        {"-5000", "-5000", {30, 30}},     // off every screen
    };
    for (const auto &p : positions) {
        SCOPED_TRACE(std::string(p.x ? p.x : "<missing>") + "," + (p.y ? p.y : "<missing>"));
        clearStore();
        if (p.x)
            Registry::WriteString(Hive::CurrentUser, Key, "KIVX", p.x);
        if (p.y)
            Registry::WriteString(Hive::CurrentUser, Key, "KIVY", p.y);
        // The position is read while the form is built, so each row needs a new form on a freshly
        // filled store.
        TKIVForm form;
        EXPECT_EQ(form.pos(), p.expected);
    }
    const struct { const char *text; TRecordMode expected; } modes[] = {
        {"", rmNOR}, {"VOR", rmVOR}, {"NOR", rmNOR}, {"vor", rmNOR}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.text);
        clearStore();
        // RecordMode is a global, not a member of the form, so the VOR row would otherwise leak
        // into the rows after it. The reset after the loop does the same for later tests.
        RecordMode = rmNOR;
        Registry::WriteString(Hive::CurrentUser, Key, "RecMode", m.text);
        TKIVForm form;
        EXPECT_EQ(RecordMode, m.expected);
    }
    RecordMode = rmNOR;
}

TEST(SettingsStart, ADamagedStoreStartsWithEveryReadableValueAndIsReportedOnce)
{
    clearStore();
    const QString file = QString::fromStdString(Registry::HiveFile(Hive::CurrentUser));
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Good lines stand before and after the bad ones, so reading must go on past damage. "KIVX" is
    // a sound line whose text is no number; the next line is not valid UTF-8; "NoTray" lacks its
    // closing quote and "[broken" its bracket.
    f.write("Quorvel settings 1\n\n[Software\\Morvanta\\Quorvel\\4.5]\n\"MicSense\"=\"5\"\n\"KIVX\"=\"12a\"\n"
            "\xff\xfe garbage\n\"LoopMessage\"=\"YES\"\n\"NoTray\"=\"YES\n[broken\n\"Orphan\"=\"1\"\n");
    f.close();
    // Catches message boxes in a list, so the test can count them and does not wait for a user.
    ScopedScriptedDialogs boxes;
    {
        TKIVForm form;
        ASSERT_FALSE(form.Window.FStartFailed);
        EXPECT_EQ(form.Settings.FMicSense, 5);
        EXPECT_TRUE(form.Settings.FLoopMessage);
        EXPECT_FALSE(form.Settings.FNoTray); // its line was cut short: the default
        EXPECT_EQ(form.pos(), QPoint(30, 30));
        EXPECT_TRUE(boxes->shown.empty()); // the constructor itself shows nothing
        ReportSettingsDamage(&form);
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].type, TMsgDlgType::mtWarning);
        EXPECT_TRUE(boxes->shown[0].text.contains("damaged")) << boxes->shown[0].text.toStdString();
        // The first call used up the report, so a second call adds no box.
        ReportSettingsDamage(&form);
        EXPECT_EQ(boxes->shown.size(), 1u);
        // Saving replaces the damaged file with a well-formed one, which the checks after this
        // block read.
        form.SaveSettings();
    }
    // The damaged original is kept for the user; the store now reads cleanly with its values.
    EXPECT_EQ(QFileInfo(file).dir().entryList({QStringLiteral("user.reg.damaged-*")}).size(), 1);
    EXPECT_EQ(stored("MicSense"), "5");
    EXPECT_EQ(stored("LoopMessage"), "YES");
    // The reads just above went to the rewritten file; had they met damage, a new report would be
    // waiting here.
    EXPECT_TRUE(Registry::TakeDamageReport().empty());
}

TEST(SettingsStart, DesktopEntriesQuoteAnyProgramPath)
{
    auto lines = [](const std::string &path) {
        QFile f(QString::fromStdString(path));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n') : QStringList();
    };
    // Quoting escapes " ` $ \, a "%" is doubled, then every backslash is doubled once more for
    // the string value; a line break never reaches the file.
    const std::string odd = "/opt/100% \"new\" $HOME`x`\\bin/quor\nvel";
    ASSERT_TRUE(DesktopIntegration::SetAutostart(true, odd));
    // Traced from odd: "100%" becomes 100%%; a quote gets one backslash from quoting and a second
    // from the string rule, so two stand before it; the single backslash becomes two, then four.
    // The line break is written as a backslash and the letter n, with one backslash, because it is
    // escaped at the string level alone.
    const QString exec = QStringLiteral("Exec=\"/opt/100%% \\\\\"new\\\\\" \\\\$HOME\\\\`x\\\\`\\\\\\\\bin/quor\\nvel\"");
    EXPECT_TRUE(lines(DesktopIntegration::AutostartFile()).contains(exec)) << lines(DesktopIntegration::AutostartFile()).join("|").toStdString();
    ASSERT_TRUE(DesktopIntegration::RegisterDocumentType(odd, "/icons/a\nb.png", "Morvanta KIV File"));
    const QStringList desktop = lines(DesktopIntegration::DesktopFile());
    // The field code stands after the closing quote with a single percent sign; doubled or quoted,
    // it would not be replaced by the document's path.
    EXPECT_TRUE(desktop.contains(exec + " %f")) << desktop.join("|").toStdString();
    EXPECT_TRUE(desktop.contains("Icon=/icons/a\\nb.png"));
    // A line break that got through would leave a line without a key in front, and the count would
    // come out short.
    EXPECT_EQ(desktop.filter(QRegularExpression("^[A-Za-z]+=")).size(), desktop.size() - 2); // header and final empty line
    // Takes the autostart entry for the made-up program away again, so it does not stay behind for
    // later tests.
    DesktopIntegration::SetAutostart(false, odd);
}

TEST(SettingsStart, AFirstStartWritesTheStoreOnce)
{
    clearStore();
    TKIVForm *form = nullptr;
    // The counted run spans the whole start, so the version values, the document name and the
    // ticker direction must share one rename. If the watch cannot be set, run is not called and
    // form stays null, which the next check catches.
    const int writes = CountStoreWrites([&] { form = OpenMainWindow(std::string()); });
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(writes, 1);
    // Everything the start wrote is there.
    EXPECT_EQ(stored("KIVVer"), "4.5");
    EXPECT_EQ(stored("CurrentKIVFile"), form->Doc().CurrentKIVFile);
    EXPECT_EQ(stored("MDirection"), "Left");
    // The stream is closed while the form still exists, as the document belongs to it.
    form->Doc().CloseCassetteStream();
    delete form;
}

TEST(SettingsStart, ChangesKeptForTheEndOfABatchGoOnTopOfOtherProcessesWrites)
{
    clearStore();
    // Written outside a batch, so it is in the file at once and the section that the other process
    // edits below already exists.
    Registry::WriteString(Hive::CurrentUser, Key, "Kept", "1");
    const std::string file = Registry::HiveFile(Hive::CurrentUser);
    {
        Registry::Batch batch;
        Registry::WriteString(Hive::CurrentUser, Key, "MicSense", "4");
        Registry::DeleteValue(Hive::CurrentUser, Key, "Kept");
        EXPECT_EQ(stored("MicSense"), "4"); // seen at once by this process
        EXPECT_EQ(stored("Kept"), "<missing>");
        // Another process writes meanwhile: it does not see the batch yet.
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        f.close();
        // The pending change shows through stored, yet the file on disk does not have it.
        EXPECT_FALSE(text.contains("MicSense"));
        const QByteArray section = "[" + QByteArray::fromStdString(Key) + "]\n";
        // Without this section the replace below would change nothing, and the test would no
        // longer imitate a second writer.
        ASSERT_TRUE(text.contains(section));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(text).replace(section, section + "\"NewKIVCassette\"=\"a.kiv\"\n"));
        f.close();
    }
    // The batch ended with the block above. Its changes were applied to the file as it was then,
    // not to the contents seen when the batch began: MicSense is added, Kept is gone, and the
    // other writer's NewKIVCassette is still there. Writing back an earlier snapshot would lose
    // that last value.
    EXPECT_EQ(stored("MicSense"), "4");
    EXPECT_EQ(stored("Kept"), "<missing>");
    EXPECT_EQ(stored("NewKIVCassette"), "a.kiv");
}
