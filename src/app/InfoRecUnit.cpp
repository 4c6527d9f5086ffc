#include "InfoRecUnit.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QShowEvent>
#include <algorithm>

#include "DateUnit.h"
#include "KIVMainForm.h"
#include "ShellUtils.h"
#include "base/Exceptions.h"
#include "skins/Picture.h"
#include "skins/ProControls.h"
#include "skins/Skin.h"

namespace {
// Where the controls sit on the box's picture (it draws the check box's text and leaves room
// for the OK button there).
const QRect OKButtonBounds(556, 414, 60, 24);
const QRect CheckBoxBounds(26, 418, 16, 16);
const QRect CheckTextBounds(44, 414, 300, 24);
} // namespace

TInfoRecForm::TInfoRecForm(TKIVForm &mainForm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FMainForm(mainForm)
{
    setWindowTitle(QStringLiteral("Info"));
    setObjectName(QStringLiteral("InfoRecForm"));
    // Without its picture the box keeps the main window's size.
    resize(mainForm.size());

    Skin1 = new TSkin(this);
    Skin1->setObjectName(QStringLiteral("Skin1"));
    Skin1->CalculateRegion = false;
    const int points = std::clamp(mainForm.Window.FShapePointCount, 0, TSkin::MaxRegPoints);
    std::copy(mainForm.Window.FShapePoints, mainForm.Window.FShapePoints + points, Skin1->RegPoints.begin());
    LoadSkinPicture(Skin1->Picture(), PictureFile);
    Skin1->SetRegPointsCount(points);

    infoOKButton = new TProImage(this);
    infoOKButton->setObjectName(QStringLiteral("infoOKButton"));
    infoOKButton->setGeometry(OKButtonBounds);
    infoOKButton->SetAutoSize(true);
    infoOKButtonMouseLeave();
    infoOKButton->OnMouseEnter = [this](void *) { infoOKButtonMouseEnter(); };
    infoOKButton->OnMouseLeave = [this](void *) { infoOKButtonMouseLeave(); };
    infoOKButton->OnClick = [this](void *) { infoOKButtonClick(); };

    showagain = new QCheckBox(this);
    showagain->setObjectName(QStringLiteral("showagain"));
    showagain->setGeometry(CheckBoxBounds);
    connect(showagain, &QCheckBox::clicked, this, &TInfoRecForm::showagainClick);

    ProMouseRegion1 = new TProMouseRegion(this);
    ProMouseRegion1->setObjectName(QStringLiteral("ProMouseRegion1"));
    ProMouseRegion1->setGeometry(CheckTextBounds);
    ProMouseRegion1->setCursor(Qt::PointingHandCursor);
    ProMouseRegion1->OnClick = [this](void *) { ProMouseRegion1Click(); };
}

void TInfoRecForm::LoadSkinPicture(TPicture &picture, const char *file)
{
    try {
        picture.LoadFromFile(FMainForm.SkinPicturePath(file));
    } catch (const Exception &) {
        // A skin set made before the box had its picture: the box still works without it.
    }
}

void TInfoRecForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TInfoRecForm::FormShow()
{
    // Over the main window, kept on the screen that window is on (the cursor's screen when the
    // window's corner lies on none), so that its OK button can always be reached.
    move(FMainForm.pos());
    const QScreen *screen = QGuiApplication::screenAt(FMainForm.pos());
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen)
        move(TDateForm::KeptOnScreen(QRect(pos(), size()), screen->availableGeometry()));
    showagain->setChecked(FMainForm.ReadSetting("ShowInfo") == "OFF");
    showagain->setFocus();
}

void TInfoRecForm::showagainClick() { FMainForm.WriteSetting("ShowInfo", showagain->isChecked() ? "OFF" : "ON"); }

void TInfoRecForm::ProMouseRegion1Click()
{
    showagain->setChecked(!showagain->isChecked());
    showagainClick();
}

void TInfoRecForm::infoOKButtonClick() { close(); }

void TInfoRecForm::infoOKButtonMouseEnter() { LoadSkinPicture(infoOKButton->Picture(), "InfoOKA.bmp"); }

void TInfoRecForm::infoOKButtonMouseLeave() { LoadSkinPicture(infoOKButton->Picture(), "InfoOKM.bmp"); }

void TInfoRecForm::keyPressEvent(QKeyEvent *event) { FormKeyDown(event); }

void TInfoRecForm::keyReleaseEvent(QKeyEvent *event) { FormKeyUp(event); }

void TInfoRecForm::FormKeyDown(QKeyEvent *event)
{
    FOwnKeys.Pressed(*event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        infoOKButtonMouseEnter();
}

void TInfoRecForm::FormKeyUp(QKeyEvent *event)
{
    // A held key repeats as release and press pairs: only its real release counts.
    if (event->isAutoRepeat())
        return;
    const bool closing =
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape;
    if (closing && !FOwnKeys.Released(*event))
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        infoOKButtonMouseLeave();
        close();
    } else if (event->key() == Qt::Key_Escape) {
        close();
    } else {
        OpenHelpOnKey(event, FMainForm.FProgramFolder);
    }
}
