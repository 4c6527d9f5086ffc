#pragma once
// Applies a skin set to the main window: reads Skin/<name>.set key by key, in a fixed order, and
// places, sizes, colours and paints the window's controls, found by their object names. Every
// block of keys runs guarded: the first failure ends the load (the blocks done so far stay).
#include "platform/UserInterface.h"
#include "skins/SkinPictures.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

// What the loader needs of the window beyond its controls.
class SkinLoadHost {
public:
    virtual ~SkinLoadHost() = default;
    virtual std::string ReadSetting(const std::string &name) = 0;
    virtual void WriteSetting(const std::string &name, const std::string &value) = 0;
    // Shows the ticker's current text again in the colour codes read so far and restarts it.
    virtual void RefreshTicker(const struct SkinWindowState &state) = 0;
};

// State of the window that the loader writes besides its controls.
struct SkinWindowState {
    std::string TickerColor[4] = {"0", "0", "0", "0"}; // ticker colour codes "<decimal>%"
    uint32_t GraphicAnalyserPlFGColor = 0, GraphicAnalyserRecFGColor = 0, GraphicAnalyserBGColor = 0;
    bool SkinUserLogo = true;
    std::string Logo;
    std::string UserURL;
};

class SkinSetLoader {
public:
    // progress shows the load, one step per block of keys.
    SkinSetLoader(QWidget *window, SkinLoadHost &host, IProgress &progress);

    std::string ProgramFolder; // ends in "/"
    std::string SkinName;
    std::string SkinFile;      // SkinName + ".set"
    bool RecordModeNOR = true;
    // The window's resolution (the large-size keys apply at 120) and the screen's; font sizes are
    // scaled by FormPPI / ScreenPPI.
    int FormPPI = WindowLayoutPPI;
    int ScreenPPI = 96;
    // The main window is laid out at 96 pixels per inch on every screen: the small-size keys
    // apply, and the skin's font sizes shrink by 96 / the screen's resolution so that text keeps
    // its size in the window's pixels.
    static constexpr int WindowLayoutPPI = 96;
    void SetScreenPPI(int screenPPI)
    {
        ScreenPPI = screenPPI;
        FormPPI = WindowLayoutPPI;
    }
    SkinWindowState State;

    // True when the whole skin was applied.
    bool Load(const QString &caption);

    // After a failed load: the key (or step) that failed and why.
    std::string FailedKey;
    std::string FailureText;
    // The last value the progress gauge showed.
    int Progress = 0;
    // The files of the skin folder, indexed once at the start of the load.
    SkinPictureFiles Pictures;

private:
    QWidget *Control(const char *name) const;
    std::vector<std::string> Items(const std::string &key) const;
    std::string SkinBitmap(const std::string &file) const { return Pictures.Path(file); }
    // Places an image button and gives it its picture at rest (or the active one).
    void Button(const char *key, const char *control, bool active = false);
    void Bounds(const char *key, const char *control);
    void Font(const char *key, const char *control);
    void TitleImage();
    std::string Sized(const char *large, const char *small) const { return FormPPI == 120 ? large : small; }

    QWidget *FWindow;
    SkinLoadHost &FHost;
    IProgress &FProgress;
    struct IniHolder;
    std::shared_ptr<IniHolder> FIni;
};

// The screen's resolution in pixels per inch: the logical resolution the desktop reports times
// its scale factor (a desktop scaled to 125 % at 96 dpi is a 120 dpi screen).
int ScreenPixelsPerInch(double logicalDotsPerInch, double devicePixelRatio);

// Loads the start-up skin: first the current skin; when that fails, each other skin set of the
// program folder in turn (makeCurrent switches the window to it and loads it) until one loads.
// When none loads, shows "Skin files demaged!" and returns false.
bool LoadStartSkin(const std::string &programFolder, const std::string &currentSkin,
                   const std::function<bool()> &loadCurrent,
                   const std::function<bool(const std::string &name)> &makeCurrentAndLoad);
