#pragma once
// The main window's notes panel: the four header fields (class, subject, date, professor), the
// digest and the notes, the formatting toolbar with its two boxes, the 30 s autosave timer and the
// rich-text context menu, with the field that has the focus. The window connects them to its
// commands (notes/KIVFormNotes*.cpp).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "notes/NotePartsWriter.h"

class NotesFieldWatcher;
class TFormatToolbar;
class QAction;
class QLineEdit;
class QMenu;
class QTimer;
class QWidget;
class TLrRichEdit;

class TNotesPanel {
public:
    enum TActiveRTF : uint8_t { arNon, arClass, arSubject, arProfessor, arDate, arDigest, arNotes };

    // Creates the controls as children of window, named as the skin places them, in tab order.
    void Create(QWidget *window);

    QLineEdit *edClass = nullptr;
    QLineEdit *edSubject = nullptr;
    QLineEdit *edDate = nullptr;
    QLineEdit *edProfessor = nullptr;
    TLrRichEdit *reDigest = nullptr;
    TLrRichEdit *reNotes = nullptr;
    TFormatToolbar *Toolbar = nullptr; // the font boxes and the six formatting buttons' states
    QTimer *WriteRTFTimer = nullptr;
    QTimer *TypingPauseTimer = nullptr; // single shot: the autosave a moment after the last change
    std::unique_ptr<NotePartsWriter> Writer; // the autosave's writes, off the window's thread
    QMenu *RichEditMenu = nullptr;
    QAction *Undo1 = nullptr, *Cut2 = nullptr, *Copy2 = nullptr, *Paste2 = nullptr, *Delete1 = nullptr,
            *SelectAll1 = nullptr;
    // Each field with the state its focus stands for and the watcher of its focus, keys and mouse.
    struct Field {
        QWidget *Widget = nullptr;
        TActiveRTF Stat = arNon;
        NotesFieldWatcher *Watcher = nullptr;
    };
    std::array<Field, 6> Fields{};

    TLrRichEdit *FRichEditMenuTarget = nullptr; // the field the context menu was opened on
    TActiveRTF FrtfStat = arNon;                // the field that has (or last had) the focus
    bool FLoadingTexts = false;                 // set while the texts are loaded, not typed
    bool FUnwrittenWhileHidden = false;         // hidden with notes its working files could not take
    bool FWriteFailureTold = false;             // the user knows the part files cannot be written now
    std::vector<std::string> FUnreadParts;      // part files that could not be read: never written over
    int32_t FLectureDate = 0;                   // the lecture day shown in the date field
};
