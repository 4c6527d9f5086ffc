// The main window's skin: its skinned controls, loading a skin set into them at start-up, and
// the ticker's speed and direction settings.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <set>

#include "app/EventErrors.h"
#include "app/KIVMainForm.h"
#include "skins/LevelDisplay.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"
#include "skins/SkinFiles.h"
#include "platform/UserInterface.h"
#include "skins/SkinSetLoader.h"
#include "skins/VolumeGauge.h"

namespace {

// Button pictures of the current skin that could not be shown, each said once.
std::set<std::string> reportedPictures;

int screenPPI()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? ScreenPixelsPerInch(screen->logicalDotsPerInch(), screen->devicePixelRatio()) : 96;
}

class MainWindowSkinHost : public SkinLoadHost {
public:
    explicit MainWindowSkinHost(TKIVForm &form) : FForm(form) {}

    std::string ReadSetting(const std::string &name) override { return FForm.ReadSetting(name); }
    void WriteSetting(const std::string &name, const std::string &value) override { FForm.WriteSetting(name, value); }

    void RefreshTicker(const SkinWindowState &state) override
    {
        FForm.Settings.mnameTextColor1 = state.TickerColor[0];
        FForm.Settings.mnameTextColor2 = state.TickerColor[1];
        FForm.Settings.mnameTextColor3 = state.TickerColor[2];
        FForm.Settings.mnameTextColor4 = state.TickerColor[3];
        TMarquee *ticker = FForm.Panel.mname;
        if (!ticker)
            return;
        ticker->SetActive(false);
        // The section title again, in the new colours.
        const QString colours[4] = {QString::fromStdString(FForm.Settings.mnameTextColor1),
                                    QString::fromStdString(FForm.Settings.mnameTextColor2),
                                    QString::fromStdString(FForm.Settings.mnameTextColor3),
                                    QString::fromStdString(FForm.Settings.mnameTextColor4)};
        const TickerTitle title = ComposeTickerTitle(ticker->Text(), colours);
        ticker->setToolTip(title.Hint);
        ticker->SetText(title.Text);
        ticker->update();
        ticker->SetActive(true);
        FForm.LoadTickerDirection();
    }

private:
    TKIVForm &FForm;
};

} // namespace

// Creates the background, the image buttons, the title image, the ticker and the section
// counter (named as above) and gives the window its fixed outline. Call once, before LoadSkin;
// the other placed controls (CGauge1, Count, PaintBox1, Shape2, TransMarkImage, cmFontName,
// cmFontSize, edClass, edDate, edSubject, edProfessor, reDigest, reNotes) are found by name.
void TKIVForm::CreateSkinControls()
{
    if (Panel.RbShapedForm1)
        return;
    // A skinned window draws its own frame.
    setWindowFlag(Qt::FramelessWindowHint);
    Panel.Create(this, Settings.FTickerSpeed, Settings.FTickerDirection);
    Panel.UserBMP->OnClick = [this](void *) { UserBMPClick(); };
}

// Applies the current skin set; false when any part of it failed.
bool TKIVForm::LoadSkin(const std::string &caption)
{
    MainWindowSkinHost host(*this);
    reportedPictures.clear();
    const auto progress = UserInterface::Current()->MakeProgress(this);
    SkinSetLoader loader(this, host, *progress);
    loader.ProgramFolder = FProgramFolder;
    loader.SkinName = Settings.FSkinName;
    loader.SkinFile = Settings.FSkinFile;
    loader.RecordModeNOR = RecordMode == rmNOR;
    loader.SetScreenPPI(screenPPI());
    loader.State.TickerColor[0] = Settings.mnameTextColor1;
    loader.State.TickerColor[1] = Settings.mnameTextColor2;
    loader.State.TickerColor[2] = Settings.mnameTextColor3;
    loader.State.TickerColor[3] = Settings.mnameTextColor4;
    loader.State.GraphicAnalyserPlFGColor = Panel.FGraphicAnalyserPlFGColor;
    loader.State.GraphicAnalyserRecFGColor = Panel.FGraphicAnalyserRecFGColor;
    loader.State.GraphicAnalyserBGColor = Panel.FGraphicAnalyserBGColor;
    loader.State.SkinUserLogo = Settings.FSkinUserLogo;
    loader.State.Logo = Settings.FLogo;
    loader.State.UserURL = Settings.FUserURL;

    const bool loaded = loader.Load(QString::fromStdString(caption));
    FSkinPictures = loader.Pictures;

    // What was applied stays applied, also after a failure.
    Settings.mnameTextColor1 = loader.State.TickerColor[0];
    Settings.mnameTextColor2 = loader.State.TickerColor[1];
    Settings.mnameTextColor3 = loader.State.TickerColor[2];
    Settings.mnameTextColor4 = loader.State.TickerColor[3];
    Panel.FGraphicAnalyserPlFGColor = loader.State.GraphicAnalyserPlFGColor;
    Panel.FGraphicAnalyserRecFGColor = loader.State.GraphicAnalyserRecFGColor;
    Panel.FGraphicAnalyserBGColor = loader.State.GraphicAnalyserBGColor;
    Settings.FSkinUserLogo = loader.State.SkinUserLogo;
    Settings.FLogo = loader.State.Logo;
    Settings.FUserURL = loader.State.UserURL;
    ClearScope();
    ShowOutVolume();
    return loaded;
}

// The current skin, else the first other skin set that loads (it becomes the current one);
// with none, shows "Skin files demaged!", asks the window to close and returns false.
bool TKIVForm::LoadStartSkin()
{
    CreateSkinControls();
    const bool loaded = ::LoadStartSkin(
        FProgramFolder, Settings.FSkinName, [this] { return LoadSkin("Loading..."); },
        [this](const std::string &name) {
            Settings.FSkinName = name;
            Settings.FSkinFile = name + ".set";
            WriteSetting("CurrentSkin", name);
            return LoadSkin("Loading...");
        });
    if (!loaded) {
        // "Skin files demaged!" was shown: the window closes without the save prompt, so the
        // settings (the window position among them) stay as they were.
        Window.FStartFailed = true;
        Window.FCloseWithoutQuery = true;
        // The window is still being built: close it, and end the program, once the event loop runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                close();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }
    return loaded;
}

namespace {
void clearLevels(const QWidget &form, TColor background, TColor pen)
{
    if (auto *levels = dynamic_cast<LevelDisplay *>(form.findChild<QWidget *>(QStringLiteral("PaintBox1"))))
        levels->Clear(background, pen);
}
} // namespace

void TKIVForm::ClearScope() { clearLevels(*this, Panel.FGraphicAnalyserBGColor, Panel.FGraphicAnalyserPlFGColor); }

void TKIVForm::ClearRecScope() { clearLevels(*this, Panel.FGraphicAnalyserBGColor, Panel.FGraphicAnalyserRecFGColor); }

// The current skin folder's files, listed once per skin (again when the skin changes).
const SkinPictureFiles &TKIVForm::SkinPictures() const
{
    const std::string folder = SkinFolderOf(FProgramFolder, Settings.FSkinName);
    if (FSkinPictures.Folder() != folder)
        FSkinPictures.Index(folder);
    return FSkinPictures;
}

// Gives an image button its picture at rest or the active one, from the picture table. A picture
// that cannot be read leaves the button as it was; the error is said once for each file, after
// the handler that asked for it has run.
void TKIVForm::ShowButtonPicture(TProImage *button, bool active)
{
    if (!button)
        return;
    const std::string path = SkinPictures().PicturePath(button->objectName().toStdString(), active);
    try {
        button->Picture().LoadFromFile(path);
    } catch (const std::exception &e) {
        if (reportedPictures.insert(path).second)
            ShowErrorLater(QString::fromUtf8(e.what()));
    }
}

// Carry loaded settings over to the window's components.
void TKIVForm::ApplyTickerSpeed()
{
    if (Panel.mname)
        Panel.mname->SetSpeed(static_cast<TSpeed>(std::clamp(Settings.FTickerSpeed, 0, 2)));
}

void TKIVForm::ApplyTickerDirection()
{
    if (Panel.mname)
        Panel.mname->Direction = static_cast<TTickerDirection>(std::clamp(Settings.FTickerDirection, 0, 2));
}
