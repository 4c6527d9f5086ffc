/*
 * Applies a skin definition to the controls of a window. Load indexes the skin's folder, opens the
 * definition and runs a fixed list of blocks, which read their values through Items and put them
 * on controls found by name or into State. The first block that throws ends the load and leaves
 * its name and message in FailedKey and FailureText. The background picture comes after the blocks
 * because it sizes and shapes the window. LoadStartSkin falls back to other skin sets when the
 * current one fails.
 */
#include "skins/SkinSetLoader.h"

#include <cmath>

#include <QLabel>
#include <QWidget>
#include <memory>

#include "base/SysUtils.h"
#include "platform/Dialogs.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"
#include "skins/SkinErrors.h"
#include "skins/SkinFiles.h"
#include "skins/SkinFont.h"
#include "skins/SkinIniFile.h"
#include "skins/SkinValues.h"

// Lives for one Load: made before the first block runs, and dropped when the blocks are done or
// the load fails.
struct SkinSetLoader::IniHolder {
    SkinIniFile Ini;
};

namespace {

QColor colourOf(uint32_t value) { return ColorFromValue(value); }

// Text colour of a label-like control.
void setTextColour(QWidget *w, uint32_t value)
{
    // A label of this kind takes its colour through its own setter; other widgets get it through
    // their palette.
    if (auto *label = qobject_cast<TProCustomLabel *>(w)) {
        label->SetFontColor(colourOf(value));
        return;
    }
    // Working on a copy of the widget's palette keeps its other roles. Two roles are set because
    // labels paint with WindowText and entry fields with Text.
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, colourOf(value));
    palette.setColor(QPalette::Text, colourOf(value));
    w->setPalette(palette);
}

// A colour a control takes as its own property (the gauge's and the shape's colours), also put
// into the palette role that a plain widget paints with.
void setColourProperty(QWidget *w, const char *property, QPalette::ColorRole role, uint32_t value)
{
    // On a widget that declares no such property, Qt stores the value as a dynamic one, and the
    // palette role below carries the colour.
    w->setProperty(property, colourOf(value));
    QPalette palette = w->palette();
    palette.setColor(role, colourOf(value));
    w->setPalette(palette);
}

} // namespace

// A null window is allowed: Control then finds nothing, while the blocks still read their values.
SkinSetLoader::SkinSetLoader(QWidget *window, SkinLoadHost &host, IProgress &progress)
    : FWindow(window), FHost(host), FProgress(progress)
{
}

QWidget *SkinSetLoader::Control(const char *name) const
{
    if (!FWindow)
        return nullptr;
    // findChild searches only descendants, so the window's own name is tested first.
    if (FWindow->objectName() == QLatin1String(name))
        return FWindow;
    return FWindow->findChild<QWidget *>(QLatin1String(name));
}

// The definition's section bears the skin's name. A missing key reads as the single item "0", and
// it is left to the value readers to accept or refuse that. Works only while Load holds the
// definition open.
std::vector<std::string> SkinSetLoader::Items(const std::string &key) const
{
    return SplitCommaText(FIni->Ini.ReadString(SkinName, key, "0"));
}

// Reads the position and loads the picture even when the window lacks the control. The picture
// then goes into a scratch object, so a bad entry or picture file fails the load whatever controls
// the window has.
void SkinSetLoader::Button(const char *key, const char *control, bool active)
{
    const SkinPosition p = ReadSkinPosition(Items(key));
    auto *image = qobject_cast<TProImage *>(Control(control));
    if (image)
        image->move(p.Left, p.Top);
    TPicture scratch;
    (image ? image->Picture() : scratch).LoadFromFile(Pictures.PicturePath(control, active));
}

void SkinSetLoader::Bounds(const char *key, const char *control)
{
    // Read before the control is looked up, so that a value the reader refuses fails the load even
    // without the control.
    const SkinBounds b = ReadSkinBounds(Items(key));
    if (QWidget *w = Control(control))
        w->setGeometry(b.Left, b.Top, b.Width, b.Height);
}

void SkinSetLoader::Font(const char *key, const char *control)
{
    const SkinFontValue f = ReadSkinFont(Items(key), FormPPI, ScreenPPI);
    // The file has to be registered before the family name is set below, so that the name can
    // resolve to the skin's own font.
    if (!f.FontFile.empty())
        InstallSkinFont(ProgramFolder, SkinName, f.Name, f.FontFile);
    if (QWidget *w = Control(control)) {
        QFont font = w->font();
        font.setFamilies({QString::fromStdString(f.Name)});
        // Qt accepts only point sizes above zero, so smaller results become 1.
        font.setPointSize(std::max(1, f.Size));
        font.setBold(f.Bold);
        w->setFont(font);
    }
}

// Chooses the title picture and its link from the stored settings. It must run after the UserBMP
// block, which loads the skin's own logo and sets State.SkinUserLogo. When the skin permits no
// user logo, a user's logo setting is passed over and State.Logo keeps its value.
void SkinSetLoader::TitleImage()
{
    auto *userBMP = qobject_cast<TProImage *>(Control("UserBMP"));
    const std::string logo = FHost.ReadSetting("Logo");
    if (logo.empty() || logo == MakerShortName) {
        State.Logo = MakerShortName;
    } else if (State.SkinUserLogo) {
        State.Logo = logo;
        // Stays false when the path is not a regular file, when there is no control or when
        // loading throws. In each case the skin's logo is loaded again and State.Logo goes back to
        // the maker's.
        bool shown = false;
        if (IsRegularFile(logo) && userBMP) {
            // A user picture that cannot be shown leaves the skin's own logo in place.
            try {
                userBMP->Picture().LoadFromFile(logo);
                shown = true;
            } catch (const Exception &) {
            }
        }
        if (!shown) {
            State.Logo = MakerShortName;
            if (userBMP)
                userBMP->Picture().LoadFromFile(SkinBitmap("Logo.bmp"));
        }
    }
    const std::string url = FHost.ReadSetting("UserURL");
    // An empty setting and the default address count as the same choice, and the hint is then the
    // maker's name and not the address.
    if (url.empty() || url == DefaultUserURL) {
        State.UserURL = DefaultUserURL;
        if (userBMP)
            userBMP->setToolTip(QString::fromLatin1(MakerShortName));
    } else {
        State.UserURL = url;
        if (userBMP)
            userBMP->setToolTip(QString::fromStdString(url));
    }
}

// Returns false at the first failure. What earlier blocks changed is not undone, so the window may
// show parts of the failed skin until another load succeeds.
bool SkinSetLoader::Load(const QString &caption)
{
    FailedKey.clear();
    FailureText.clear();
    Progress = 0;
    // Has to come before the blocks, because Button takes its picture paths from this index.
    Pictures.Index(SkinFolderOf(ProgramFolder, SkinName));
    auto *background = qobject_cast<TSkin *>(Control("RbShapedForm1"));
    // While aligned, the background would follow each resize of the window; it is aligned again
    // once its picture is in.
    if (background)
        background->SetAlign(alNone);

    FProgress.Begin(caption.toStdString(), 45);
    FProgress.SetPosition(0);

    // The name is what a failure reports. It need not be a key of the definition:
    // GraphicAnalyserColors reads three keys, and TickerTape reads one of two, chosen by Sized.
    struct Block {
        const char *name;
        std::function<void()> run;
    };
    // Exactly one of the two mode buttons gets its active picture: with nor true, norButton is
    // active and vorButton at rest.
    const bool nor = RecordModeNOR;
    // The blocks run in this order, and some rely on earlier ones. They capture locals by
    // reference, so they may run only inside this call, and only after the definition has been
    // opened further down.
    std::vector<Block> blocks = {
        {"Nor", [&] { Button("Nor", "norButton", nor); }},
        {"Vor", [&] { Button("Vor", "vorButton", !nor); }},
        {"VolumeIndicatorPos", [&] { Bounds("VolumeIndicatorPos", "CGauge1"); }},
        {"VolumeIndicatorBGColor", [&] {
             const uint32_t c = ReadSkinColour(Items("VolumeIndicatorBGColor"));
             if (QWidget *w = Control("CGauge1"))
                 setColourProperty(w, "BackColor", QPalette::Window, c);
         }},
        {"VolumeIndicatorFGColor", [&] {
             const uint32_t c = ReadSkinColour(Items("VolumeIndicatorFGColor"));
             if (QWidget *w = Control("CGauge1"))
                 setColourProperty(w, "ForeColor", QPalette::Highlight, c);
         }},
        {"Pause", [&] { Button("Pause", "PauseButton"); }},
        {"Play", [&] { Button("Play", "playButton"); }},
        {"Record", [&] { Button("Record", "recButton"); }},
        {"Stop", [&] { Button("Stop", "stopButton"); }},
        {"Settings", [&] { Button("Settings", "moreButton"); }},
        {"FastRewind", [&] { Button("FastRewind", "rewSButton"); }},
        {"Rewind", [&] { Button("Rewind", "rewButton"); }},
        {"Forward", [&] { Button("Forward", "forwButton"); }},
        {"FastForward", [&] { Button("FastForward", "forwEButton"); }},
        {"Off", [&] { Button("Off", "exitButton"); }},
        {"TickerTape", [&] { Bounds(Sized("TickerTapeL", "TickerTapeS").c_str(), "mname"); }},
        {"TickerTapeColor", [&] {
             const uint32_t c = ReadSkinColour(Items("TickerTapeColor"));
             if (auto *ticker = qobject_cast<TMarquee *>(Control("mname")))
                 ticker->SetColor(colourOf(c));
             // Keys are numbered from 1 and the array from 0: TickerTapeTextColor1 fills
             // TickerColor[0], and TickerTapeTextColor4 fills TickerColor[3].
             for (int i = 0; i < 4; ++i)
                 State.TickerColor[i] = ReadSkinTickerCode(Items("TickerTapeTextColor" + std::to_string(i + 1)));
         }},
        {"TickerTapeFont", [&] { Font("TickerTapeFont", "mname"); }},
        {"MessageLabel", [&] {
             // Placed after the ticker blocks, so that the host sees the ticker colours already
             // stored in State.
             FHost.RefreshTicker(State);
             Bounds(Sized("MessageLabelL", "MessageLabelS").c_str(), "message");
         }},
        {"MessageLabelColor", [&] {
             const uint32_t c = ReadSkinColour(Items("MessageLabelColor"));
             if (QWidget *w = Control("message"))
                 setTextColour(w, c);
         }},
        {"MessageLabelFont", [&] { Font("MessageLabelFont", "message"); }},
        {"CountLabel", [&] { Bounds(Sized("CountLabelL", "CountLabelS").c_str(), "Count"); }},
        {"CountLabelColor", [&] {
             const uint32_t c = ReadSkinColour(Items("CountLabelColor"));
             if (QWidget *w = Control("Count"))
                 setTextColour(w, c);
         }},
        {"CountLabelFont", [&] { Font("CountLabelFont", "Count"); }},
        {"UserBMP", [&] {
             const SkinLogo logo = ReadSkinLogo(Items("UserBMP"));
             auto *userBMP = qobject_cast<TProImage *>(Control("UserBMP"));
             if (userBMP)
                 userBMP->setGeometry(logo.Bounds.Left, logo.Bounds.Top, logo.Bounds.Width, logo.Bounds.Height);
             // The skin's own logo is loaded in any case; TitleImage, which runs right after this
             // block, may replace it with the user's.
             TPicture scratch;
             (userBMP ? userBMP->Picture() : scratch).LoadFromFile(SkinBitmap("Logo.bmp"));
             State.SkinUserLogo = logo.UserLogo;
         }},
        {"GraphicAnalyser", [&] {
             const SkinSwitchedBounds s = ReadSkinSwitchedBounds(Items(Sized("GraphicAnalyserL", "GraphicAnalyserS")));
             if (QWidget *w = Control("PaintBox1")) {
                 // When switched off, the control is hidden and keeps its old geometry.
                 w->setVisible(s.On);
                 if (s.On)
                     w->setGeometry(s.Bounds.Left, s.Bounds.Top, s.Bounds.Width, s.Bounds.Height);
             }
         }},
        {"GraphicAnalyserColors", [&] {
             // These colours are only stored in State; no control is touched here.
             State.GraphicAnalyserPlFGColor = ReadSkinColour(Items("GraphicAnalyserPlFGColor"));
             State.GraphicAnalyserRecFGColor = ReadSkinColour(Items("GraphicAnalyserRecFGColor"));
             State.GraphicAnalyserBGColor = ReadSkinColour(Items("GraphicAnalyserBGColor"));
         }},
        {"GraphicAnalyserLine", [&] {
             const SkinSwitchedBounds s =
                 ReadSkinSwitchedBounds(Items(Sized("GraphicAnalyserLineL", "GraphicAnalyserLineS")));
             if (QWidget *w = Control("Shape2")) {
                 w->setVisible(s.On);
                 if (s.On)
                     w->setGeometry(s.Bounds.Left, s.Bounds.Top, s.Bounds.Width, s.Bounds.Height);
             }
         }},
        {"GraphicAnalyserPlFGColor", [&] {
             const uint32_t c = ReadSkinColour(Items("GraphicAnalyserPlFGColor"));
             if (QWidget *w = Control("Shape2")) {
                 setColourProperty(w, "BrushColor", QPalette::Window, c);
                 // A plain widget paints its Window colour only when it fills its own background.
                 w->setAutoFillBackground(true);
             }
         }},
        {"VolPlusButton", [&] { Button("VolPlusButton", "VolPlusButton"); }},
        {"VolMinusButton", [&] { Button("VolMinusButton", "VolMinusButton"); }},
        {"Del", [&] { Button("Del", "delButton"); }},
        {"File", [&] { Button("File", "fileButton"); }},
        {"Edit", [&] { Button("Edit", "editButton"); }},
        {"Options", [&] { Button("Options", "optionsButton"); }},
        {"Help", [&] { Button("Help", "helpButton"); }},
        {"Save", [&] { Button("Save", "saveButton"); }},
        {"Print", [&] { Button("Print", "printButton"); }},
        {"Send", [&] { Button("Send", "sendButton"); }},
        {"Bold", [&] { Button("Bold", "boldButton"); }},
        {"Italic", [&] { Button("Italic", "italicButton"); }},
        {"Underline", [&] { Button("Underline", "underlineButton"); }},
        {"Left", [&] { Button("Left", "leftButton"); }},
        {"Center", [&] { Button("Center", "centerButton"); }},
        {"Right", [&] { Button("Right", "rightButton"); }},
        {"FontNameCombo", [&] { Bounds("FontNameCombo", "cmFontName"); }},
        {"FontSizeCombo", [&] { Bounds("FontSizeCombo", "cmFontSize"); }},
        {"ClassEdit", [&] { Bounds("ClassEdit", "edClass"); }},
        {"DateEdit", [&] { Bounds("DateEdit", "edDate"); }},
        {"SubjectEdit", [&] { Bounds("SubjectEdit", "edSubject"); }},
        {"ProfessorEdit", [&] { Bounds("ProfessorEdit", "edProfessor"); }},
        {"DigestRTF", [&] { Bounds("DigestRTF", "reDigest"); }},
        {"NotesRTF", [&] { Bounds("NotesRTF", "reNotes"); }},
    };

    // Each false return of Load goes through here, so that the definition is dropped and the
    // progress display closed on failure as well.
    auto fail = [&](const std::string &key, const std::string &why) {
        FailedKey = key;
        FailureText = why;
        FIni.reset();
        FProgress.End();
        return false;
    };
    // Turns an exception into a false result and copies its text, because the exception object is
    // gone once the handler ends. Only types derived from std::exception are caught.
    auto guarded = [&](const std::function<void()> &run, std::string &why) {
        try {
            run();
            return true;
        } catch (const std::exception &e) {
            why = e.what();
        }
        return false;
    };

    std::string why;
    // Opening the definition: a missing file reads as empty, so the load fails at its first key.
    FIni = std::make_shared<IniHolder>();
    if (IsRegularFile(ProgramFolder + "Skin/" + SkinFile))
        FIni->Ini.Load(ProgramFolder + "Skin/" + SkinFile);

    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!guarded(blocks[i].run, why))
            return fail(blocks[i].name, why);
        // The display has 45 steps but there are more blocks. Index 44, the block Right, sets
        // position 45; the entry field blocks after it leave the display full.
        if (i < 45) {
            Progress = static_cast<int>(i) + 1;
            FProgress.SetPosition(Progress);
        }
        // Runs TitleImage right after its block succeeds, as a step that can fail on its own.
        if (std::string(blocks[i].name) == "UserBMP" && !guarded([&] { TitleImage(); }, why)) {
            // The title image settings go back to the maker's own.
            State.Logo = MakerShortName;
            State.UserURL = DefaultUserURL;
            if (QWidget *w = Control("UserBMP"))
                w->setToolTip(QString::fromLatin1(MakerShortName));
            // Stored as well as set, so that the next load reads the defaults and does not meet
            // the same failure again.
            FHost.WriteSetting("Logo", State.Logo);
            FHost.WriteSetting("UserURL", State.UserURL);
            return fail("UserBMP", why);
        }
    }
    // From here on Items must not be called, as it reads through this pointer.
    FIni.reset();

    // The background last: it sizes and shapes the window.
    if (!guarded(
            [&] {
                // Takes the picture when the window has no background control, so that a bad
                // KIVA.BMP still fails the load.
                TPicture scratch;
                (background ? background->Picture() : scratch).LoadFromFile(SkinBitmap("KIVA.BMP"));
                if (background) {
                    // Aligned only now: the new picture has already fixed the window's size, and
                    // the background is fitted to that.
                    background->SetAlign(alClient);
                    background->update();
                }
            },
            why))
        return fail("KIVA.BMP", why);

    // The transcription mark sits at the left of the section counter, centred on it.
    QWidget *message = Control("message");
    QWidget *mark = Control("TransMarkImage");
    if (message && mark) {
        // With the counter at y = 100 and 30 high and a mark 16 high, the mark goes to y = 100 +
        // 14 / 2 = 107. The counter's place was settled by the MessageLabel block.
        mark->move(message->x(), message->y() + (message->height() - mark->height()) / 2);
        mark->setCursor(message->cursor());
    }
    FProgress.End();
    return true;
}

// Tries the current skin, then the others in name order, and stops at the first that loads. The
// message appears only when none did, just before false is returned.
bool LoadStartSkin(const std::string &programFolder, const std::string &currentSkin,
                   const std::function<bool()> &loadCurrent,
                   const std::function<bool(const std::string &name)> &makeCurrentAndLoad)
{
    const std::string failed = currentSkin; // the caller's current skin changes as others are tried
    if (loadCurrent())
        return true;
    // The folder is searched only after the current skin has failed, and the list is made once, so
    // what the callbacks change does not affect it.
    for (const std::string &name : FindSkinSets(programFolder)) {
        if (name == failed)
            continue; // it has just failed
        if (makeCurrentAndLoad(name))
            return true;
    }
    Dialogs::ShowMessage(QString::fromLatin1(SSkinFilesDamaged));
    return false;
}

int ScreenPixelsPerInch(double logicalDotsPerInch, double devicePixelRatio)
{
    // Written as negated comparisons so that a NaN also ends up at the default of 96.
    if (!(logicalDotsPerInch > 0) || !(devicePixelRatio > 0))
        return 96;
    // 96 dots at a ratio of 1.25 give 120; fractions are rounded to the nearest whole number, not
    // cut off.
    return static_cast<int>(std::lround(logicalDotsPerInch * devicePixelRatio));
}
