#pragma once
// The settings the main window works with, as LoadSettings reads them from the settings store and
// SaveSettings writes them back; the window's components take them over through the Apply* methods.
#include <cstdint>
#include <string>

#include "base/Graphics.h"

enum TTempFolderMode : uint8_t { tfmCurrent = 0, tfmSystem = 1, tfmCustom = 2 };

struct TMainSettings {
    TMainSettings() = default;
    TMainSettings(const TMainSettings &) = delete; // FDefaultFontStyle points into the object
    TMainSettings &operator=(const TMainSettings &) = delete;

    std::string FSkinName;
    std::string FSkinFile;
    bool FSkinUserLogo = true;
    std::string FLogo;
    std::string FUserURL;
    // The ticker's colours as the skin names them, and its speed and direction (0 slow / left,
    // 1 medium / right, 2 fast / none); the ticker itself takes them when it exists.
    std::string mnameTextColor1 = "0", mnameTextColor2 = "0", mnameTextColor3 = "0", mnameTextColor4 = "0";
    int FTickerSpeed = 0;
    int FTickerDirection = 0;
    bool FVolumeMaster = false;
    int32_t FOFFShortcuts = 0;
    int32_t FOFFShortcutsEx = 0;
    bool FOFFShortcutsEnabled = false;
    bool FOFFShortcutsExEnabled = false;
    bool FAutoCreate = false;
    bool FAutoRun = true;
    int32_t FMicSense = 1;
    int32_t FMouseWheelStep = 10;
    bool FOpenQxForm = true;
    std::string FPackCassette = "YES";
    bool FNoTray = false;
    bool FAutoRewindOnStop = true;
    int32_t FInstantRewindInterval = 3;
    bool FLoopMessage = false;
    bool FClearNotesOnNew = true;
    std::string FDefaultFontName = "Arial";
    TFontStyles FDefaultFontStyleCell = 0;
    TFontStyles *FDefaultFontStyle = &FDefaultFontStyleCell;
    int32_t FDefaultFontSize = 8;
    uint8_t FDefaultFontCharset = 255;
    uint32_t FDefaultFontColor = 0;
    bool FNewFileTypeOgg = false;
    int32_t FNewOggQuality = 3;
    TTempFolderMode FTempFolderSelection = tfmCurrent;
    std::string FTempFolderCustom;
    bool FMoveTempFiles = false;
    bool FTranscription = false;
    int32_t FTranscriptionLength = 5;
    int32_t FTranscriptionPause = 12;
    float FTranscriptionRewind = 1.0f;
};
