// Fuzz entry point of loading a skin set, built by scripts/fuzz.sh (CMake option QUORVEL_FUZZ).
// An input is a skin set: the text of its ".set" file (section [Default]), then, each after the
// separator below, the bytes of its first bitmaps in the order of BitmapNames (a bitmap the input
// does not give is a small valid one). The set is loaded into a window of every control the skin places, offscreen
// and never shown, bitmaps, window shape and all. Nothing may crash, hang or run out of memory.
#ifdef QUORVEL_FUZZ
#include "FuzzApplication.h"
#include "FuzzFolder.h"
#include "SkinnedWindow.h"
#include "skins/SkinIniFile.h"
#include "skins/SkinSetLoader.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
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

struct Host : SkinLoadHost, IProgress {
    std::string ReadSetting(const std::string &) override { return std::string(); }
    void WriteSetting(const std::string &, const std::string &) override {}
    void RefreshTicker(const SkinWindowState &) override {}
    void Begin(const std::string &, int64_t) override {}
    void Advance(int64_t) override {}
    void SetPosition(int64_t) override {}
    void End() override {}
};

// Written with plain system calls: five files are written for every input.
void writeFile(const std::string &path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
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
    StartOffscreenApplication<QApplication>();
    // The program's folder lies in memory where the system has such a folder.
    static const std::string &folder = FuzzFolder();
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

    // The window's own outline for odd sizes, as the program sets it; else the shape comes from
    // the background bitmap's pixels.
    SkinnedWindow skinned(size % 2 == 1);
    QWidget &window = skinned.window;

    Host host;
    SkinSetLoader loader(&window, host, host);
    loader.ProgramFolder = folder;
    loader.SkinName = "Default";
    loader.SkinFile = "Default.set";
    loader.Load(QStringLiteral("Loading skin..."));
    // Paint once, as the window would when shown. The surface is kept from input to input while
    // its size stays, and cleared for each.
    static QImage surface;
    const QSize area = window.size().boundedTo(QSize(2048, 2048)).expandedTo(QSize(1, 1));
    if (surface.size() != area)
        surface = QImage(area, QImage::Format_ARGB32);
    surface.fill(Qt::transparent);
    window.render(&surface);
    return 0;
}
#endif
