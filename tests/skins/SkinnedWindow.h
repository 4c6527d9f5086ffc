#pragma once
// A window with every control a skin set places, named as the main window names them, for the
// skin loader's tests and its fuzz entry.
#include <QLabel>
#include <QWidget>
#include <algorithm>

#include "skins/Marquee.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"
#include "skins/SkinFiles.h"

inline const char *const ButtonNames[] = {
    "norButton", "vorButton", "PauseButton", "playButton", "recButton", "stopButton", "moreButton",
    "rewSButton", "rewButton", "forwButton", "forwEButton", "exitButton", "VolPlusButton", "VolMinusButton",
    "delButton", "fileButton", "editButton", "optionsButton", "helpButton", "saveButton", "printButton",
    "sendButton", "boldButton", "italicButton", "underlineButton", "leftButton", "centerButton", "rightButton"};
inline const char *const PlainNames[] = {"CGauge1", "PaintBox1", "Shape2", "cmFontName", "cmFontSize", "edClass",
                                         "edDate", "edSubject", "edProfessor", "reDigest", "reNotes"};

struct SkinnedWindow {
    // With outline the background cuts the window to the program's own outline, as the main
    // window does; without, to the pixels of the background picture.
    explicit SkinnedWindow(bool outline = true)
    {
        window.resize(388, 322);
        background = new TSkin(&window);
        background->setObjectName("RbShapedForm1");
        if (outline) {
            background->CalculateRegion = false;
            std::copy(DefaultWindowOutline.begin(), DefaultWindowOutline.end(), background->RegPoints.begin());
            background->SetRegPointsCount(DefaultOutlinePointCount);
        }
        for (const char *name : ButtonNames) {
            auto *b = new TProImage(&window);
            b->setObjectName(name);
            b->SetAutoSize(true);
        }
        userBMP = new TProImage(&window);
        userBMP->setObjectName("UserBMP");
        ticker = new TMarquee(&window);
        ticker->setObjectName("mname");
        message = new TProLabel(&window);
        message->setObjectName("message");
        message->SetAutoSize(false);
        count = new QLabel(&window);
        count->setObjectName("Count");
        for (const char *name : PlainNames)
            (new QWidget(&window))->setObjectName(name);
        mark = new TProImage(&window);
        mark->setObjectName("TransMarkImage");
        mark->resize(10, 10);
    }
    template <class T = QWidget> T *get(const char *name) { return window.findChild<T *>(QLatin1String(name)); }

    QWidget window;
    TSkin *background;
    TProImage *userBMP, *mark;
    TMarquee *ticker;
    TProLabel *message;
    QLabel *count;
};

