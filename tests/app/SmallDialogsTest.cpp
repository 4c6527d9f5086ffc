// The small dialogs beyond what their own users test: the information box stays on the screen
// when the main window reaches past its edge, Esc in the transcription settings is its Cancel,
// the folder picker's drive box follows the folder, the save-error box's controls are named.
#include <gtest/gtest.h>

#include "app/AboutUnit.h"
#include "app/InfoRecUnit.h"
#include "app/KIVMainForm.h"
#include "app/SaveErrorUnit.h"
#include "app/TempFolderUnit.h"
#include "app/TransSettingsUnit.h"
#include "controls/LrSpinEdit.h"
#include "skins/Picture.h"
#include "skins/ProControls.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QTest>
#include <QTimer>

#include "FormFolders.h"

TEST_F(WindowInTestFolders, InformationBoxOverTheMainWindowStaysOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    form->show();
    // Only about 100 by 80 pixels of the window stay on the screen, so a larger box placed at the
    // window's own position would stick out to the right and below.
    form->move(screen.right() - 100, screen.bottom() - 80); // the window reaches past the corner
    TInfoRecForm box(*form);
    box.show();
    EXPECT_TRUE(screen.contains(box.pos()));
    // QRect::right() is left + width - 1, hence the + 1 for the true edge. The max covers a screen
    // narrower than the box: it can then do no better than start at the left edge and end at left
    // + width.
    EXPECT_LE(box.x() + box.width(), std::max(screen.right() + 1, screen.left() + box.width()));
    EXPECT_LE(box.y() + box.height(), std::max(screen.bottom() + 1, screen.top() + box.height()));
    box.close();
    // Inside the screen it lies exactly over the window.
    form->move(screen.topLeft());
    TInfoRecForm over(*form);
    over.show();
    EXPECT_EQ(over.pos(), form->pos());
    over.close();
}

TEST(SmallDialogs, TheAboutBoxShowsItsWholeNoticeEveryCaptionAndItsPicture)
{
    TAboutForm about;
    about.show();
    QApplication::processEvents();
    // sizeHint() is the room the caption needs in the current font and style, so a narrower button
    // would cut its text.
    for (const QPushButton *button : about.findChildren<QPushButton *>())
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    const QLabel *notice = about.findChild<QLabel *>(QStringLiteral("Notice"));
    ASSERT_TRUE(notice);
    // The height a wrapped text needs depends on the width the layout gave it, so it is asked for
    // at the label's actual width.
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    EXPECT_LE(notice->geometry().right(), notice->parentWidget()->contentsRect().right());
    ASSERT_TRUE(about.ProImage1);
    EXPECT_GT(about.ProImage1->Picture().Width(), 0);
    EXPECT_TRUE(about.ProImage1->isVisible());
}

TEST(SmallDialogs, EscInTheTranscriptionSettingsIsItsCancel)
{
    int32_t length = 5, pause = 12;
    float rewind = 1.0f;
    TTransSettingsForm form(nullptr, length, pause, rewind);
    int result = -1;
    // exec() blocks in its own event loop, so the edit and the key press are queued beforehand and
    // run once that loop turns.
    QTimer::singleShot(0, [&] {
        form.seTransLength->SetValue(30);
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    result = form.exec();
    // The form ends with its own Cancel number, not with QDialog::Rejected, which is 0.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(length, 5); // Cancel copies nothing
}

TEST(SmallDialogs, TranscriptionFieldsCorrectAValueOutsideTheirRangeWhenLeft)
{
    int32_t length = 5, pause = 12;
    float rewind = 1.0f;
    TTransSettingsForm form(nullptr, length, pause, rewind);
    form.show();
    // Focus events reach the fields only in an active window, and the correction below hangs on a
    // field losing focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.seTransLength->setFocus();
    // With the old 5 selected, the typed 0 replaces it instead of being added to it.
    form.seTransLength->selectAll();
    QTest::keyClick(form.seTransLength, Qt::Key_0);
    EXPECT_EQ(form.seTransLength->text(), "0") << "a lone 0 stays while typing";
    form.seTransPause->setFocus();
    EXPECT_EQ(form.seTransLength->text(), "1") << "leaving the field gives its minimum";

    QTest::keyClick(form.seTransPause, Qt::Key_Up);
    EXPECT_EQ(form.seTransPause->text(), "13");
    // The field already holds the two characters of 13, so the digits are turned away and OK still
    // hands back 13 below.
    QTest::keyClicks(form.seTransPause, "456");
    EXPECT_EQ(form.seTransPause->text().size(), 2) << "two characters at most";

    form.seTransRewind->setFocus();
    QTest::keyClick(form.seTransRewind, Qt::Key_Up);
    // The tolerance is tighter than a float allows: 1.1f is off by about 2.4e-8, so the field must
    // hold its value more exactly. The float `rewind` is compared with 1e-6 further down.
    EXPECT_NEAR(double(form.seTransRewind->GetValue()), 1.1, 1e-9) << "steps of a tenth";
    EXPECT_EQ(form.seTransRewind->Button()->GetButtonStyle(), sbsClassic);
    EXPECT_EQ(form.seTransLength->GetButtonKind(), bkClassic);
    EXPECT_TRUE(form.seTransLength->alignment() & Qt::AlignRight);

    // OK writes through the references given to the constructor, so `length` gets the corrected 1
    // and not the 0 that was typed.
    form.btnOk->click();
    EXPECT_EQ(length, 1);
    EXPECT_EQ(pause, 13);
    EXPECT_NEAR(rewind, 1.1f, 1e-6);
}

TEST(SmallDialogs, FolderPickerDriveBoxFollowsTheFolder)
{
    TempDir dir;
    TTempFolderForm picker;
    ASSERT_GT(picker.DriveComboBox1->count(), 0);
    EXPECT_GE(picker.DriveComboBox1->findText(QStringLiteral("/")), 0);
    picker.SetFolder(dir.path());
    // The temporary folder may lie on a mount of its own, so the expected entry is asked from the
    // system rather than taken to be "/".
    EXPECT_EQ(picker.DriveComboBox1->currentText(), QStorageInfo(QString::fromStdString(dir.path())).rootPath());
    EXPECT_EQ(picker.Folder(), dir.path());
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Temp Folder"));
}

TEST(SmallDialogs, SaveErrorBoxControlsAndResults)
{
    TSaveErrorForm box;
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Error saving file!"));
    EXPECT_EQ(box.findChild<QLabel *>(QStringLiteral("labMsg")), box.labMsg);
    EXPECT_EQ(box.findChild<QPushButton *>(QStringLiteral("btnClose")), box.btnClose);
    EXPECT_EQ(box.findChild<QPushButton *>(QStringLiteral("btnExport")), box.btnExport);
    QTimer::singleShot(0, [&] { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(box.exec(), TSaveErrorForm::mrClose);
    // The same box is run a second time, so its earlier mrClose must not linger. Each exec() needs
    // its own queued action, or it would wait for ever.
    QTimer::singleShot(0, [&] { box.btnExport->click(); });
    EXPECT_EQ(box.exec(), TSaveErrorForm::mrExport);
}
