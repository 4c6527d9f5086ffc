#pragma once
// The one facade through which every layer asks the user something: message boxes, the progress
// of a long operation (an object its caller owns), the file dialogs of the document commands, the
// choice after a failed save and the quality choice of a new document. The application installs
// its Qt implementation at start-up; tests install a scripted one. Nothing here names a widget
// class beyond the parent pointer, so the lower layers ask the user without any widget header.
#include "platform/Dialogs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QWidget;

// Progress of one long operation. Units are bytes unless the operation says otherwise.
class IProgress {
public:
    virtual ~IProgress() = default;
    virtual void Begin(const std::string &caption, int64_t maximum) = 0;
    virtual void Advance(int64_t units) = 0;
    // Moves the display to a position of the operation (operations counted in steps use it).
    virtual void SetPosition(int64_t) {}
    // The gauge's colour (0x00BBGGRR), for this operation and the ones begun after it; the
    // orange of ProgressOrange until set.
    virtual void SetColour(uint32_t) {}
    virtual void End() = 0;
};

// Gauge colours: blue for compressing, decompressing, Ogg imports and merges; orange otherwise.
inline constexpr uint32_t ProgressBlue = 0x00FF0000;
inline constexpr uint32_t ProgressOrange = 0x000080FF;

// The answers of the dialog that follows a failed save.
enum TSaveErrorChoice { secExport = 3, secClose = 4 };

class UserInterfaceServices {
public:
    virtual ~UserInterfaceServices() = default;
    // One message box; returns its modal result.
    virtual int ShowMessage(const MessageRequest &request, QWidget *parent) = 0;
    // A progress display for one operation, shown between Begin and End and gone with the object.
    virtual std::unique_ptr<IProgress> MakeProgress(QWidget *parent) = 0;
    // "Open Lecture File": fileName holds the proposed name on entry and the chosen one on
    // return; false when the user cancels.
    virtual bool OpenDocumentFile(QWidget *parent, const std::string &initialFolder, std::string &fileName) = 0;
    // "Save Lecture File", likewise.
    virtual bool SaveDocumentFile(QWidget *parent, std::string &fileName) = 0;
    // The dialog after a failed save, showing text; helpFolder holds its help page.
    virtual TSaveErrorChoice SaveErrorChoice(QWidget *parent, const std::string &text, const std::string &helpFolder) = 0;
    // The quality dialog of a new document; true for OK.
    virtual bool NewDocumentChoice(QWidget *parent) = 0;
    // "Import audio files": filter holds "description|patterns" pairs ("*.wav;*.mp3"); fileName
    // holds the proposed name on entry and the chosen, existing file on return; false when the
    // user cancels.
    virtual bool ImportAudioFile(QWidget *, const std::string & /*filter*/, const std::string & /*initialFolder*/,
                                 std::string & /*fileName*/)
    {
        return false;
    }
    // Runs a window of the program's own that opens by itself (the start-up information box):
    // run shows it modally and returns its result. The program's services run it; services
    // without a person at the screen do not and return 0, so nothing waits for one. caption
    // names the window.
    virtual int RunModal(const std::string & /*caption*/, const std::function<int()> & /*run*/) { return 0; }
};

namespace UserInterface {
// Installs the services used from now on; nullptr restores the unattended ones, which write each
// message to the log and answer it with its first button, show no progress, cancel the file
// dialogs, close after a failed save, take a new document as it is and run no window of their
// own. Returns the old services.
std::shared_ptr<UserInterfaceServices> Install(std::shared_ptr<UserInterfaceServices> services);
// The services in use (never null).
std::shared_ptr<UserInterfaceServices> Current();
} // namespace UserInterface
