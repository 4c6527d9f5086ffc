// The settings dialog's rules that need no window: the device-name shortening, the wheel edit,
// the checks before Ok, the order of Ok's steps, and the charset table.
#include "app/MainSettings.h"
#include "app/SettingsChoice.h"
#include "app/SettingsDeviceName.h"
#include "app/SettingsOk.h"
#include "app/SettingsScripts.h"
#include "fakes/TempDir.h"
#include "skins/SkinFiles.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {
// Every character is 10 pixels wide.
int tenEach(const QString &text) { return int(text.size()) * 10; }
} // namespace

TEST(SettingsRules, DeviceNamesLoseTheirSuffixAndAreCutToTheWidthAndTheCuttingEnds)
{
    struct Case {
        const char *name;
        int width;
        const char *shown;
    };
    // Only the last part in brackets is dropped, so "(hw:0)" survives when "(analog)" follows it.
    // At 10 pixels a character, 100 pixels hold ten: seven letters and the three dots. Width 40
    // leaves one letter, and at 35 even "H..." is too wide.
    const Case cases[] = {
        {"Speakers (Realtek High Definition Audio)", 1000, "Speakers"},
        {"Built-in Audio (hw:0) (analog)", 1000, "Built-in Audio (hw:0)"},
        {"Microphone", 100, "Microphone"},
        {"Microphone Array", 100, "Microph..."},  // 16 -> 15 -> ... -> 10 characters
        {"Headset", 40, "H..."},
        {"Headset", 35, "..."},                    // nothing fits: "..." and the loop ends
        {"Headset", 0, "..."},
        {"Headset", -30, "..."},                   // a radio button narrower than its 20-pixel mark
        {"", -5, "..."},
        {"  (only a suffix)", 1000, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShortenDeviceName(QString::fromUtf8(c.name), c.width, tenEach), QString::fromUtf8(c.shown))
            << c.name << " in " << c.width;
    // A name of 260 characters in a narrow control still ends.
    EXPECT_EQ(ShortenDeviceName(QString(260, QLatin1Char('x')), 55, tenEach), QStringLiteral("xx..."));
}

TEST(SettingsRules, WheelEditKeepsTheStepBetweenOneAndAHundred)
{
    struct Case {
        const char *typed;
        int step;
        const char *shown; // nullptr: the edit keeps what was typed
    };
    // The two ends differ: too large a number becomes 100, but zero becomes 10 and not the lower
    // bound 1. Empty text and text that is no number give 10 as well. Spaces around a number are
    // ignored, and the edit keeps them.
    const Case cases[] = {
        {"250", 100, "100"}, {"9999", 100, "100"}, {"100", 100, nullptr}, {"", 10, "10"},
        {"0", 10, "10"},     {"0000", 10, "10"},   {"10", 10, nullptr},   {"5", 5, nullptr},
        {"1", 1, nullptr},   {" 42 ", 42, nullptr}, {"x", 10, "10"},
    };
    for (const Case &c : cases) {
        const TWheelStep step = WheelStepFromText(c.typed);
        EXPECT_EQ(step.Step, c.step) << c.typed;
        EXPECT_EQ(step.Text.has_value(), c.shown != nullptr) << c.typed;
        // Both are tested so that a mismatch, already reported by the line above, does not go on
        // to read an empty optional or a null pointer.
        if (step.Text && c.shown) {
            EXPECT_EQ(*step.Text, c.shown) << c.typed;
        }
    }
}

TEST(SettingsRules, OnlyPicturesAndWebOrMailLinksAreTaken)
{
    TempDir dir;
    const std::string text = dir.path() + "/notes.bmp";
    QFile f(QString::fromStdString(text));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no picture");
    f.close();
    auto exists = [](const std::string &p) { return QFile::exists(QString::fromStdString(p)); };
    // Stands in for the picture check by path alone: everything but notes.bmp counts as a picture.
    // Only the existence check looks at the real disk.
    auto picture = [&](const std::string &p) { return p != text; };
    // The checks return a refusal or nothing, so EXPECT_FALSE means the value is accepted. An
    // empty logo and MakerShortName pass, although neither names a picture file.
    EXPECT_FALSE(CheckLogo("", exists, picture));
    EXPECT_FALSE(CheckLogo(MakerShortName, exists, picture));
    EXPECT_FALSE(CheckLogo(dir.path() + "/missing.bmp", exists, picture)); // Ok falls back to the skin's logo
    const auto refused = CheckLogo(text, exists, picture);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->field, TSettingsRefusal::Logo);
    EXPECT_NE(refused->message.find(text), std::string::npos);

    // Spaces around an address are ignored, a space inside it is allowed, and an address starting
    // with www needs no scheme.
    for (const char *good : {"", "https://example.org/", "http://example.org/a b", "mailto:me@example.org", "www.example.org",
                             " www.example.org/lectures "})
        EXPECT_FALSE(CheckUserURL(good)) << good;
    // "localhost" has neither a scheme nor www in front and is refused, as are schemes other than
    // http, https and mailto.
    for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://example.org/",
                            "localhost"})
        EXPECT_TRUE(CheckUserURL(bad)) << bad;
    // An address without a scheme is kept as an https link; the others as typed.
    EXPECT_EQ(UserURLFromText(" www.example.org/lectures "), "https://www.example.org/lectures");
    EXPECT_EQ(UserURLFromText("http://example.org/"), "http://example.org/");
    EXPECT_EQ(UserURLFromText("mailto:me@example.org"), "mailto:me@example.org");

    TSettingsChoice choice;
    choice.Logo = text;
    choice.UserURL = "file:///etc/passwd";
    // Both fields are bad here and only one refusal comes back, so the logo is checked first. Once
    // it is cleared, the link is the one reported.
    EXPECT_EQ(CheckSettingsChoice(choice, exists, picture)->field, TSettingsRefusal::Logo);
    choice.Logo.clear();
    EXPECT_EQ(CheckSettingsChoice(choice, exists, picture)->field, TSettingsRefusal::UserURL);
}

namespace {

// A main window in memory that writes down what Ok asks of it.
struct RecordingHost {
    // Holds only the calls that change something, in the order they came. Reads and the questions
    // about files and folders are left out, so the expected list stays independent of how often
    // they are asked.
    std::vector<std::string> calls;
    std::map<std::string, std::string> store;
    std::set<std::string> files, folders, readOnly, pictures;
    // The functions returned here capture this, so the RecordingHost must outlive them and stay
    // where it is.
    TSettingsOkHost host()
    {
        TSettingsOkHost h;
        h.SaveSettings = [this] { calls.push_back("SaveSettings"); };
        // Indexing adds an empty entry for an unknown name, so a setting that was never written
        // reads as "".
        h.ReadSetting = [this](const std::string &n) { return store[n]; };
        h.WriteSetting = [this](const std::string &n, const std::string &v) {
            calls.push_back("Write " + n + "=" + v);
            store[n] = v;
        };
        h.FileExists = [this](const std::string &p) { return files.count(p) > 0; };
        h.DirectoryExists = [this](const std::string &p) { return folders.count(p) > 0; };
        h.IsReadOnlyFolder = [this](const std::string &p) { return readOnly.count(p) > 0; };
        // The call is recorded even when it fails. The result tells whether the path is among the
        // pictures that can be shown.
        h.ShowTitlePicture = [this](const std::string &p) {
            calls.push_back("Picture " + p);
            return pictures.count(p) > 0;
        };
        h.ShowSkinLogo = [this] { calls.push_back("SkinLogo"); };
        h.SetTitleHint = [this](const std::string &hint) { calls.push_back("Hint " + hint); };
        h.SetNoTray = [this](bool v) { calls.push_back(std::string("NoTray ") + (v ? "on" : "off")); };
        h.ApplyNotesFont = [this] { calls.push_back("Font"); };
        h.MoveWorkingFiles = [this] { calls.push_back("Move"); };
        return h;
    }
};

} // namespace

TEST(SettingsRules, OkStoresFirstSettlesTheTitleImageCopiesTheValuesMovesTheFilesAndStoresAgain)
{
    RecordingHost r;
    r.files = {"/pics/logo.bmp"};
    r.pictures = {"/pics/logo.bmp"};
    r.folders = {"/work/"};
    TMainSettings settings;
    TSettingsChoice choice;
    choice.Logo = "/pics/logo.bmp";
    choice.UserURL = "https://example.org/";
    choice.VolumeMaster = true;
    choice.OpenQxForm = false;
    choice.PackTape = false;
    choice.NoTray = true;
    choice.MicSense = 7;
    choice.AutoRewindOnStop = false;
    choice.InstantRewindInterval = 42;
    choice.Font = {"DejaVu Serif", 14, fsBold | fsItalic, 204, 0x0000FF};
    choice.TempFolderSelection = tfmCustom;
    choice.TempFolder = "/work/";
    RunSettingsOk(choice, settings, r.host());

    // The whole list is compared, so an extra, missing or reordered call fails the test. The logo
    // and link are written before the picture is shown, the hint follows the picture, and the
    // second SaveSettings comes last, after the working files have moved.
    const std::vector<std::string> expected = {
        "SaveSettings", "Write Logo=/pics/logo.bmp", "Write UserURL=https://example.org/", "Picture /pics/logo.bmp",
        "Hint https://example.org/", "NoTray on", "Font", "Move", "SaveSettings"};
    EXPECT_EQ(r.calls, expected);
    EXPECT_EQ(settings.FLogo, "/pics/logo.bmp");
    EXPECT_EQ(settings.FUserURL, "https://example.org/");
    EXPECT_TRUE(settings.FVolumeMaster);
    EXPECT_FALSE(settings.FOpenQxForm);
    // The choice holds a bool, but the setting is text: false becomes "NO".
    EXPECT_EQ(settings.FPackCassette, "NO");
    EXPECT_EQ(settings.FMicSense, 7);
    EXPECT_FALSE(settings.FAutoRewindOnStop);
    EXPECT_EQ(settings.FInstantRewindInterval, 42);
    EXPECT_EQ(EditedFontOf(settings), choice.Font);
    EXPECT_EQ(settings.FTempFolderSelection, tfmCustom);
    EXPECT_EQ(settings.FTempFolderCustom, "/work/");
    EXPECT_TRUE(settings.FMoveTempFiles);
}

TEST(SettingsRules, MissingLogoEmptyLinkAndUnusableFolderFallBack)
{
    RecordingHost r;
    r.folders = {"/cdrom/"};
    // The folder exists but cannot be written to. The selection falls back to tfmCurrent, while
    // the path itself is still remembered in FTempFolderCustom.
    r.readOnly = {"/cdrom/"};
    TMainSettings settings;
    TSettingsChoice choice;
    choice.Logo = "/gone/logo.bmp";
    choice.UserURL = "";
    choice.TempFolderSelection = tfmCustom;
    choice.TempFolder = "/cdrom/";
    RunSettingsOk(choice, settings, r.host());
    EXPECT_EQ(settings.FLogo, MakerShortName);
    EXPECT_EQ(r.store["Logo"], MakerShortName);
    EXPECT_EQ(settings.FUserURL, DefaultUserURL);
    EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), "SkinLogo"), r.calls.end());
    // When the skin's logo is shown, the hint is MakerShortName and not the link, although the
    // link has fallen back to DefaultUserURL.
    EXPECT_NE(std::find(r.calls.begin(), r.calls.end(), std::string("Hint ") + MakerShortName), r.calls.end());
    EXPECT_EQ(settings.FTempFolderSelection, tfmCurrent);
    EXPECT_EQ(settings.FTempFolderCustom, "/cdrom/");

    // A skin that keeps its own logo: the user's picture is remembered but not shown.
    RecordingHost kept;
    // The picture exists and could be shown, so the only reason left for not showing it is
    // FSkinUserLogo being false.
    kept.files = kept.pictures = {"/pics/logo.bmp"};
    TMainSettings fixed;
    fixed.FSkinUserLogo = false;
    TSettingsChoice own;
    own.Logo = "/pics/logo.bmp";
    RunSettingsOk(own, fixed, kept.host());
    EXPECT_EQ(std::count(kept.calls.begin(), kept.calls.end(), "Picture /pics/logo.bmp"), 0);

    // The folder choice as kept.
    EXPECT_EQ(KeptTempFolderSelection(tfmCustom, false, false), tfmCurrent);
    // The two flags say whether the folder exists and whether it is read-only. A read-only folder
    // gives tfmCurrent for both choices. A missing one does so only for tfmCustom; tfmSystem is
    // kept.
    EXPECT_EQ(KeptTempFolderSelection(tfmCustom, true, true), tfmCurrent);
    EXPECT_EQ(KeptTempFolderSelection(tfmSystem, true, true), tfmCurrent);
    EXPECT_EQ(KeptTempFolderSelection(tfmSystem, false, false), tfmSystem);
    EXPECT_EQ(KeptTempFolderSelection(tfmCustom, true, false), tfmCustom);
}

TEST(SettingsRules, CharsetsHaveScriptNamesAndWritingSystemsBothWays)
{
    EXPECT_EQ(CharsetScriptName(204), QStringLiteral("Cyrillic"));
    EXPECT_EQ(CharsetScriptName(0), QStringLiteral("Western"));
    // Charset 1 has no script name, so callers must be ready for an empty string.
    EXPECT_TRUE(CharsetScriptName(1).isEmpty());
    EXPECT_EQ(CharsetWritingSystem(161), QFontDatabase::Greek);
    EXPECT_FALSE(CharsetWritingSystem(255)); // OEM: no script of its own
    EXPECT_EQ(WritingSystemCharset(QFontDatabase::Cyrillic), uint8_t(204));
    // Zero is a real charset, the Western one. The result is an optional, so it stays distinct
    // from the empty answer that QFontDatabase::Any gets below.
    EXPECT_EQ(WritingSystemCharset(QFontDatabase::Latin), uint8_t(0));
    EXPECT_FALSE(WritingSystemCharset(QFontDatabase::Any));
    // Charset 255 has no writing system, as checked above, so the label falls back to "Default".
    EXPECT_EQ(FontScriptLabel(QStringLiteral("Arial"), 255), QStringLiteral("Default"));
}
