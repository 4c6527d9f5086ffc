// The Unicode message box and input query, answered by keys while they are open.
#include "Components/Uc/UcDialogs.h"
#include "Components/Uc/UcMessageForm.h"
#include "Components/Uc/UcSysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Finds the dialog from inside a timer callback, while the call that opened it is still waiting
// for an answer. The first visible top-level widget that casts to T wins, so a test should have
// one such window open at a time. The result is null when none matches.
template <typename T> T *OpenWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

// Joins in the vector's order, so comparing the result checks which buttons exist and also their
// sequence.
QString Names(const std::vector<QPushButton *> &buttons)
{
    QStringList names;
    for (const QPushButton *b : buttons)
        names << b->objectName();
    return names.join(QLatin1Char(' '));
}

} // namespace

// Each row runs twice, once with Enter and once with Esc, on a fresh box. For mbYesNoCancel the
// first run must return mrYes and the second mrCancel.
TEST(UcMessageForm, DefaultAndCancelButtonsAnswerEnterAndEsc)
{
    const struct {
        unsigned buttons;
        const char *names, *defaultName, *cancelName;
        int onEnter, onEsc;
    } cases[] = {
        {mbYes | mbNo, "Yes No", "Yes", "No", mrYes, mrNo},
        {mbOKCancel, "OK Cancel", "OK", "Cancel", mrOk, mrCancel},
        {mbYesNoCancel, "Yes No Cancel", "Yes", "Cancel", mrYes, mrCancel},
        // No cancel button: Esc does nothing and the box waits for a button (Enter here).
        {mbAbort | mbRetry | mbIgnore, "Abort Retry Ignore", "Retry", "", mrRetry, mrRetry},
        {mbOK, "OK", "OK", "OK", mrOk, mrOk},
        // No default button: Enter presses the button that has the focus, the first.
        {mbYesToAll | mbNoToAll | mbAll | mbHelp | mbNo, "No All NoToAll YesToAll Help", "", "No", mrNo, mrNo},
    };
    for (const auto &c : cases) {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            QString names, defaultName, cancelName;
            bool stayedOpen = false;
            // WideMessageDlg blocks until the box closes, so the keys have to be queued before the
            // call. The zero timer fires in the event loop that runs while the box is open.
            // Capturing locals by reference works because the call returns only after the callback
            // has closed the box.
            QTimer::singleShot(0, [&] {
                auto *form = OpenWindow<TUcMessageForm>();
                ASSERT_NE(form, nullptr);
                // The names are copied to strings here because the form is out of reach once the
                // dialog call has returned.
                names = Names(form->Buttons);
                defaultName = form->DefaultButton ? form->DefaultButton->objectName() : QString();
                cancelName = form->CancelButton ? form->CancelButton->objectName() : QString();
                // The key goes to the widget with the focus, as a real key press would, and to the
                // form itself when nothing has the focus.
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, key);
                stayedOpen = form->isVisible();
                // A box that ignored Esc would keep WideMessageDlg waiting, so Enter closes it.
                // That is why the Abort, Retry, Ignore row expects mrRetry for Esc too: the result
                // comes from this second key.
                if (stayedOpen)
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, Qt::Key_Return);
            });
            const int result = WideMessageDlg(u"\u0421\u043e\u0445\u0440\u0430\u043d\u0438\u0442\u044c?",
                                              TMsgDlgType::mtConfirmation, c.buttons, 0);
            EXPECT_EQ(names, QString::fromLatin1(c.names)) << c.buttons;
            EXPECT_EQ(defaultName, QString::fromLatin1(c.defaultName)) << c.buttons;
            EXPECT_EQ(cancelName, QString::fromLatin1(c.cancelName)) << c.buttons;
            EXPECT_EQ(result, key == Qt::Key_Return ? c.onEnter : c.onEsc) << c.buttons << " key " << key;
            // The box may stay open in one case, Esc without a cancel button. An Enter that left
            // it open would fail here even though the second Enter produced the right result.
            EXPECT_EQ(stayedOpen, key == Qt::Key_Escape && cancelName.isEmpty()) << c.buttons << " key " << key;
        }
    }
}

TEST(UcMessageForm, HelpButtonAsksTheHelpOnTheBoxsTopicInItsHelpFile)
{
    struct Asked {
        int command = 0, data = 0;
        WideString file;
    };
    std::vector<Asked> asked;
    UcApplication().HelpFile = u"/help/main.html";
    // The handler notes the application's HelpFile at the moment of the call, which shows whether
    // the box's own file is in place while help is being asked for.
    UcApplication().OnHelp = [&](int command, int data) {
        asked.push_back({command, data, UcApplication().HelpFile});
        return true;
    };
    const WideString boxFile = u"/help/\u8b1b\u7fa9.html";
    // The first round names a help file for the box. The second passes an empty name, and the
    // application's own file must then be used.
    for (const WideString &file : {boxFile, WideString()}) {
        QTimer::singleShot(0, [&] {
            auto *form = OpenWindow<TUcMessageForm>();
            ASSERT_NE(form, nullptr);
            form->findChild<QPushButton *>(QStringLiteral("Help"))->click();
            EXPECT_TRUE(form->isVisible()) << "Help leaves the box open";
            form->findChild<QPushButton *>(QStringLiteral("OK"))->click();
        });
        // The topic 17 passed here must come back as the handler's data, together with the command
        // HELP_CONTEXT.
        EXPECT_EQ(WideMessageDlgPosHelp(u"Message", TMsgDlgType::mtInformation, mbOK | mbHelp, 17, -1, -1, file),
                  mrOk);
    }
    // Two rounds with one Help click each make two entries. The size is asserted first because the
    // lines below index the vector.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].command, HELP_CONTEXT);
    EXPECT_EQ(asked[0].data, 17);
    EXPECT_EQ(asked[0].file, boxFile);
    EXPECT_EQ(asked[1].file, u"/help/main.html");
    // The box's file applies during the help call alone; afterwards the application's setting must
    // be back.
    EXPECT_EQ(UcApplication().HelpFile, u"/help/main.html");
    // The handler refers to the local vector, and the application object outlives this test, so
    // the handler has to be removed before the vector is destroyed.
    UcApplication().OnHelp = nullptr;
    UcApplication().HelpFile.clear();
}

// The key is sent without Alt: N alone must answer No and Y alone must answer Yes.
TEST(UcMessageForm, ThePlainLetterOfACaptionAnswers)
{
    for (const auto &[key, expected] : {std::pair{Qt::Key_N, mrNo}, std::pair{Qt::Key_Y, mrYes}}) {
        // The key is copied through an init capture, since before C++20 a lambda can't capture a
        // structured binding by its plain name.
        QTimer::singleShot(0, [key = key] {
            auto *form = OpenWindow<TUcMessageForm>();
            ASSERT_NE(form, nullptr);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form, key);
            // Closing with -1 turns an ignored letter into a failed comparison instead of a call
            // that never returns.
            if (form->isVisible())
                form->done(-1); // the letter did nothing
        });
        EXPECT_EQ(WideMessageDlg(u"Save?", TMsgDlgType::mtConfirmation, mbYes | mbNo, 0), expected) << key;
    }
}

TEST(UcMessageForm, CtrlCCopiesCaptionMessageAndButtons)
{
    // Emptying the clipboard first keeps text left there earlier from passing for the copy.
    QApplication::clipboard()->clear();
    const WideString message = u"\u041b\u0435\u043a\u0446\u0438\u044f \u8b1b\u7fa9 3 \U0001D11E\nis changed. Save?";
    QString copied, shown;
    QTimer::singleShot(0, [&] {
        auto *form = OpenWindow<TUcMessageForm>();
        ASSERT_NE(form, nullptr);
        shown = form->Message->text();
        QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier);
        // The text is fetched between the two key presses, so it holds what the exact Ctrl+C
        // produced.
        copied = QApplication::clipboard()->text();
        QTest::keyClick(form, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier); // not exactly Ctrl
        form->CancelButton->click();
    });
    EXPECT_EQ(WideMessageDlg(message, TMsgDlgType::mtWarning, mbYesNoCancel, 0), mrCancel);
    // The divider is 27 dashes and a line feed. It stands before the caption, after it, after the
    // message and after the buttons. Each button caption is followed by three spaces, the last one
    // included.
    const QString divider = QString(27, QLatin1Char('-')) + QLatin1Char('\n');
    EXPECT_EQ(copied, divider + "Warning\n" + divider + WideToQString(message) + "\n" + divider
                          + "Yes   No   Cancel   \n" + divider);
    EXPECT_EQ(shown, WideToQString(message));
}

TEST(UcMessageForm, CaptionsIconsAndLayout)
{
    const struct {
        TMsgDlgType type;
        const char16_t *caption;
        bool icon;
    } kinds[] = {
        {TMsgDlgType::mtWarning, u"Warning", true},          {TMsgDlgType::mtError, u"Error", true},
        {TMsgDlgType::mtInformation, u"Information", true}, {TMsgDlgType::mtConfirmation, u"Confirm", true},
    };
    for (const auto &k : kinds) {
        // WideCreateMessageDialog builds the form without running it and leaves it to the caller
        // to delete, hence the unique_ptr. Its size and children can then be checked without an
        // event loop.
        std::unique_ptr<TUcMessageForm> form(WideCreateMessageDialog(u"Text", k.type, mbOK));
        EXPECT_EQ(form->GetCaption(), k.caption);
        EXPECT_EQ(form->Image != nullptr, k.icon);
    }
    // A box of type mtCustom has no caption of its own and takes the application's title, which is
    // set before the form is built.
    UcApplication().SetTitle(u"Quorvel \u5b66\u671f");
    std::unique_ptr<TUcMessageForm> custom(WideCreateMessageDialog(u"Text", TMsgDlgType::mtCustom, mbOK));
    EXPECT_EQ(custom->GetCaption(), u"Quorvel \u5b66\u671f");
    EXPECT_EQ(custom->Image, nullptr);
    // A type or button value outside the known ones must raise an error instead of giving an empty
    // caption.
    EXPECT_THROW(GetMessageCaption(TMsgDlgType(17)), EUcInternalError);
    EXPECT_THROW(GetButtonCaption(0x800), EUcInternalError);
    EXPECT_EQ(GetButtonCaption(mbNoToAll), u"N&o to All");

    // The buttons sit side by side, centred under the text; no buttons, no row.
    std::unique_ptr<TUcMessageForm> three(WideCreateMessageDialog(u"x", TMsgDlgType::mtInformation, mbYesNoCancel));
    ASSERT_EQ(three->Buttons.size(), 3u);
    const int left = three->Buttons.front()->x(), right = three->Buttons.back()->geometry().right();
    // QRect::right() is the last column inside the rectangle, so the right margin is the width
    // minus 1 minus right. In a box 200 wide with buttons from column 30 to 169, both margins are
    // 30.
    EXPECT_EQ(left, three->width() - 1 - right);
    EXPECT_EQ(three->Buttons[0]->y(), three->Buttons[2]->y());
    EXPECT_GT(three->Buttons[0]->y(), three->Message->geometry().bottom());
    std::unique_ptr<TUcMessageForm> none(WideCreateMessageDialog(u"x", TMsgDlgType::mtCustom, 0));
    EXPECT_TRUE(none->Buttons.empty());
    // With no buttons the message alone sets the width: its own width plus the left margin once on
    // each side.
    EXPECT_EQ(none->width(), none->Message->width() + 2 * none->Message->x());

    // A message taller than the screen scrolls inside the box; the buttons stay on the screen.
    WideString tall;
    for (int i = 0; i < 400; ++i)
        tall += u"line\n";
    std::unique_ptr<TUcMessageForm> scrolled(WideCreateMessageDialog(tall, TMsgDlgType::mtError, mbOK));
    EXPECT_NE(scrolled->MessageScroll, nullptr);
    EXPECT_LE(scrolled->height(), QApplication::primaryScreen()->availableGeometry().height());
}

// The input query keeps an initial value longer than 255 characters, returns the edited text on
// OK and nothing on Cancel.
TEST(UcInputQuery, KeepsLongValuesAndAnswersOnlyOnOk)
{
    // Every third unit is a CJK character and the rest are the letter a, so a limit of 255 would
    // show whether it counted units or encoded bytes.
    WideString long300;
    for (int i = 0; i < 300; ++i)
        long300 += (i % 3 == 0) ? u'\u5b66' : u'a';
    const struct {
        WideString initial;
        const char *typed;
        Qt::Key key;
        bool result;
        WideString expected;
    } cases[] = {
        {long300, "", Qt::Key_Return, true, long300},
        {long300, "", Qt::Key_Escape, false, long300},
        {u"\U0001D11E", "", Qt::Key_Return, true, u"\U0001D11E"},
        {u"old", "new", Qt::Key_Return, true, u"new"}, // the value starts selected: typing replaces it
        {u"old", "new", Qt::Key_Escape, false, u"old"},
    };
    for (const auto &c : cases) {
        WideString value = c.initial;
        // The starting value -1 can't equal a real length, so a callback that never reached the
        // edit field fails the check below.
        int shownLength = -1;
        QTimer::singleShot(0, [&] {
            auto *edit = OpenWindow<TUcForm>()->findChild<QLineEdit *>(QStringLiteral("Edit"));
            ASSERT_NE(edit, nullptr);
            shownLength = int(edit->text().size());
            if (*c.typed)
                QTest::keyClicks(edit, QString::fromLatin1(c.typed));
            QTest::keyClick(edit, c.key);
        });
        EXPECT_EQ(WideInputQuery(u"Section name", u"\u0418\u043c\u044f:", value), c.result);
        // Both lengths count UTF-16 units: U+1D11E counts as 2 on either side.
        EXPECT_EQ(shownLength, int(c.initial.size()));
        // The value is passed in and out through the same variable, so on Esc it must still hold
        // the initial text even after typing.
        EXPECT_EQ(value, c.expected);
    }
    QTimer::singleShot(0, [] {
        QTest::keyClick(OpenWindow<TUcForm>()->findChild<QLineEdit *>(QStringLiteral("Edit")), Qt::Key_Escape);
    });
    // WideInputBox has no success flag; a cancelled query is answered with the default text.
    EXPECT_EQ(WideInputBox(u"c", u"p", u"default"), u"default");
}
