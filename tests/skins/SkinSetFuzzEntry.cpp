// Fuzz entry point of loading a skin set, built by scripts/fuzz.sh (CMake option QUORVEL_FUZZ).
// An input is a skin set: the text of its ".set" file (section [Default]), then, each after the separator below, the
// bytes of its first bitmaps in the order of BitmapNames (a bitmap the input does not give is a
// small valid one). The set is loaded into a window of every control the skin places, offscreen
// and never shown, bitmaps, window shape and all. Nothing may crash, hang or run out of memory.
#ifdef QUORVEL_FUZZ
#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"
#include "skins/SkinFiles.h"
#include "skins/SkinIniFile.h"
#include "skins/SkinSetLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view Separator = "\n=====\n";

// The bitmaps an input can give, the window's background first.
const char *const BitmapNames[] = {"KIVA.bmp", "Logo.bmp", "PlayM.bmp", "norA.bmp"};
// Every other bitmap the loader reads.
const char *const OtherBitmaps[] = {
    "vorM.bmp", "PauseM.bmp", "RecM.bmp", "StopM.bmp", "MoreM.bmp", "FastBackwardM.bmp", "BackwardM.bmp",
    "ForwardM.bmp", "FastForwardM.bmp", "OffM.bmp", "VolPlusM.bmp", "VolMinusM.bmp", "DelM.bmp", "FileM.bmp",
    "EditM.bmp", "OptionsM.bmp", "HelpM.bmp", "SaveM.bmp", "PrintM.bmp", "SendM.bmp", "SBoldM.bmp",
    "SItalicM.bmp", "SUnderlineM.bmp", "JLeftM.bmp", "JCenterM.bmp", "JRightM.bmp"};

const char *const ButtonNames[] = {
    "norButton", "vorButton", "PauseButton", "playButton", "recButton", "stopButton", "moreButton",
    "rewSButton", "rewButton", "forwButton", "forwEButton", "exitButton", "VolPlusButton", "VolMinusButton",
    "delButton", "fileButton", "editButton", "optionsButton", "helpButton", "saveButton", "printButton",
    "sendButton", "boldButton", "italicButton", "underlineButton", "leftButton", "centerButton", "rightButton"};
const char *const PlainNames[] = {"CGauge1", "PaintBox1", "Shape2", "cmFontName", "cmFontSize", "edClass",
                                  "edDate", "edSubject", "edProfessor", "reDigest", "reNotes"};

struct Host : SkinLoadHost {
    std::string ReadSetting(const std::string &) override { return std::string(); }
    void WriteSetting(const std::string &, const std::string &) override {}
    void RefreshTicker(const SkinWindowState &) override {}
    void ProgressStart(const QString &, int) override {}
    void ProgressSet(int) override {}
    void ProgressEnd() override {}
};

void writeFile(const std::string &path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string smallBitmap()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    image.setPixel(1, 0, qRgb(200, 10, 10));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes.toStdString();
}

// The input's parts: the set text, then the bitmaps.
std::vector<std::string_view> splitInput(std::string_view input)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const size_t at = input.find(Separator);
        if (at == std::string_view::npos || parts.size() == std::size(BitmapNames)) {
            parts.push_back(input);
            return parts;
        }
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + Separator.size());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "skin-set-fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QTemporaryDir program;
    static const std::string folder = program.path().toStdString() + "/";
    static const std::string skin = folder + "Skin/Default/";
    static const std::string fallback = [] {
        QDir().mkpath(QString::fromStdString(skin));
        const std::string bitmap = smallBitmap();
        for (const char *file : OtherBitmaps)
            writeFile(skin + file, bitmap);
        return bitmap;
    }();

    const std::vector<std::string_view> parts =
        splitInput(std::string_view(reinterpret_cast<const char *>(data), size));
    const std::string text(parts[0]);
    writeFile(folder + "Skin/Default.set", text);
    for (size_t i = 0; i < std::size(BitmapNames); ++i)
        writeFile(skin + BitmapNames[i], i + 1 < parts.size() ? parts[i + 1] : std::string_view(fallback));

    // The reader's own walk over every key the loader knows.
    const SkinIniFile ini = SkinIniFile::FromText(text);
    for (const char *key : {"Play", "TickerTapeL", "DigestRTF", "TickerTapeTextColor1", "TickerTapeFont", "UserBMP"})
        SplitCommaText(ini.ReadString("Default", key, "0"));

    QWidget window;
    window.resize(388, 322);
    auto *background = new TSkin(&window);
    background->setObjectName("RbShapedForm1");
    // The window's own outline for odd sizes, as the program sets it; else the shape comes from
    // the background bitmap's pixels.
    if (size % 2 == 1) {
        background->CalculateRegion = false;
        std::copy(DefaultWindowOutline.begin(), DefaultWindowOutline.end(), background->RegPoints.begin());
        background->SetRegPointsCount(DefaultOutlinePointCount);
    }
    for (const char *control : ButtonNames) {
        auto *button = new TProImage(&window);
        button->setObjectName(control);
        button->SetAutoSize(true);
    }
    (new TProImage(&window))->setObjectName("UserBMP");
    (new TMarquee(&window))->setObjectName("mname");
    auto *message = new TProLabel(&window);
    message->setObjectName("message");
    message->SetAutoSize(false);
    (new QLabel(&window))->setObjectName("Count");
    for (const char *control : PlainNames)
        (new QWidget(&window))->setObjectName(control);
    auto *mark = new TProImage(&window);
    mark->setObjectName("TransMarkImage");
    mark->resize(10, 10);

    Host host;
    SkinSetLoader loader(&window, host);
    loader.ProgramFolder = folder;
    loader.SkinName = "Default";
    loader.SkinFile = "Default.set";
    loader.Load(QStringLiteral("Loading skin..."));
    // Paint once, as the window would when shown.
    QImage surface(window.size().boundedTo(QSize(2048, 2048)).expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
    window.render(&surface);
    return 0;
}
#endif
