#pragma once
// The start-up information box: a frameless window cut to the main window's outline, lying
// exactly over it, showing the skin's information picture with an OK button and a check box
// "do not show this again" that writes ShowInfo at once. Made anew each time it is shown.
#include "OwnKeyPresses.h"

#include <QDialog>

class QCheckBox;
class TKIVForm;
class TProImage;
class TProMouseRegion;
class TSkin;
class TPicture;

class TInfoRecForm : public QDialog {
    Q_OBJECT
public:
    // The box's picture in a skin folder.
    static constexpr const char *PictureFile = "InfoRec.bmp";

    explicit TInfoRecForm(TKIVForm &mainForm, QWidget *parent = nullptr);

    void FormShow();
    void FormKeyDown(QKeyEvent *event);
    void FormKeyUp(QKeyEvent *event);
    void showagainClick();
    void ProMouseRegion1Click();
    void infoOKButtonClick();
    void infoOKButtonMouseEnter();
    void infoOKButtonMouseLeave();

    TSkin *Skin1 = nullptr;
    TProImage *infoOKButton = nullptr;
    QCheckBox *showagain = nullptr;
    TProMouseRegion *ProMouseRegion1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    // Loads a picture of the current skin; a skin without it keeps the control as it is.
    void LoadSkinPicture(TPicture &picture, const char *file);
    TKIVForm &FMainForm;
    // Enter and Esc close the box only when they went down in it: the Enter that chose "Show
    // Startup Dialog" from a menu comes up in the box.
    OwnKeyPresses FOwnKeys;
};
