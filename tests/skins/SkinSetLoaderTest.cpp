// Loading skin sets into a window: the shipped Default skin, failures at each kind of key, the
// title image settings, the fallback to another skin and the message when none loads.
#include "recorder/FifoWatchdog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QStandardPaths>
#include <map>
#include <random>

#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "SkinnedWindow.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"
#include "skins/SkinFiles.h"
#include "skins/SkinFont.h"
#include "skins/SkinIniFile.h"
#include "skins/SkinSetLoader.h"
#include "skins/SkinValues.h"

namespace {

// The source tree's data folder (fixtures live in tests/fixtures; data/ is two levels up).
const std::string DataFolder =
    QDir::cleanPath(QStringLiteral(QUORVEL_FIXTURES_DIR "/../../data")).toStdString() + "/";

// Plays both roles the loader needs, settings host and progress display, so the tests pass the
// same object twice. It records what it is told and shows nothing.
struct FakeHost : SkinLoadHost, IProgress {
    // A name that was not set reads as an empty string, because operator[] adds an empty entry.
    // That entry does not count as a write.
    std::string ReadSetting(const std::string &name) override { return settings[name]; }
    void WriteSetting(const std::string &name, const std::string &value) override
    {
        settings[name] = value;
        // The names are logged apart from the values, so a write that leaves a value unchanged is
        // still noticed.
        writes.push_back(name);
    }
    void RefreshTicker(const SkinWindowState &state) override
    {
        ++refreshes;
        // The colour is taken at the moment of the call, which lets a test prove that the state
        // was filled before the refresh and not after it.
        refreshColour = state.TickerColor[0];
    }
    void Begin(const std::string &caption, int64_t maximum) override
    {
        this->caption = QString::fromStdString(caption);
        this->maximum = static_cast<int>(maximum);
        open = true;
    }
    // Steps are turned into absolute positions by adding to the last entry, starting from 0: after
    // a position of 3, Advance(1) records 4. Both kinds of report can so share one list.
    void Advance(int64_t units) override { progress.push_back(progress.empty() ? int(units) : progress.back() + int(units)); }
    void SetPosition(int64_t position) override { progress.push_back(static_cast<int>(position)); }
    void End() override { open = false; }

    std::map<std::string, std::string> settings;
    std::vector<std::string> writes;
    int refreshes = 0;
    std::string refreshColour;
    QString caption;
    int maximum = 0;
    // True between Begin and End; a load that fails must still bring it back to false.
    bool open = false;
    std::vector<int> progress;
};

// A program folder holding copies of the Default skin under the given names.
struct SkinFolder {
    explicit SkinFolder(std::initializer_list<const char *> names = {"Default"})
    {
        QDir().mkpath(QString::fromStdString(dir.path() + "/Skin"));
        for (const char *name : names)
            copySkin(name);
    }
    // Each copy has the Default skin's bitmaps and values. Only the section header changes, so
    // that the set file, the folder and the section all carry the copy's name.
    void copySkin(const std::string &name)
    {
        const QString target = QString::fromStdString(skin(name));
        QDir().mkpath(target);
        const QDir source(QString::fromStdString(DataFolder + "Skin/Default"));
        for (const QString &file : source.entryList(QDir::Files))
            QFile::copy(source.filePath(file), target + "/" + file);
        std::string text = readFile(DataFolder + "Skin/Default.set");
        const size_t at = text.find("[Default]");
        // The 9 is the length of "[Default]". Without that header in the text, replace would throw
        // std::out_of_range, so a changed data file cannot go unnoticed.
        text.replace(at, 9, "[" + name + "]");
        writeFile(folder() + "Skin/" + name + ".set", text);
    }
    std::string folder() const { return dir.path() + "/"; }
    std::string skin(const std::string &name) const { return folder() + "Skin/" + name; }
    // Replaces the value of one key of a skin's definition.
    void setKey(const std::string &name, const std::string &key, const std::string &value)
    {
        const std::string path = folder() + "Skin/" + name + ".set";
        std::string text = readFile(path);
        // The line break in front and the "=" behind keep a key from matching inside a longer one.
        // The search minds case and allows no blank before the "=", so keys must be given as the
        // data file spells them. A failed assertion leaves only this helper; the calling test goes
        // on.
        const size_t at = text.find("\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        // Relies on CRLF line ends. For "\nNor=1,1\r\n" found at 0, end is 8 and the 7 characters
        // from position 1 are replaced, leaving both line breaks in place.
        const size_t end = text.find('\r', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
        writeFile(path, text);
    }
    static std::string readFile(const std::string &path)
    {
        QFile f(QString::fromStdString(path));
        // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand
        // in a function that returns a string.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
        return f.readAll().toStdString();
    }
    static void writeFile(const std::string &path, const std::string &text)
    {
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    TempDir dir;
};

bool load(SkinnedWindow &w, FakeHost &host, const std::string &programFolder, const std::string &name,
          SkinSetLoader **out = nullptr)
{
    // The loader outlives this function so that a test can read FailedKey, Progress and State
    // through out. The next call replaces it, so the pointer is good only until then.
    static std::unique_ptr<SkinSetLoader> last;
    last = std::make_unique<SkinSetLoader>(&w.window, host, host);
    last->ProgramFolder = programFolder;
    last->SkinName = name;
    last->SkinFile = name + ".set";
    if (out)
        *out = last.get();
    return last->Load(QStringLiteral("Loading..."));
}

} // namespace

TEST(SkinSetLoader, DefaultSkinPlacesEveryControl)
{
    SkinnedWindow w;
    FakeHost host;
    SkinSetLoader *loader = nullptr;
    // The loader pointer is set before Load runs, so a failure can name the key it stopped at.
    ASSERT_TRUE(load(w, host, DataFolder, "Default", &loader)) << loader->FailedKey << ": " << loader->FailureText;

    // Every key of the shipped definition is where the control ended up.
    SkinIniFile ini;
    ASSERT_TRUE(ini.Load(DataFolder + "Skin/Default.set"));
    // A key missing from the definition gives the single item "0", which the readers below reject
    // with an exception, so it cannot pass as a control at 0, 0.
    auto items = [&](const char *key) { return SplitCommaText(ini.ReadString("Default", key, "0")); };
    // Pairs of definition key and control name. They often differ, as with "Settings" for
    // moreButton or "FastRewind" for rewSButton.
    const std::pair<const char *, const char *> buttons[] = {
        {"Nor", "norButton"}, {"Vor", "vorButton"}, {"Pause", "PauseButton"}, {"Play", "playButton"},
        {"Record", "recButton"}, {"Stop", "stopButton"}, {"Settings", "moreButton"}, {"FastRewind", "rewSButton"},
        {"Rewind", "rewButton"}, {"Forward", "forwButton"}, {"FastForward", "forwEButton"}, {"Off", "exitButton"},
        {"VolPlusButton", "VolPlusButton"}, {"VolMinusButton", "VolMinusButton"}, {"Del", "delButton"},
        {"File", "fileButton"}, {"Edit", "editButton"}, {"Options", "optionsButton"}, {"Help", "helpButton"},
        {"Save", "saveButton"}, {"Print", "printButton"}, {"Send", "sendButton"}, {"Bold", "boldButton"},
        {"Italic", "italicButton"}, {"Underline", "underlineButton"}, {"Left", "leftButton"},
        {"Center", "centerButton"}, {"Right", "rightButton"}};
    for (const auto &[key, name] : buttons) {
        const SkinPosition p = ReadSkinPosition(items(key));
        auto *button = w.get<TProImage>(name);
        EXPECT_EQ(button->pos(), QPoint(p.Left, p.Top)) << name;
        EXPECT_FALSE(button->Picture().Empty()) << name;
        // A button's key gives only left and top; its size comes from the loaded picture.
        EXPECT_EQ(button->size(), QSize(button->Picture().Width(), button->Picture().Height())) << name;
        // Every button has its active twin of the same size.
    }
    const std::pair<const char *, const char *> bounds[] = {
        {"VolumeIndicatorPos", "CGauge1"}, {"TickerTapeS", "mname"}, {"MessageLabelS", "message"},
        {"CountLabelS", "Count"}, {"GraphicAnalyserS", "PaintBox1"}, {"GraphicAnalyserLineS", "Shape2"},
        {"UserBMP", "UserBMP"}, {"FontNameCombo", "cmFontName"}, {"FontSizeCombo", "cmFontSize"},
        {"ClassEdit", "edClass"}, {"DateEdit", "edDate"}, {"SubjectEdit", "edSubject"},
        {"ProfessorEdit", "edProfessor"}, {"DigestRTF", "reDigest"}, {"NotesRTF", "reNotes"}};
    for (const auto &[key, name] : bounds) {
        const SkinBounds b = ReadSkinBounds(items(key));
        // QRect takes width before height, the reverse of the order in the definition's text.
        EXPECT_EQ(w.get(name)->geometry(), QRect(b.Left, b.Top, b.Width, b.Height)) << name;
    }
    // Literal numbers, since the loops above read the expected values with ReadSkinPosition and
    // ReadSkinBounds and would miss a mistake made there. Left and top come from the key, 34 x 30
    // from the picture.
    EXPECT_EQ(w.get("playButton")->geometry(), QRect(86, 184, 34, 30));
    EXPECT_FALSE(w.get("PaintBox1")->isHidden());

    // Background: the window takes KIVA.bmp's size and the 53-point outline.
    EXPECT_EQ(w.window.size(), QSize(641, 461));
    EXPECT_EQ(w.background->geometry(), w.window.rect());
    // The alignment is set again once a load succeeds; after a failed load the background is left
    // at alNone.
    EXPECT_EQ(w.background->Align(), alClient);
    // The outline covers one pixel less than the window in each direction: 640 x 460 of 641 x 461.
    EXPECT_EQ(w.window.mask().boundingRect(), QRect(0, 0, 640, 460));

    // Colours and state.
    EXPECT_EQ(loader->State.TickerColor[0], std::to_string(0x80FF80) + "%");
    EXPECT_EQ(w.ticker->Color(), QColor(0x0C, 0x12, 0x18));
    EXPECT_EQ(w.message->FontColor(), QColor(0xFF, 0xD0, 0x60));
    EXPECT_EQ(w.count->palette().color(QPalette::WindowText), QColor(0x60, 0xFF, 0x90));
    EXPECT_EQ(loader->State.GraphicAnalyserBGColor, 0x18140Au);
    EXPECT_EQ(w.get("Shape2")->property("BrushColor").value<QColor>(), QColor(0x40, 0xFF, 0x80));
    EXPECT_EQ(w.get("CGauge1")->property("ForeColor").value<QColor>(), QColor(0x40, 0xC0, 0xFF));
    EXPECT_TRUE(w.ticker->font().bold());
    EXPECT_TRUE(loader->State.SkinUserLogo);
    // The host has no "Logo" or "UserURL" setting, so both read as empty. The skin's own logo and
    // the default link then apply, and the tooltip shows the logo's name instead of a link.
    EXPECT_EQ(loader->State.Logo, "Morvanta");
    EXPECT_EQ(loader->State.UserURL, DefaultUserURL);
    EXPECT_EQ(w.userBMP->toolTip(), "Morvanta");
    // One refresh for the whole load, not one for each colour key.
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(host.refreshColour, loader->State.TickerColor[0]); // the new colours apply

    // Progress: 1 .. 45, then closed; the transcription mark centred beside the counter.
    ASSERT_EQ(host.progress.size(), 46u);
    EXPECT_EQ(host.progress.back(), 45);
    EXPECT_EQ(host.maximum, 45);
    EXPECT_EQ(host.caption, "Loading...");
    EXPECT_FALSE(host.open);
    // The mark counts as 10 pixels high and shares the message's left edge. A message 22 high
    // would put it 6 lower than the message's top; an odd remainder is cut off.
    EXPECT_EQ(w.mark->pos(), QPoint(w.message->x(), w.message->y() + (w.message->height() - 10) / 2));
}

TEST(SkinSetLoader, EveryButtonHasBothPicturesOfOneSize)
{
    const std::string folder = DataFolder + "Skin/Default/";
    // The spelling here need not match the files on disk, because FindFileNoCase resolves each
    // name.
    const char *const bases[] = {"Play", "Pause", "Rec", "Stop", "More", "Backward", "Forward", "FastBackward",
                                 "FastForward", "Off", "VolPlus", "VolMinus", "nor", "vor", "File", "Edit",
                                 "Options", "Help", "Save", "Print", "Send", "del", "SBold", "SItalic",
                                 "SUnderline", "JLeft", "JCenter", "JRight", "InfoOK"};
    for (const char *base : bases) {
        TPicture normal, active;
        ASSERT_NO_THROW(normal.LoadFromFile(FindFileNoCase(folder, std::string(base) + "M.bmp"))) << base;
        ASSERT_NO_THROW(active.LoadFromFile(FindFileNoCase(folder, std::string(base) + "A.bmp"))) << base;
        // A button is sized to its picture when the skin is loaded, so a twin of another size
        // would not fit it.
        EXPECT_EQ(normal.Image().size(), active.Image().size()) << base;
    }
    TPicture background;
    background.LoadFromFile(FindFileNoCase(folder, "KIVA.BMP"));
    EXPECT_EQ(background.Image().size(), QSize(641, 461));
    // The audio editor's picture: 420 x 120, 32 bits with alpha, bottom row first.
    const std::string tga = SkinFolder::readFile(folder + "Editor.tga");
    // An 18-byte header and four bytes for each pixel, 201618 bytes in all, so there is neither an
    // identification text nor a colour map nor a footer.
    ASSERT_EQ(tga.size(), 18u + 420u * 120u * 4u);
    // Type 2 is uncompressed true colour.
    EXPECT_EQ(tga[2], 2);
    // Width and height are stored low byte first: 420 is A4 01. The casts matter where char is
    // signed, as A4 would otherwise turn negative and spoil the sum.
    EXPECT_EQ(static_cast<uint8_t>(tga[12]) | static_cast<uint8_t>(tga[13]) << 8, 420);
    EXPECT_EQ(static_cast<uint8_t>(tga[14]) | static_cast<uint8_t>(tga[15]) << 8, 120);
    EXPECT_EQ(tga[16], 32);
    // The low four bits give 8 alpha bits; the clear bit 5 means that the bottom row comes first.
    EXPECT_EQ(tga[17], 8);
}

TEST(SkinSetLoader, RecordModeChoosesTheModePictures)
{
    TPicture norActive, vorActive;
    norActive.LoadFromFile(DataFolder + "Skin/Default/norA.bmp");
    vorActive.LoadFromFile(DataFolder + "Skin/Default/vorA.bmp");
    // Comparing with nor and !nor checks both directions: the chosen mode's button shows its
    // active picture and the other button must not.
    for (const bool nor : {true, false}) {
        SkinnedWindow w;
        FakeHost host;
        SkinSetLoader loader(&w.window, host, host);
        loader.ProgramFolder = DataFolder;
        loader.SkinName = "Default";
        loader.SkinFile = "Default.set";
        // The mode has to be set before Load, which picks the pictures. The load helper builds and
        // runs its loader in one go, so it cannot be used here.
        loader.RecordModeNOR = nor;
        ASSERT_TRUE(loader.Load("Loading..."));
        EXPECT_EQ(w.get<TProImage>("norButton")->Picture().Image() == norActive.Image(), nor);
        EXPECT_EQ(w.get<TProImage>("vorButton")->Picture().Image() == vorActive.Image(), !nor);
    }
}

TEST(SkinSetLoader, FailuresStopAtTheirKey)
{
    // A row damages either a key or a file. The reported key can differ from the damaged one: a
    // bad TickerTapeTextColor2 is reported as "TickerTapeColor", and a missing Logo.bmp as
    // "UserBMP".
    const struct {
        const char *key;
        const char *value;      // nullptr: remove a file instead
        const char *removeFile; // a bitmap to delete
        const char *failsAt;
        int progress;
    } cases[] = {
        {"Play", "86", nullptr, "Play", 6},
        {"VolumeIndicatorPos", "1, 2, x, 4", nullptr, "VolumeIndicatorPos", 2},
        {"TickerTapeFont", "Arial, 9, Bold", nullptr, "TickerTapeFont", 17},
        {"TickerTapeTextColor2", "XYZ", nullptr, "TickerTapeColor", 16},
        {"GraphicAnalyserBGColor", "12345G", nullptr, "GraphicAnalyserColors", 26},
        {"NotesRTF", "1, 2, 3", nullptr, "NotesRTF", 45},
        {nullptr, nullptr, "DelM.bmp", "Del", 31},
        {nullptr, nullptr, "Logo.bmp", "UserBMP", 24},
        {nullptr, nullptr, "KIVA.bmp", "KIVA.BMP", 45},
    };
    for (const auto &c : cases) {
        // A fresh folder for each row, so that one row's damage does not reach the next.
        SkinFolder folder;
        if (c.key) {
            folder.setKey("Default", c.key, c.value);
        }
        if (c.removeFile) {
            ASSERT_TRUE(QFile::remove(QString::fromStdString(FindFileNoCase(folder.skin("Default") + "/", c.removeFile))));
        }
        SkinnedWindow w;
        FakeHost host;
        // This file does not exist, so the skin's own logo is needed, and removing Logo.bmp really
        // makes the load fail. It also gives the load a stored value that it must not overwrite.
        host.settings["Logo"] = "/somewhere/else.bmp";
        SkinSetLoader *loader = nullptr;
        EXPECT_FALSE(load(w, host, folder.folder(), "Default", &loader)) << c.failsAt;
        EXPECT_EQ(loader->FailedKey, c.failsAt);
        // NotesRTF and KIVA.BMP both stop at 45, since the background comes after the last counted
        // step; only FailedKey tells the two apart.
        EXPECT_EQ(loader->Progress, c.progress) << c.failsAt;
        EXPECT_FALSE(host.open) << c.failsAt;
        EXPECT_EQ(w.background->Align(), alNone) << c.failsAt; // stays without alignment
        EXPECT_TRUE(host.writes.empty()) << c.failsAt;           // the logo settings stay
    }

    // Blocks before the failure stay applied, those after it are not run.
    SkinFolder folder;
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.skin("Default") + "/delM.bmp")));
    SkinnedWindow w;
    FakeHost host;
    EXPECT_FALSE(load(w, host, folder.folder(), "Default"));
    EXPECT_EQ(w.get("VolMinusButton")->pos(), QPoint(116, 222));
    EXPECT_EQ(w.get("delButton")->pos(), QPoint(14, 250)); // placed before its bitmap failed
    // File comes after Del in the loading order, so this button was never moved.
    EXPECT_EQ(w.get("fileButton")->pos(), QPoint(0, 0));
    // The window still has the size it had before the load, because the background that would
    // resize it is loaded last.
    EXPECT_EQ(w.window.size(), QSize(388, 322));
}

TEST(SkinSetLoader, MissingDefinitionFailsAtTheFirstKey)
{
    SkinnedWindow w;
    FakeHost host;
    SkinSetLoader *loader = nullptr;
    // The missing file itself is not reported. Every key reads as "0", and "Nor", the first one
    // loaded, needs two items and fails.
    EXPECT_FALSE(load(w, host, DataFolder, "NoSuchSkin", &loader));
    EXPECT_EQ(loader->FailedKey, "Nor");
}

TEST(SkinSetLoader, SwitchedBoundsAndLargeKeys)
{
    SkinFolder folder;
    folder.setKey("Default", "GraphicAnalyserS", "1, 2, 3, 4, off");
    // The order is left, top, height, width, so this is a ticker 50 wide and 40 high.
    folder.setKey("Default", "TickerTapeL", "20, 30, 40, 50");
    SkinnedWindow w;
    // An unusual rectangle set beforehand shows that "off" hides the control and ignores the four
    // numbers, rather than applying them to a hidden control.
    w.get("PaintBox1")->setGeometry(5, 6, 7, 8);
    FakeHost host;
    ASSERT_TRUE(load(w, host, folder.folder(), "Default"));
    EXPECT_TRUE(w.get("PaintBox1")->isHidden());
    EXPECT_EQ(w.get("PaintBox1")->geometry(), QRect(5, 6, 7, 8));
    EXPECT_EQ(w.ticker->geometry(), QRect(14, 44, 614, 22)); // 96 pixels per inch: the S key

    SkinnedWindow large;
    SkinSetLoader loader(&large.window, host, host);
    loader.ProgramFolder = folder.folder();
    loader.SkinName = loader.SkinFile = "Default";
    loader.SkinFile += ".set";
    // With both values at 120 the L key is used in place of the S key.
    loader.FormPPI = 120;
    loader.ScreenPPI = 120;
    ASSERT_TRUE(loader.Load("Loading..."));
    EXPECT_EQ(large.ticker->geometry(), QRect(20, 30, 50, 40));
}

TEST(SkinSetLoader, AHighResolutionScreenKeepsTheWindowsLayoutAndShrinksItsFonts)
{
    SkinFolder folder;
    folder.setKey("Default", "TickerTapeL", "20, 30, 40, 50");
    folder.setKey("Default", "TickerTapeFont", "Arial, 9, Bold, off");
    SkinnedWindow w;
    FakeHost host;
    SkinSetLoader loader(&w.window, host, host);
    loader.ProgramFolder = folder.folder();
    loader.SkinName = loader.SkinFile = "Default";
    loader.SkinFile += ".set";
    // Only the screen's resolution is given here and FormPPI is left alone. In contrast to the
    // test above, the layout stays with the S key, although an L key is present, and the font gets
    // smaller.
    loader.SetScreenPPI(120);
    ASSERT_TRUE(loader.Load("Loading..."));
    EXPECT_EQ(w.ticker->geometry(), QRect(14, 44, 614, 22)) << "the small-size key";
    EXPECT_EQ(w.ticker->font().pointSize(), 7) << "9 x 96 / 120, truncated";
}

TEST(SkinSetLoader, AScaledDesktopIsAHighResolutionScreen)
{
    // The result is the product of both numbers, so 96 x 1.25 counts the same as a plain 120. If
    // either is 0, the answer is 96.
    const struct { double logical, ratio; int ppi; } cases[] = {
        {96, 1.0, 96}, {96, 1.25, 120}, {120, 1.0, 120}, {96, 2.0, 192}, {0, 1.0, 96}, {96, 0, 96},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScreenPixelsPerInch(c.logical, c.ratio), c.ppi) << c.logical << " x " << c.ratio;
}

TEST(SkinSetLoader, TitleImageAndLink)
{
    SkinFolder folder;
    // The width tells which picture was loaded: 33 is the user's, 150 is the skin's own.
    QImage picture(33, 11, QImage::Format_RGB32);
    picture.fill(Qt::cyan);
    const std::string userLogo = folder.folder() + "mine.bmp";
    ASSERT_TRUE(picture.save(QString::fromStdString(userLogo), "BMP"));
    // It starts with the bitmap signature "BM" but has no usable header, so it is the reading that
    // fails and not the search for the file.
    SkinFolder::writeFile(folder.folder() + "broken.bmp", "BM broken");

    {
        SkinnedWindow w;
        FakeHost host;
        host.settings["Logo"] = userLogo;
        host.settings["UserURL"] = "https://lectures.example/";
        SkinSetLoader *loader = nullptr;
        ASSERT_TRUE(load(w, host, folder.folder(), "Default", &loader));
        EXPECT_EQ(loader->State.Logo, userLogo);
        EXPECT_EQ(w.userBMP->Picture().Width(), 33);
        EXPECT_EQ(loader->State.UserURL, "https://lectures.example/");
        EXPECT_EQ(w.userBMP->toolTip(), "https://lectures.example/");
    }
    // A user logo that is missing, cannot be read, or is no regular file (a FIFO would block the
    // start for ever) gives the skin's own logo.
    FifoWatchdog fifo(folder.folder() + "pipe.bmp");
    ASSERT_TRUE(fifo.Made());
    // The last entry is the folder itself, a path that exists but is not a regular file.
    for (const std::string &logo : {folder.folder() + "gone.bmp", folder.folder() + "broken.bmp",
                                    folder.folder() + "pipe.bmp", folder.folder()}) {
        SkinnedWindow w;
        FakeHost host;
        host.settings["Logo"] = logo;
        SkinSetLoader *loader = nullptr;
        ASSERT_TRUE(load(w, host, folder.folder(), "Default", &loader)) << logo;
        EXPECT_EQ(loader->State.Logo, "Morvanta");
        EXPECT_EQ(w.userBMP->Picture().Width(), 150);
    }
    EXPECT_FALSE(fifo.Fired()) << "the FIFO was opened";
    // The skin forbids a user logo: the skin's logo, and the logo value is left as it was.
    folder.setKey("Default", "UserBMP", "14, 10, 26, 150, off");
    SkinnedWindow w;
    FakeHost host;
    // The stored logo is a readable picture that loaded in the first block, so only the "off" in
    // the definition can keep it out.
    host.settings["Logo"] = userLogo;
    SkinSetLoader *loader = nullptr;
    ASSERT_TRUE(load(w, host, folder.folder(), "Default", &loader));
    EXPECT_FALSE(loader->State.SkinUserLogo);
    EXPECT_EQ(loader->State.Logo, "");
    EXPECT_EQ(w.userBMP->Picture().Width(), 150);
}

TEST(SkinSetLoader, FileNamesIgnoreCase)
{
    SkinFolder folder;
    const QString dir = QString::fromStdString(folder.skin("Default"));
    ASSERT_TRUE(QFile::rename(dir + "/KIVA.bmp", dir + "/kiva.BMP"));
    ASSERT_TRUE(QFile::rename(dir + "/delM.bmp", dir + "/DELM.BMP"));
    SkinnedWindow w;
    FakeHost host;
    EXPECT_TRUE(load(w, host, folder.folder(), "Default"));
    // A set counts as a skin only when its background bitmap is there, so this search has to find
    // the renamed kiva.BMP as well.
    EXPECT_EQ(FindSkinSets(folder.folder()), std::vector<std::string>{"Default"});
}

TEST(SkinSetLoader, FallsBackToAnotherSkinOrReportsDamage)
{
    SkinFolder folder({"Default", "Blue", "Broken"});
    // The definition and the background remain, so Default is still a skin set and fails only
    // while loading.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.skin("Default") + "/PlayM.bmp")));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder.skin("Broken") + "/KIVA.bmp"))); // not a skin set
    SkinFolder::writeFile(folder.folder() + "Skin/Orphan.set", "[Orphan]\r\n");            // no folder

    ScopedScriptedDialogs dialogs;
    SkinnedWindow w;
    FakeHost host;
    std::vector<std::string> tried;
    std::string current = "Default";
    // Keeps the order of the attempts and makes each name the current one before it is loaded, so
    // current ends as the skin that was tried last.
    auto loadNamed = [&](const std::string &name) {
        tried.push_back(name);
        current = name;
        return load(w, host, folder.folder(), name);
    };
    EXPECT_TRUE(LoadStartSkin(folder.folder(), current, [&] { return loadNamed(current); }, loadNamed));
    // Default is not tried a second time as its own replacement, and neither Broken nor Orphan is
    // tried at all.
    EXPECT_EQ(tried, (std::vector<std::string>{"Default", "Blue"}));
    EXPECT_EQ(current, "Blue");
    EXPECT_TRUE(dialogs->shown.empty());
    // The same window went through the failed load first, so this shows that the second skin
    // completes what the first left half done.
    EXPECT_EQ(w.window.size(), QSize(641, 461));

    // Nothing loads (the other skin's bitmap is damaged): the message, and false.
    SkinFolder::writeFile(FindFileNoCase(folder.skin("Blue") + "/", "StopM.bmp"), "BM6\x01 cut short");
    tried.clear();
    current = "Default";
    EXPECT_FALSE(LoadStartSkin(folder.folder(), current, [&] { return loadNamed(current); }, loadNamed));
    EXPECT_EQ(tried, (std::vector<std::string>{"Default", "Blue"}));
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "Skin files demaged!");

    // No skin folder at all.
    TempDir empty;
    dialogs->shown.clear();
    // The second function would accept any name, so the false result shows that no other skin was
    // found to offer it.
    EXPECT_FALSE(LoadStartSkin(empty.path() + "/", "Default", [] { return false; }, [](const std::string &) { return true; }));
    EXPECT_EQ(dialogs->shown.size(), 1u);
}

TEST(SkinSetLoader, SkinFontsAreInstalledForThisProgram)
{
    // Any TrueType font of the system will do as the skin's own font.
    QString fontPath;
    for (const QString &dir : {QStringLiteral("/usr/share/fonts/truetype/dejavu"), QStringLiteral("/usr/share/fonts/truetype")}) {
        const QDir d(dir);
        // Sorting by name makes the choice the same on each run.
        const QStringList fonts = d.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name);
        if (!fonts.isEmpty()) {
            fontPath = d.filePath(fonts.first());
            break;
        }
    }
    if (fontPath.isEmpty())
        GTEST_SKIP() << "no TrueType font on this system";
    SkinFolder folder;
    ASSERT_TRUE(QFile::copy(fontPath, QString::fromStdString(folder.skin("Default") + "/Ticker.ttf")));
    // The face name is made up and need not be the font's own, and it is quoted because a blank
    // would split it. The file name differs in case from Ticker.ttf on purpose.
    folder.setKey("Default", "TickerTapeFont", "\"Skin Face\", 9, Bold, ticker.TTF");
    // A font file that is not there does not make the load fail.
    folder.setKey("Default", "CountLabelFont", "Arial, 9, Bold, missing.ttf");
    SkinnedWindow w;
    FakeHost host;
    ASSERT_TRUE(load(w, host, folder.folder(), "Default"));
    EXPECT_EQ(w.ticker->font().families().value(0), "Skin Face");
    EXPECT_EQ(w.ticker->font().pointSize(), 9);
    EXPECT_FALSE(InstallSkinFont(folder.folder(), "Default", "x", "missing.ttf"));
    // This path leads out of the skin's folder to a file that exists, and is refused too.
    EXPECT_FALSE(InstallSkinFont(folder.folder(), "Default", "x", "../Default.set"));
    EXPECT_TRUE(InstallSkinFont(folder.folder(), "Default", "x", "Ticker.ttf")); // once per run, still there
    SkinFolder::writeFile(folder.skin("Default") + "/fake.ttf", "not a font");
    EXPECT_FALSE(InstallSkinFont(folder.folder(), "Default", "x", "fake.ttf"));
}

// Garbage in every key of a definition: the load ends with true or false, never a crash.
TEST(SkinSetLoader, MalformedDefinitionsNeverCrash)
{
    SkinFolder folder;
    const std::string original = SkinFolder::readFile(folder.folder() + "Skin/Default.set");
    std::mt19937 random(11);
    // Digits, commas and quotes are frequent, so that many values look nearly right and get past
    // the first checks.
    const std::string alphabet = "0123456789,,, \"\"-+$xXon%off\tBold\x01\xff";
    for (int round = 0; round < 40; ++round) {
        std::string text;
        size_t pos = 0;
        while (pos < original.size()) {
            // Each line keeps its line break; a last line without one is taken up to the end of
            // the text.
            size_t end = original.find('\n', pos);
            std::string line = original.substr(pos, end == std::string::npos ? std::string::npos : end - pos + 1);
            pos = end == std::string::npos ? original.size() : end + 1;
            const size_t equals = line.find('=');
            // About one in three of the lines with a key gets a new value of 0 to 29 characters.
            // The key itself stays, so the loader still finds it and has to read the garbage.
            if (equals != std::string::npos && random() % 3 == 0) {
                std::string value;
                for (int k = static_cast<int>(random() % 30); k > 0; --k)
                    value += alphabet[random() % alphabet.size()];
                line = line.substr(0, equals + 1) + value + "\r\n";
            }
            text += line;
        }
        // Each round starts from the original text in memory, so the damage does not add up from
        // round to round.
        SkinFolder::writeFile(folder.folder() + "Skin/Default.set", text);
        SkinnedWindow w;
        FakeHost host;
        // The result is ignored because some rounds may still load; what counts is that the
        // progress display is closed either way.
        load(w, host, folder.folder(), "Default");
        EXPECT_FALSE(host.open);
    }
}
