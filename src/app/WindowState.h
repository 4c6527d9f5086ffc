#pragma once
// The main window's own life: its outline, start-up and shutdown flags, and the focus and
// selection kept while it is hidden.
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <string>

class QTimer;

struct TMainWindowState {
    QPoint FShapePoints[100];
    int FShapePointCount = 0;
    bool FShowAtStart = true;        // shown at start (a document on the command line shows it anyway)
    bool FShownOnce = false;         // set once the window was shown for the first time
    bool FStartFailed = false;       // no skin could be loaded: the program ends without showing it
    bool FStartupInfoPending = true; // the start-up box is still due after the first paint
    bool FStartWorkPending = false;  // the start work left for after the first paint is still due
    bool FAppActive = true;
    bool MainFormClosing = false;
    bool FCloseWithoutQuery = false; // close without the save prompt (a start that failed)
    bool FKeepWorkingFiles = false;  // the working files hold unsaved work and outlive the window
    bool FEnding = false;            // a signal asked the program to end
    // The focus and selection kept while hidden; the first paint after a hide gives them back.
    QPointer<QWidget> FSavedActiveControl;
    int FSavedSelStart = 0;
    int FSavedSelLength = 0;
    bool FRestoreFocus = false;
    QTimer *Timer9 = nullptr;        // 700 ms one-shot after the first paint: the start-up step
    QTimer *MoveableTimer = nullptr; // 100 ms one-shot: the shaped window is movable again
    // Documents handed over by second starts, in the order they came, until the window is free
    // to open them (no box, dialog or menu open, no long operation running).
    std::deque<std::string> FHandOvers;
    QTimer *HandOverTimer = nullptr; // 200 ms one-shot: looks again whether the window is free
    bool FOpeningHandOvers = false;  // the queue is being worked off

    // Keeps the focused field and its selection while the window is hidden.
    void KeepFocus(QWidget *focused);
    // Gives a kept field of window its focus and selection back, once.
    void RestoreFocus(const QWidget &window);
};
