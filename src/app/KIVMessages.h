#pragma once
// What the main window shares with the rest of the program besides itself: the version texts, the
// record mode, its private messages and the busy scope that makes them wait.
#include <QEvent>

#include <cstdint>
#include <string>

// Process-wide texts of this version.
extern const std::string AppVersion; // "4.5"
extern const std::string AppBuild;   // "45081016"

enum TRecordMode { rmVOR, rmNOR };

extern TRecordMode RecordMode;

// Private messages of the main window.
inline constexpr int WM_USER = 0x0400;
inline constexpr int WM_OPENHANDEDOVERFILE = WM_USER + 1;
inline constexpr int WM_CONVERSIONDONE = WM_USER + 2;
inline constexpr int WM_SHOWMAINWINDOW = WM_USER + 3;
inline constexpr int WM_VOLUMECHANGED = WM_USER + 111;
inline constexpr int WM_OUTDEVICECHANGED = WM_USER + 112;
inline constexpr int WM_INDEVICECHANGED = WM_USER + 113;

// A private message posted to a main window.
class TKIVMessage : public QEvent {
public:
    explicit TKIVMessage(int message, std::string text = {})
        : QEvent(static_cast<QEvent::Type>(QEvent::User + message)), Message(message), Text(std::move(text))
    {
    }
    int Message;
    std::string Text; // the document path of a hand-over
};

// Holds a busy flag for the life of the object and gives it back its value afterwards: what
// arrives meanwhile (a handed-over document, the notes autosave) waits.
class TBusyScope {
public:
    explicit TBusyScope(bool &busy) : FBusy(busy), FWas(busy) { busy = true; }
    ~TBusyScope() { FBusy = FWas; }
    TBusyScope(const TBusyScope &) = delete;
    TBusyScope &operator=(const TBusyScope &) = delete;

private:
    bool &FBusy;
    bool FWas;
};
