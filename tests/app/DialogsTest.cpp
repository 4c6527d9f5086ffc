// The program's own message boxes (the Unicode message form): the button set, the default
// button and the result that comes back, answered here by pressing keys in the real box.
#include "app/ChangeClothesUnit1.h"
#include "app/QtUserInterface.h"
#include "Components/Uc/UcMessageForm.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Seen {
    QString title, text, buttons, defaultButton;
    bool icon = false;
    int width = 0, screenWidth = 0;
};

// Shows one box through the real handler; once it is up, notes what it shows and presses key.
int showAndPress(const MessageRequest &request, Qt::Key key, Seen &seen)
{
    auto previous = UserInterface::Install(std::make_shared<QtUserInterface>());
    QTimer::singleShot(0, [&] {
        TUcMessageForm *box = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<TUcMessageForm *>(w); b && b->isVisible())
                box = b;
        if (!box)
            return;
        QStringList names;
        for (const QPushButton *b : box->Buttons)
            names << b->objectName();
        seen = {box->windowTitle(), box->Message->text(), names.join(QLatin1Char(' ')),
                box->DefaultButton ? box->DefaultButton->objectName() : QString(), box->Image != nullptr,
                box->frameGeometry().width(), box->screen()->availableGeometry().width()};
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box, key);
    });
    const int result = Dialogs::Message(request);
    UserInterface::Install(previous);
    return result;
}

} // namespace

TEST(Dialogs, TheRealBoxShowsTheAskedButtonsAndReturnsTheClassLibraryResult)
{
    Seen seen;
    // Enter presses the default button, here No.
    EXPECT_EQ(showAndPress({"Save Changes", "Do You want to save?", TMsgDlgType::mtConfirmation, mbYesNoCancel, mbNo},
                           Qt::Key_Return, seen),
              mrNo);
    EXPECT_EQ(seen.title, "Save Changes");
    EXPECT_EQ(seen.text, "Do You want to save?");
    EXPECT_EQ(seen.buttons, "Yes No Cancel");
    EXPECT_EQ(seen.defaultButton, "No");
    EXPECT_TRUE(seen.icon);

    // Esc is Cancel where the box has one.
    EXPECT_EQ(showAndPress({"", "Replace?", TMsgDlgType::mtWarning, mbOKCancel, 0}, Qt::Key_Escape, seen), mrCancel);
    EXPECT_EQ(seen.title, QApplication::applicationName()); // an empty caption takes the program's name
    EXPECT_EQ(seen.defaultButton, "OK");

    // A box that asks for no button still has OK.
    EXPECT_EQ(showAndPress({"E", "Failed", TMsgDlgType::mtError, 0, 0}, Qt::Key_Return, seen), mrOk);
    EXPECT_EQ(seen.buttons, "OK");

    // A box without an icon, and a wide message.
    EXPECT_EQ(showAndPress({"", QString::fromUtf16(u"\u5b66\u671f \U0001D11E"), TMsgDlgType::mtCustom, mbYesNo, 0},
                           Qt::Key_Escape, seen),
              mrNo);
    EXPECT_FALSE(seen.icon);
    EXPECT_EQ(seen.text, QString::fromUtf16(u"\u5b66\u671f \U0001D11E"));
}

// The progress of an operation is a window its caller owns: shown from Begin, gone at End, and
// gone with the object when the operation ends early.
TEST(Dialogs, TheProgressWindowLivesWithItsOperation)
{
    QtUserInterface ui;
    ASSERT_EQ(LiveProgressWindows(), 0);
    {
        auto progress = ui.MakeProgress(nullptr);
        EXPECT_EQ(LiveProgressWindows(), 0) << "nothing shows before the operation begins";
        progress->Begin("Saving...", 100);
        EXPECT_EQ(LiveProgressWindows(), 1);
        progress->Advance(30);
        progress->SetPosition(60);
        progress->End();
        EXPECT_EQ(LiveProgressWindows(), 0);
        progress->Begin("Opening...", 10);
        progress->Begin("Opening...", 10);
        EXPECT_EQ(LiveProgressWindows(), 1) << "a second Begin replaces the window";
    }
    EXPECT_EQ(LiveProgressWindows(), 0);
}

// Without installed services nothing waits for a person: a box gets its first button.
TEST(Dialogs, TheUnattendedServicesAnswerWithoutAWindow)
{
    auto previous = UserInterface::Install(nullptr);
    EXPECT_EQ(Dialogs::MessageDlg(QStringLiteral("Save?"), TMsgDlgType::mtConfirmation, mbYesNoCancel), mrYes);
    EXPECT_EQ(Dialogs::MessageDlg(QStringLiteral("Gone."), TMsgDlgType::mtError, mbOKCancel), mrOk);
    std::string name = "x.kiv";
    EXPECT_FALSE(UserInterface::Current()->SaveDocumentFile(nullptr, name));
    EXPECT_EQ(UserInterface::Current()->SaveErrorChoice(nullptr, "full", ""), secClose);
    UserInterface::Install(previous);
}

TEST(Dialogs, AMessageNamingAVeryLongPathFitsOnTheScreen)
{
    QString path = QStringLiteral("/home/student");
    for (int i = 0; i < 12; ++i)
        path += QStringLiteral("/Lectures of the winter term part %1").arg(i).remove(QLatin1Char(' '));
    path += QStringLiteral("/AVeryLongFileNameWithoutAnyBreakInItAtAllThatGoesOnAndOnAndOnAndOnAndOnAndOnAndOnAndOn.kiv");
    const QString text = QStringLiteral("Cannot open ") + path;
    Seen seen;
    EXPECT_EQ(showAndPress({"Quorvel", text, TMsgDlgType::mtError, mbOK, 0}, Qt::Key_Return, seen), mrOk);
    EXPECT_GT(seen.width, 0);
    EXPECT_LE(seen.width, seen.screenWidth);
    // The whole path is there; only places to wrap were added.
    EXPECT_EQ(seen.text.remove(QChar(0x200B)), text);
}
