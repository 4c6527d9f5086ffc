/*
 * Checks how actions hand their caption, hint, short-cut and state to the controls linked to them,
 * and how the standard edit, window, hint and help actions find a target and work on it. A linked
 * control takes a new caption or hint while its own value still matches the one the action had
 * before. Tests build their own forms and actions, but share the object behind UcApplication and
 * the clipboard: what they change in the first they set back, and the clipboard is filled before
 * each use.
 */
#include "Components/Uc/UcActnList.h"
#include "Components/Uc/UcEdit.h"
#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcMemo.h"
#include "Components/Uc/UcMenus.h"
#include "Components/Uc/UcStdActns.h"
#include "Components/Uc/UcStdCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QStatusBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Text that a Latin-1 conversion would lose. Its first character lies above U+FFFF and takes two
// UTF-16 units, so code that handles single units shows up too.
const WideString Wide = u"\U0001D11E \u8b1b\u7fa9 \u041b\u0435\u043a\u0446\u0438\u044f";

} // namespace

// The link is judged for each property on its own: a button with its own caption can still follow
// the action's hint.
TEST(UcActions, LinkedControlsFollowTheActionWhileTheyShowItsCaption)
{
    TUcForm form;
    TUcAction action(&form);
    action.SetCaption(u"&Record");
    action.SetHint(u"Record|Starts recording");
    auto *linked = new TUcButton(&form);
    auto *changed = new TUcButton(&form);
    UcControl_SetAction(linked, &action);
    UcControl_SetAction(changed, &action);
    EXPECT_EQ(linked->GetCaption(), u"&Record");
    EXPECT_EQ(linked->GetHint(), u"Record|Starts recording");
    EXPECT_FALSE(UcControl_IsCaptionStored(linked)) << "the action supplies it";
    // From here on the two buttons differ only in this caption; the hint of both is still the
    // action's.
    changed->SetCaption(u"Own text");
    EXPECT_TRUE(UcControl_IsCaptionStored(changed));

    // The first button still shows "&Record", the old caption, and so takes the new one; "Own
    // text" does not match and stays.
    action.SetCaption(Wide);
    EXPECT_EQ(linked->GetCaption(), Wide);
    EXPECT_EQ(changed->GetCaption(), u"Own text");
    action.SetHint(Wide + u"|" + Wide);
    EXPECT_EQ(linked->GetHint(), Wide + u"|" + Wide);
    EXPECT_EQ(changed->GetHint(), Wide + u"|" + Wide) << "its hint was still the action's";

    // A menu item differing only in "&" or letter case stays linked.
    QMenu menu;
    QAction *item = menu.addAction(QString());
    UcMenuItem_SetAction(item, &action);
    EXPECT_EQ(item->text(), WideToQString(Wide));
    action.SetCaption(u"&Pause");
    // Without the "&" and in one letter case, both this text and the action's "&Pause" read
    // "pause", so the next caption replaces it.
    item->setText(QStringLiteral("PA&USE"));
    action.SetCaption(u"&Stop \u0416");
    EXPECT_EQ(item->text(), QStringLiteral("&Stop \u0416"));
    item->setText(QStringLiteral("Other"));
    action.SetCaption(u"Play");
    EXPECT_EQ(item->text(), QStringLiteral("Other"));

    // A Unicode menu item takes the action's short-cut and keeps its text after the caption.
    action.SetShortCut(scCtrl | 'P');
    auto *uc = new TUcMenuItem(&menu);
    menu.addAction(uc);
    UcMenuItem_SetAction(uc, &action);
    EXPECT_EQ(uc->GetCaption(), u"Play");
    EXPECT_EQ(uc->GetHint(), Wide + u"|" + Wide);
    // The menu text is the caption, a tab and the short-cut, which Qt shows in a column of its
    // own; GetCaption gives the part before the tab.
    EXPECT_EQ(uc->text(), QStringLiteral("Play\tCtrl+P"));
    action.SetCaption(Wide);
    EXPECT_EQ(uc->GetCaption(), Wide) << "still linked although its menu text holds the short-cut";
    EXPECT_EQ(uc->text(), WideToQString(Wide) + QStringLiteral("\tCtrl+P"));
    action.SetHint(u"Play|Plays");
    EXPECT_EQ(uc->GetHint(), u"Play|Plays");
}

// With the flag set, a caption is replaced only if it is empty or equals the control's object
// name, and a hint only if it is empty. Without the flag both are replaced.
TEST(UcActions, CheckDefaultsKeepsWhatTheControlHasOfItsOwn)
{
    struct Case {
        const char *what;
        WideString caption, hint;
        bool checkDefaults;
        WideString expectCaption, expectHint;
    };
    const Case cases[] = {
        {"without CheckDefaults everything is taken", u"Mine", u"my hint", false, Wide, u"action hint"},
        {"an empty caption is taken", u"", u"", true, Wide, u"action hint"},
        {"a caption equal to the name is taken", u"playButton", u"my hint", true, Wide, u"my hint"},
        {"another caption is kept", u"Mine", u"", true, u"Mine", u"action hint"},
    };
    for (const Case &c : cases) {
        TUcAction action;
        action.SetCaption(Wide);
        action.SetHint(u"action hint");
        TUcButton button;
        // The third case depends on this name: its caption "playButton" counts as a default and
        // not as the user's own text.
        button.setObjectName(QStringLiteral("playButton"));
        button.SetCaption(c.caption);
        button.SetHint(c.hint);
        // Called directly instead of linking the button, so that each case can choose the flag
        // itself.
        UcControl_BeforeInherited_ActionChange(&button, &action, c.checkDefaults);
        EXPECT_EQ(button.GetCaption(), c.expectCaption) << c.what;
        EXPECT_EQ(button.GetHint(), c.expectHint) << c.what;
    }
    // A narrow action (a plain QAction) passes nothing through this route.
    QAction narrow;
    // The flag is false below, which took over everything from a TUcAction above, yet the button
    // stays empty. The UcAction functions still read and write the text of such an action.
    narrow.setText(QStringLiteral("narrow"));
    TUcButton button;
    UcControl_BeforeInherited_ActionChange(&button, &narrow, false);
    EXPECT_EQ(button.GetCaption(), u"");
    EXPECT_EQ(UcAction_GetCaption(&narrow), u"narrow");
    UcAction_SetCaption(&narrow, Wide);
    EXPECT_EQ(narrow.text(), WideToQString(Wide));
}

// The copy goes from a general action to a more special class and includes the enabled state along
// with the texts.
TEST(UcActions, AssignCopiesWideValuesExactly)
{
    TUcAction source;
    source.SetCaption(Wide);
    source.SetHint(u"\U0001F4BE|" + Wide);
    source.setEnabled(false);
    TUcEditCut target;
    target.Assign(&source);
    EXPECT_EQ(target.GetCaption(), Wide);
    EXPECT_EQ(target.GetHint(), u"\U0001F4BE|" + Wide);
    EXPECT_FALSE(target.isEnabled());

    // A control can be the source as well; its caption and hint arrive in the action.
    TUcLabel label;
    label.SetCaption(u"\u97f3\u91cf");
    label.SetHint(u"\u97f3");
    TUcAction fromControl;
    fromControl.Assign(&label);
    EXPECT_EQ(fromControl.GetCaption(), u"\u97f3\u91cf");
    EXPECT_EQ(fromControl.GetHint(), u"\u97f3");
}

// The hint text is the part before "|", followed by the short-cut in brackets if the action has
// one and the application's HintShortCuts is on.
TEST(UcActions, HintsShowTheActionsShortCutWhenTheApplicationAsks)
{
    TUcForm form;
    TUcAction action(&form);
    action.SetHint(Wide + u"|Saves the lecture");
    auto *button = new TUcButton(&form);
    auto *plain = new TUcButton(&form);
    UcControl_SetAction(button, &action);
    plain->SetHint(u"Plain|No action");
    EXPECT_EQ(WideHintText(button), Wide) << "no short-cut yet";

    action.SetShortCut(scCtrl | scShift | 'S');
    // The same keys seen as Qt's own sequence; the hint text names Shift before Ctrl.
    EXPECT_EQ(action.shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(WideHintText(button), Wide + u" (Shift+Ctrl+S)");
    EXPECT_EQ(WideHintText(plain), u"Plain");
    // The switch belongs to the shared application object and is put back two lines on, or later
    // tests would see hints without short-cuts.
    UcApplication().HintShortCuts = false;
    EXPECT_EQ(WideHintText(button), Wide);
    UcApplication().HintShortCuts = true;

    // No hint: nothing to show, short-cut or not.
    action.SetHint(u"");
    // The action keeps its Shift+Ctrl+S here, so an empty result shows that the short-cut is not
    // displayed alone.
    button->SetHint(u"");
    EXPECT_EQ(WideHintText(button), u"");
}

// Follows one action through its states: without a handler, with one, switched off by its update
// handler, and hidden. The button has to mirror each change.
TEST(UcActions, EnablingAndExecution)
{
    TUcForm form;
    auto *button = new TUcButton(&form);
    TUcAction action(&form);
    int executed = 0, updated = 0;
    UcControl_SetAction(button, &action);

    // Without handlers the action is disabled and its control with it.
    EXPECT_FALSE(action.Update());
    EXPECT_FALSE(action.isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(action.Execute());

    action.OnExecute = [&](TUcCustomAction &) { ++executed; };
    // The Update above left the action disabled, and the click below needs an enabled button.
    action.setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    EXPECT_EQ(executed, 1);
    // Qt's own way of running an action reaches the same handler as the click, so the count goes
    // from 1 to 2.
    action.trigger();
    EXPECT_EQ(executed, 2);

    // The update handler decides; a disabled action does not run.
    action.OnUpdate = [&](TUcCustomAction &a) {
        ++updated;
        a.setEnabled(false);
    };
    // Execute asks the update handler first. That handler disables the action, so OnExecute is not
    // reached and the count stays at 2.
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(executed, 2);
    // At least once, because the number of updates in one Execute is not part of what is tested.
    EXPECT_GE(updated, 1);
    // Left in place, the handler would disable the action again at the next update, and the list
    // check at the end would fail.
    action.OnUpdate = nullptr;
    action.setEnabled(true);
    action.setVisible(false);
    // Asks whether the button would show if the form did; the form is never shown, so isVisible
    // would be false in either state.
    EXPECT_FALSE(button->isVisibleTo(&form));
    action.setVisible(true);
    EXPECT_TRUE(button->isVisibleTo(&form));

    // An action list updates all of its actions.
    TUcActionList list;
    TUcAction orphan;
    list.AddAction(&orphan);
    list.AddAction(&action);
    // Added a second time on purpose: the list holds it once, giving 2 and not 3.
    list.AddAction(&action);
    EXPECT_EQ(list.ActionCount(), 2);
    list.UpdateActions();
    // It has no handler and is switched off by the update, while the other action still has its
    // OnExecute and stays enabled.
    EXPECT_FALSE(orphan.isEnabled());
    EXPECT_TRUE(action.isEnabled());
}

// Each row runs once on a single-line edit and once on a memo, which must give the same enabled
// state and the same text.
TEST(UcStandardActions, EditActionsEnableAndActOnTheirEdit)
{
    // A row gives the text and selection to start from, the state expected after Update and the
    // text expected after Execute.
    struct Case {
        const char *what;
        std::function<std::unique_ptr<TUcEditAction>()> make;
        WideString text;
        int selStart, selLength;
        bool readOnly;
        bool enabled;
        WideString after;
    };
    // Wraps a new action as its base class. Rows hold a function and not an action, so that the
    // edit and the memo each get a fresh one.
    auto make = [](auto *p) { return std::unique_ptr<TUcEditAction>(p); };
    // In "abcd", start 1 and length 2 select "bc" and leave "ad"; with length 0 the caret stands
    // before "b" and "acd" remains. In the row with U+1D11E both UTF-16 units have to go, or half
    // a character would be left.
    const Case cases[] = {
        {"delete removes the selection", [&] { return make(new TUcEditDelete); }, u"abcd", 1, 2, false, true, u"ad"},
        {"delete without selection removes the character after the caret",
         [&] { return make(new TUcEditDelete); }, u"abcd", 1, 0, false, true, u"acd"},
        {"delete removes a whole character above U+FFFF", [&] { return make(new TUcEditDelete); },
         u"a\U0001D11Eb", 1, 0, false, true, u"ab"},
        {"delete at the end removes nothing", [&] { return make(new TUcEditDelete); }, u"abcd", 4, 0, false,
         true, u"abcd"},
        {"delete in a read-only edit is enabled and changes nothing", [&] { return make(new TUcEditDelete); },
         u"abcd", 1, 2, true, true, u"abcd"},
        {"cut needs a selection", [&] { return make(new TUcEditCut); }, u"abcd", 1, 0, false, false, u"abcd"},
        {"cut removes the selection", [&] { return make(new TUcEditCut); }, u"abcd", 1, 2, false, true, u"ad"},
        {"copy leaves the text", [&] { return make(new TUcEditCopy); }, u"abcd", 0, 2, false, true, u"abcd"},
        {"paste inserts the clipboard", [&] { return make(new TUcEditPaste); }, u"abcd", 4, 0, false, true,
         u"abcd\u8b1b"},
        {"select all needs text", [&] { return make(new TUcEditSelectAll); }, u"", 0, 0, false, false, u""},
        {"undo needs something to undo", [&] { return make(new TUcEditUndo); }, u"abcd", 0, 0, false, false,
         u"abcd"},
    };
    for (const Case &c : cases) {
        for (bool memo : {false, true}) {
            // Filled again in every round, since the cut and copy rows put their own text there
            // and the paste row expects this one.
            QApplication::clipboard()->setText(QStringLiteral("\u8b1b"));
            TUcForm form;
            auto *layout = new QVBoxLayout(&form);
            TUcEdit *edit = nullptr;
            TUcMemo *multi = nullptr;
            QWidget *target;
            if (memo) {
                multi = new TUcMemo(&form);
                multi->SetText(c.text);
                // Filling the memo must not count as an edit, or the undo row would find something
                // to undo.
                multi->document()->clearUndoRedoStacks();
                multi->SetSelStart(c.selStart);
                multi->SetSelLength(c.selLength);
                multi->setReadOnly(c.readOnly);
                target = multi;
            } else {
                edit = new TUcEdit(&form);
                edit->SetText(c.text);
                edit->SetSelStart(c.selStart);
                edit->SetSelLength(c.selLength);
                edit->setReadOnly(c.readOnly);
                target = edit;
            }
            layout->addWidget(target);
            std::unique_ptr<TUcEditAction> action = c.make();
            action->SetCaption(Wide);
            // Names the target outright, so the form needs neither to be shown nor to have the
            // focus.
            action->Control = target;
            action->Update();
            EXPECT_EQ(action->isEnabled(), c.enabled) << c.what << (memo ? " (memo)" : "");
            // Run for the disabled rows too, where the text has to stay as it was.
            action->Execute();
            // Running the delete on a read-only edit directly still changes nothing.
            if (c.readOnly)
                action->ExecuteTarget(target);
            EXPECT_EQ(memo ? multi->GetText() : edit->GetText(), c.after) << c.what << (memo ? " (memo)" : "");
        }
    }
}

// Here the action is given no Control and has to find its edit through the keyboard focus.
TEST(UcStandardActions, EditActionFindsTheFocusedEdit)
{
    TUcForm form;
    auto *layout = new QVBoxLayout(&form);
    auto *first = new TUcEdit(&form);
    auto *second = new TUcEdit(&form);
    auto *button = new TUcButton(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(button);
    first->SetText(u"one");
    second->SetText(u"two");
    form.show();
    form.activateWindow();
    // Focus counts only in an active window; going on without it would make the checks below fail
    // for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    TUcEditSelectAll selectAll;
    second->setFocus();
    EXPECT_TRUE(selectAll.Execute());
    EXPECT_EQ(second->GetSelText(), u"two");
    // The first edit stays unselected, so the choice came from the focus and not from the order of
    // creation.
    EXPECT_EQ(first->GetSelText(), u"");
    // No edit has the focus: the action has no target and is disabled.
    button->setFocus();
    EXPECT_FALSE(selectAll.Update());
    EXPECT_FALSE(selectAll.isEnabled());
}

// Window actions work on the area set as their Form, the hint action on a status bar, and the help
// actions through the application's help handler.
TEST(UcStandardActions, WindowHintAndHelpActions)
{
    QMdiArea area;
    area.resize(400, 300);
    area.show();
    TUcWindowTileVertical tileVertical;
    tileVertical.Form = &area;
    TUcWindowTileHorizontal tileHorizontal;
    tileHorizontal.Form = &area;
    TUcWindowClose close;
    close.Form = &area;
    tileVertical.Update();
    EXPECT_FALSE(tileVertical.isEnabled()) << "no document window";
    for (int i = 0; i < 2; ++i)
        area.addSubWindow(new QWidget)->show();
    tileVertical.Update();
    EXPECT_TRUE(tileVertical.isEnabled());
    ASSERT_TRUE(tileVertical.Execute());
    // Read once after the first tiling, so that the same two windows are compared in both layouts.
    const QList<QMdiSubWindow *> windows = area.subWindowList();
    const int w = area.viewport()->width(), h = area.viewport()->height();
    EXPECT_EQ(windows[0]->geometry(), QRect(0, 0, w / 2, h));
    // The second window takes the remainder, which leaves no gap at odd widths: 401 splits into
    // 200 and 201.
    EXPECT_EQ(windows[1]->geometry(), QRect(w / 2, 0, w - w / 2, h));
    ASSERT_TRUE(tileHorizontal.Execute());
    EXPECT_EQ(windows[0]->geometry(), QRect(0, 0, w, h / 2));
    EXPECT_EQ(windows[1]->geometry(), QRect(0, h / 2, w, h - h / 2));
    // Closing acts on the active window, so one is made active first and one window is left
    // afterwards.
    area.setActiveSubWindow(windows[1]);
    ASSERT_TRUE(close.Execute());
    EXPECT_EQ(area.subWindowList().size(), 1);

    // The hint action shows its wide hint in the status bar it is given.
    QStatusBar bar;
    // Overrides the search for a target, so that the hint goes to this bar without a form around
    // it.
    struct BarHint : TUcHintAction {
        QStatusBar *bar;
        QObject *FindTarget() const override { return bar; }
    } hint;
    hint.bar = &bar;
    hint.SetHint(Wide);
    EXPECT_TRUE(hint.Execute());
    EXPECT_EQ(bar.currentMessage(), WideToQString(Wide));

    // Help actions need a help file and ask the application's help.
    int asked = 0;
    // Stands in for a help viewer: it records the command and reports the request as handled.
    UcApplication().OnHelp = [&](int command, int) {
        asked = command;
        return true;
    };
    TUcHelpContents contents;
    UcApplication().HelpFile.clear();
    // The handler is already set, so it is the empty file name that makes this fail.
    EXPECT_FALSE(contents.Execute());
    UcApplication().HelpFile = u"/help/\u8b1b\u7fa9/index.html";
    EXPECT_TRUE(contents.Execute());
    EXPECT_EQ(asked, HELP_FINDER);
    TUcHelpOnHelp onHelp;
    EXPECT_TRUE(onHelp.Execute());
    // Each help action sends its own command; the value left by the one before would not pass
    // here.
    EXPECT_EQ(asked, HELP_HELPONHELP);
    // The handler refers to the local variable asked and must not outlive this test.
    UcApplication().OnHelp = nullptr;
    UcApplication().HelpFile.clear();
}
