// The main window's skin: its skinned controls, loading a skin set into them at start-up, and
// the ticker's speed and direction settings.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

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

int screenPPI()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? ScreenPixelsPerInch(screen->logicalDotsPerInch(), screen->devicePixelRatio()) : 96;
}

// The transcription mark: a small framed "T" beside the section counter.
QImage transcriptionMark()
{
    QImage image(14, 14, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QColor ink(255, 200, 60);
    painter.setPen(ink);
    painter.drawRect(0, 0, 13, 13);
    painter.fillRect(3, 3, 8, 2, ink);
    painter.fillRect(6, 5, 2, 6, ink);
    return image;
}

class MainWindowSkinHost : public SkinLoadHost {
public:
    explicit MainWindowSkinHost(TKIVForm &form) : FForm(form) {}

    std::string ReadSetting(const std::string &name) override { return FForm.ReadSetting(name); }
    void WriteSetting(const std::string &name, const std::string &value) override { FForm.WriteSetting(name, value); }

    void RefreshTicker(const SkinWindowState &state) override
    {
        FForm.mnameTextColor1 = state.TickerColor[0];
        FForm.mnameTextColor2 = state.TickerColor[1];
        FForm.mnameTextColor3 = state.TickerColor[2];
        FForm.mnameTextColor4 = state.TickerColor[3];
        TMarquee *ticker = FForm.mname;
        if (!ticker)
            return;
        ticker->SetActive(false);
        // The section title again, in the new colours.
        const QString colours[4] = {QString::fromStdString(FForm.mnameTextColor1),
                                    QString::fromStdString(FForm.mnameTextColor2),
                                    QString::fromStdString(FForm.mnameTextColor3),
                                    QString::fromStdString(FForm.mnameTextColor4)};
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

void TKIVForm::CreateSkinControls()
{
    if (RbShapedForm1)
        return;
    // A skinned window draws its own frame.
    setWindowFlag(Qt::FramelessWindowHint);

    RbShapedForm1 = new TSkin(this);
    RbShapedForm1->setObjectName(QStringLiteral("RbShapedForm1"));
    RbShapedForm1->Moveable = true;
    RbShapedForm1->CalculateRegion = false;
    RbShapedForm1->lower(); // under every other control of the window
    std::copy(DefaultWindowOutline.begin(), DefaultWindowOutline.end(), RbShapedForm1->RegPoints.begin());
    RbShapedForm1->SetRegPointsCount(DefaultOutlinePointCount);

    const std::pair<TProImage **, const char *> buttons[] = {
        {&norButton, "norButton"}, {&vorButton, "vorButton"}, {&PauseButton, "PauseButton"},
        {&playButton, "playButton"}, {&recButton, "recButton"}, {&stopButton, "stopButton"},
        {&moreButton, "moreButton"}, {&rewSButton, "rewSButton"}, {&rewButton, "rewButton"},
        {&forwButton, "forwButton"}, {&forwEButton, "forwEButton"}, {&exitButton, "exitButton"},
        {&VolPlusButton, "VolPlusButton"}, {&VolMinusButton, "VolMinusButton"}, {&delButton, "delButton"},
        {&fileButton, "fileButton"}, {&editButton, "editButton"}, {&optionsButton, "optionsButton"},
        {&helpButton, "helpButton"}, {&saveButton, "saveButton"}, {&printButton, "printButton"},
        {&sendButton, "sendButton"}, {&boldButton, "boldButton"}, {&italicButton, "italicButton"},
        {&underlineButton, "underlineButton"}, {&leftButton, "leftButton"}, {&centerButton, "centerButton"},
        {&rightButton, "rightButton"}};
    for (const auto &[field, name] : buttons) {
        *field = new TProImage(this);
        (*field)->setObjectName(QLatin1String(name));
        (*field)->SetAutoSize(true);
        (*field)->setCursor(Qt::PointingHandCursor);
    }
    UserBMP = new TProImage(this);
    UserBMP->setObjectName(QStringLiteral("UserBMP"));
    UserBMP->setCursor(Qt::PointingHandCursor);
    UserBMP->OnClick = [this](void *) { UserBMPClick(); };

    mname = new TMarquee(this);
    mname->setObjectName(QStringLiteral("mname"));
    mname->SetSpeed(static_cast<TSpeed>(std::clamp(FTickerSpeed, 0, 2)));
    mname->Direction = static_cast<TTickerDirection>(std::clamp(FTickerDirection, 0, 2));

    message = new TProLabel(this);
    message->setObjectName(QStringLiteral("message"));
    message->SetAutoSize(false);
    message->SetAlignment(taCenter);
    message->SetTransparent(true);
    message->SetCaption(QStringLiteral("0 / 0"));
    message->setToolTip(QStringLiteral("Direct Section Selector"));

    auto *count = new TProLabel(this);
    count->setObjectName(QStringLiteral("Count"));
    count->SetAutoSize(false);
    count->SetAlignment(taCenter);
    count->SetTransparent(true);
    count->SetCaption(QStringLiteral("00:00 / 00:00"));
    count->setCursor(Qt::PointingHandCursor);

    auto *gauge = new VolumeGauge(this);
    gauge->setObjectName(QStringLiteral("CGauge1"));
    gauge->MaxValue = 0xFFFF;

    auto *levels = new LevelDisplay(this);
    levels->setObjectName(QStringLiteral("PaintBox1"));
    auto *centreLine = new QWidget(this);
    centreLine->setObjectName(QStringLiteral("Shape2"));

    auto *mark = new TProImage(this);
    mark->setObjectName(QStringLiteral("TransMarkImage"));
    mark->SetAutoSize(true);
    mark->Picture().SetImage(transcriptionMark());
    mark->setVisible(false);
}

bool TKIVForm::LoadSkin(const std::string &caption)
{
    MainWindowSkinHost host(*this);
    const auto progress = UserInterface::Current()->MakeProgress(this);
    SkinSetLoader loader(this, host, *progress);
    loader.ProgramFolder = FProgramFolder;
    loader.SkinName = FSkinName;
    loader.SkinFile = FSkinFile;
    loader.RecordModeNOR = RecordMode == rmNOR;
    // The window takes the screen's resolution.
    loader.ScreenPPI = screenPPI();
    loader.FormPPI = loader.ScreenPPI;
    loader.State.TickerColor[0] = mnameTextColor1;
    loader.State.TickerColor[1] = mnameTextColor2;
    loader.State.TickerColor[2] = mnameTextColor3;
    loader.State.TickerColor[3] = mnameTextColor4;
    loader.State.GraphicAnalyserPlFGColor = FGraphicAnalyserPlFGColor;
    loader.State.GraphicAnalyserRecFGColor = FGraphicAnalyserRecFGColor;
    loader.State.GraphicAnalyserBGColor = FGraphicAnalyserBGColor;
    loader.State.SkinUserLogo = FSkinUserLogo;
    loader.State.Logo = FLogo;
    loader.State.UserURL = FUserURL;

    const bool loaded = loader.Load(QString::fromStdString(caption));
    FSkinPictures = loader.Pictures;

    // What was applied stays applied, also after a failure.
    mnameTextColor1 = loader.State.TickerColor[0];
    mnameTextColor2 = loader.State.TickerColor[1];
    mnameTextColor3 = loader.State.TickerColor[2];
    mnameTextColor4 = loader.State.TickerColor[3];
    FGraphicAnalyserPlFGColor = loader.State.GraphicAnalyserPlFGColor;
    FGraphicAnalyserRecFGColor = loader.State.GraphicAnalyserRecFGColor;
    FGraphicAnalyserBGColor = loader.State.GraphicAnalyserBGColor;
    FSkinUserLogo = loader.State.SkinUserLogo;
    FLogo = loader.State.Logo;
    FUserURL = loader.State.UserURL;
    ClearScope();
    ShowOutVolume();
    return loaded;
}

bool TKIVForm::LoadStartSkin()
{
    CreateSkinControls();
    const bool loaded = ::LoadStartSkin(
        FProgramFolder, FSkinName, [this] { return LoadSkin("Loading..."); },
        [this](const std::string &name) {
            FSkinName = name;
            FSkinFile = name + ".set";
            WriteSetting("CurrentSkin", name);
            return LoadSkin("Loading...");
        });
    if (!loaded) {
        // "Skin files demaged!" was shown: the window closes without the save prompt, so the
        // settings (the window position among them) stay as they were.
        FStartFailed = true;
        FCloseWithoutQuery = true;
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

void TKIVForm::ClearScope()
{
    if (auto *levels = dynamic_cast<LevelDisplay *>(findChild<QWidget *>(QStringLiteral("PaintBox1"))))
        levels->SetColors(FGraphicAnalyserBGColor, FGraphicAnalyserPlFGColor);
}

const SkinPictureFiles &TKIVForm::SkinPictures() const
{
    const std::string folder = SkinFolderOf(FProgramFolder, FSkinName);
    if (FSkinPictures.Folder() != folder)
        FSkinPictures.Index(folder);
    return FSkinPictures;
}

void TKIVForm::ShowButtonPicture(TProImage *button, bool active)
{
    if (button)
        button->Picture().LoadFromFile(SkinPictures().PicturePath(button->objectName().toStdString(), active));
}

void TKIVForm::ApplyTickerSpeed()
{
    if (mname)
        mname->SetSpeed(static_cast<TSpeed>(std::clamp(FTickerSpeed, 0, 2)));
}

void TKIVForm::ApplyTickerDirection()
{
    if (mname)
        mname->Direction = static_cast<TTickerDirection>(std::clamp(FTickerDirection, 0, 2));
}
