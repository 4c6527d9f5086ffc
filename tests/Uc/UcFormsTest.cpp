/*
 * Drives real widgets through the wide-text helpers and checks captions, hints, hint windows, the
 * application's hint and title, and typed characters. A hint is stored whole as "short|long": the
 * hint window shows the short part, while the application's hint takes the long part when the
 * pointer enters a widget. Events are sent synchronously with sendEvent, so each result can be
 * checked on the next line. The application object and the hint manager are shared between tests,
 * so tests that rely on their event handling install them first, and whatever hook or connection
 * captures a test's locals is removed before that test ends.
 */
#include "Components/Uc/UcClasses.h"
#include "Components/Uc/UcControls.h"
#include "Components/Uc/UcEdit.h"
#include "Components/Uc/UcFiler.h"
#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcSysUtils.h"
#include "UcWindowTestSupport.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QFontInfo>
#include <QHelpEvent>
#include <QStatusTipEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Characters above U+FFFF (surrogate pairs), CJK and Cyrillic.
const WideString Wide = u"\U0001D11E \u8b1b\u7fa9 \u041b\u0435\u043a\u0446\u0438\u044f \U0001F4BE";

// Throws the native window away and makes it again.
void Recreate(QWidget &w)
{
    // Showing the widget first makes sure there is a native window to throw away; the second show
    // brings the widget back on the new one.
    w.show();
    RecreateNativeWindow(w);
    w.show();
}

} // namespace

TEST(UcControls, WideCaptionsSurviveRecreationAndEqualCaptionsAreSilent)
{
    struct Case {
        const char *what;
        // A factory rather than a widget, so each row is built only when its turn comes and
        // widgets of different classes share one loop.
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"form", [] { return std::make_unique<TUcForm>(); }},
        {"edit", [] { return std::make_unique<TUcEdit>(); }},
        {"plain label", [] { return std::make_unique<QLabel>(); }},
        {"plain button", [] { return std::make_unique<QPushButton>(); }},
        {"group box title", [] { return std::make_unique<QGroupBox>(); }},
    };
    for (const Case &c : cases) {
        std::unique_ptr<QWidget> w = c.make();
        // The counter is attached before the first caption is set, because that first change is
        // the one it must count.
        TextChangeCounter counter(w.get());
        EXPECT_TRUE(UcControl_SetText(w.get(), Wide)) << c.what;
        EXPECT_EQ(counter.Count, 1) << c.what;
        EXPECT_FALSE(UcControl_SetText(w.get(), Wide)) << c.what;
        EXPECT_EQ(counter.Count, 1) << c.what << ": an equal caption sends nothing";
        // Both halves hold wide text, so the check after recreation covers the characters on each
        // side of the bar as well as the bar itself.
        UcControl_SetHint(w.get(), Wide + u"|" + Wide);
        Recreate(*w);
        EXPECT_EQ(UcControl_GetText(w.get()), Wide) << c.what;
        EXPECT_EQ(UcControl_GetHint(w.get()), Wide + u"|" + Wide) << c.what;
        // The count goes from 1 to exactly 2 here, which also shows that making the window again
        // sent no text change of its own.
        EXPECT_TRUE(UcControl_SetText(w.get(), u"x")) << c.what;
        EXPECT_EQ(counter.Count, 2) << c.what;
    }
}

TEST(UcControls, ShortAndLongHints)
{
    struct Case {
        WideString hint, shortHint, longHint;
    };
    // The text is split at the first bar only, so "a|b|c" gives "a" and "b|c". Without a bar the
    // whole text serves as both parts, and with a leading bar the short part is empty instead of
    // falling back to the long one.
    const Case cases[] = {
        {u"", u"", u""},
        {u"Play", u"Play", u"Play"},
        {u"Play|Plays the section", u"Play", u"Plays the section"},
        {u"a|b|c", u"a", u"b|c"},
        {u"|long only", u"", u"long only"},
        {u"\U0001D11E|\u8b1b", u"\U0001D11E", u"\u8b1b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WideGetShortHint(c.hint), c.shortHint);
        EXPECT_EQ(WideGetLongHint(c.hint), c.longHint);
    }
}

TEST(UcControls, HintComesFromTheNearestParentWithinTheWindow)
{
    QWidget owner;
    owner.setToolTip(QStringLiteral("owner's"));
    TUcForm form(&owner);
    // The widgets on the stack are declared parent first, so they are destroyed child first and no
    // parent deletes a stack object.
    QWidget panel(&form);
    QLabel label(&panel);
    // The owner has a tool-tip, yet the result is empty: the search goes from label to panel to
    // form and ends at the form, since that is a window of its own.
    EXPECT_EQ(WideGetHint(&label), u"");
    EXPECT_EQ(WideGetHint(nullptr), u"");
    form.SetHint(u"Form|The form");
    EXPECT_EQ(WideGetHint(&label), u"Form|The form");
    UcControl_SetHint(&panel, Wide);
    EXPECT_EQ(WideGetHint(&label), Wide);
    UcControl_SetHint(&label, u"Own");
    EXPECT_EQ(WideGetHint(&label), u"Own");
}

TEST(UcControls, HintWindowShowsTheShortHintSizedByItsText)
{
    TUcHintManager::Install();
    ASSERT_TRUE(TUcHintManager::Installed());
    TUcForm form;
    form.resize(200, 100);
    auto *button = new QPushButton(&form);
    UcControl_SetHint(button, Wide + u"|The long part");
    form.show();
    TUcHintManager &hints = TUcHintManager::Instance();
    // A false result would leave no hint window to look at, so the test stops here instead of
    // going on with a null pointer.
    ASSERT_TRUE(hints.ShowHintFor(button, QPoint(10, 10)));
    TUcHintWindow *window = hints.HintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetCaption(), Wide);
    // The expected size is the bounding width of the short text plus 6 and the height of one line
    // plus 2. The part after the bar must not count towards the width.
    const QRect need = window->CalcHintRect(1000, Wide);
    QFontMetrics metrics(window->font());
    EXPECT_EQ(need.width(), metrics.boundingRect(WideToQString(Wide)).width() + 6);
    EXPECT_EQ(need.height(), metrics.height() + 2);
    EXPECT_EQ(window->size(), need.size());

    // A tool-tip request goes through the same path; a key press takes the hint away.
    hints.CancelHint();
    // The hint was cancelled just before, so a visible window can only come from this event. It
    // carries the position both in the button's coordinates and on the screen.
    QHelpEvent help(QEvent::ToolTip, QPoint(1, 1), button->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(button, &help);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetCaption(), Wide);
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_FALSE(window->isVisible());

    // No hint anywhere: nothing shows.
    UcControl_SetHint(button, u"");
    // The form has no hint at this point either, so the search through the parents also ends empty
    // and the call reports false.
    EXPECT_FALSE(hints.ShowHintFor(button, QPoint(10, 10)));
    EXPECT_FALSE(window->isVisible());

    // An item with a tool-tip of its own keeps it, though the form around it has a hint.
    form.SetHint(u"Form hint");
    auto *list = new QListWidget(&form);
    list->resize(100, 60);
    list->addItem(QStringLiteral("44100 Hz"));
    list->item(0)->setToolTip(QStringLiteral("The item's own"));
    // A child added after its parent was shown stays hidden until it is shown itself.
    list->show();
    // The rectangle of an item is in viewport coordinates, so the viewport both maps the point and
    // receives the event.
    const QPoint onItem = list->visualItemRect(list->item(0)).center();
    QHelpEvent itemHelp(QEvent::ToolTip, onItem, list->viewport()->mapToGlobal(onItem));
    QApplication::sendEvent(list->viewport(), &itemHelp);
    EXPECT_FALSE(window->isVisible());
    // The list is 60 high, so y = 55 is still inside it but below its single row. With no item
    // there to answer, the hint of the surrounding form is used.
    const QPoint belowItems(5, 55);
    QHelpEvent emptyHelp(QEvent::ToolTip, belowItems, list->viewport()->mapToGlobal(belowItems));
    QApplication::sendEvent(list->viewport(), &emptyHelp);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetCaption(), u"Form hint");
    hints.CancelHint();
}

TEST(UcControls, ShownHintWindowFollowsANewCaptionsSize)
{
    TUcHintWindow window;
    const WideString first = u"Short";
    // CalcHintRect gives only a size to work with; the translation sets the position that the last
    // check expects to be unchanged.
    window.ActivateHint(window.CalcHintRect(1000, first).translated(20, 20), first);
    const QSize shown = window.size();
    const WideString longer = u"A much longer hint " + Wide;
    window.SetCaption(longer);
    QFontMetrics metrics(window.font());
    EXPECT_EQ(window.width(), metrics.horizontalAdvance(WideToQString(longer)) + 6);
    // A new caption on a shown window adds 6 to the line height, whereas CalcHintRect adds 2 in
    // the test above. The two sizes are therefore not interchangeable.
    EXPECT_EQ(window.height(), metrics.height() + 6);
    EXPECT_GT(window.width(), shown.width());
    EXPECT_EQ(window.pos(), QPoint(20, 20)) << "only the size changes";
    window.hide();
}

TEST(UcControls, PointerAndMenuSetTheApplicationsLongHint)
{
    TUcHintManager::Install();
    UcApplication().Install();
    TUcForm form;
    auto *label = new QLabel(&form);
    UcControl_SetHint(label, u"Short|" + Wide);
    int announced = 0;
    auto connection = QObject::connect(&UcApplication(), &TUcApplication::HintChanged, [&] { ++announced; });
    // An earlier test may have left a hint behind. Clearing it makes the next one a real change,
    // and the count is reset afterwards because the clearing may itself be announced.
    UcApplication().SetHint(u"");
    announced = 0;
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(label, &enter);
    EXPECT_EQ(UcApplication().GetHint(), Wide);
    QApplication::sendEvent(label, &enter);
    EXPECT_EQ(announced, 1) << "an equal hint is not announced again";

    QMenu menu;
    QAction *item = menu.addAction(QStringLiteral("&Open"));
    item->setStatusTip(QStringLiteral("Opens a lecture \u8b1b"));
    // Qt sends the action's status tip to the menu as a QStatusTipEvent, which is how a menu
    // item's text reaches the application's hint.
    item->showStatusText(&menu);
    EXPECT_EQ(UcApplication().GetHint(), u"Opens a lecture \u8b1b");
    // An empty status tip clears the hint, so the text of the last item does not linger.
    QStatusTipEvent closed{QString()};
    QApplication::sendEvent(&menu, &closed);
    EXPECT_EQ(UcApplication().GetHint(), u"");
    // The lambda refers to a local counter while the application object outlives this test, so the
    // connection must not stay.
    QObject::disconnect(connection);
}

TEST(UcForm, WideCaptionIsKeptAndEqualCaptionIsSilent)
{
    TUcForm form;
    int changes = 0;
    QObject::connect(&form, &TUcForm::CaptionChanged, [&] { ++changes; });
    const WideString caption = u"\u89e3\u538b\u7f29 #3 \U0001F4BE";
    form.SetCaption(caption);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(form.GetCaption(), caption);
    // The caption is checked in both forms, as the stored wide text and as the QString title Qt
    // shows, since the two could drift apart.
    EXPECT_EQ(form.windowTitle(), WideToQString(caption));
    form.SetCaption(caption);
    EXPECT_EQ(changes, 1);
    form.SetCaption(u"Saving...");
    EXPECT_EQ(changes, 2);

    // The caption survives the window being made again.
    form.SetCaption(caption);
    Recreate(form);
    EXPECT_EQ(form.windowTitle(), WideToQString(caption));
    EXPECT_EQ(form.GetCaption(), caption);

    // The whole hint is kept; a tool-tip shows its short part.
    form.SetHint(u"Short|Long hint");
    EXPECT_EQ(form.GetHint(), u"Short|Long hint");
    EXPECT_EQ(WideGetShortHint(WideGetHint(&form)), u"Short");
}

TEST(UcForm, StoredCaptionKeepsItsWideText)
{
    TUcForm form;
    form.SetCaption(u"\u041f\u0440\u043e\u0433\u0440\u0435\u0441\u0441 \U0001F4BE");
    TMemoryStream stream;
    TUcWriter writer(stream);
    // DefineProperties serves both directions: it is handed the writer here and the reader below.
    writer.WriteProperties(&form, [&](TUcFiler &f) { form.DefineProperties(f); });
    // Writing leaves the position at the end of the stream, so it has to be rewound before
    // anything can be read.
    stream.SetPosition(0);
    TUcForm back;
    QObject owner;
    TUcReader reader(stream);
    reader.Owner = &owner;
    reader.ReadProperties(&back, [&](TUcFiler &f) { back.DefineProperties(f); });
    EXPECT_EQ(back.GetCaption(), form.GetCaption());
}

TEST(UcForm, ScrollBoxResizeNestsAtMost32Deep)
{
    QWidget parent;
    auto &box = *new TUcScrollBox(&parent);
    box.resize(100, 100);
    // The box is shown before the handler is connected, so its first layout is not counted.
    parent.show();
    int deepest = 0, handled = 0;
    QObject::connect(&box, &TUcScrollBox::Resized, [&] {
        ++handled;
        deepest = std::max(deepest, box.SizeNesting());
        // A layout that resizes the box from inside its own resize handling.
        QResizeEvent again(box.viewport()->size(), box.viewport()->size());
        // sendEvent runs the handler again before it returns, so every call nests one level
        // deeper. Without a limit in the box this would recurse until the stack ran out; a posted
        // event would not nest at all.
        QApplication::sendEvent(box.viewport(), &again);
    });
    box.resize(120, 100);
    EXPECT_LE(deepest, 31);
    // The lower bound shows that nested resizes really were handled, as the upper bound alone
    // would also hold if the handler never ran.
    EXPECT_GE(handled, 31);
}

TEST(UcApplication, TitleHintAndExeName)
{
    UcApplication().SetTitle(u"Quorvel \u0416");
    EXPECT_EQ(UcApplication().GetTitle(), u"Quorvel \u0416");
    EXPECT_EQ(UcApplication().GetExeName(), WideGetModuleFileName(nullptr));
    UcApplication().SetHint(u"x");
    EXPECT_EQ(UcApplication().GetHint(), u"x");
}

TEST(UcApplication, TypedCharactersAboveFFPassTheMessageHook)
{
    UcApplication().Install();
    TUcEdit edit;
    edit.show();
    int seen = 0;
    bool handle = false;
    // The hook captures the locals by reference, so each row changes its answer through "handle"
    // without installing the hook again.
    UcApplication().OnMessage = [&](QKeyEvent &, bool &handled) {
        ++seen;
        handled = handle;
    };
    struct Case {
        const char *what;
        QString typed;
        bool handled;
        int depth;
        int hookCalls;
        QString arrives;
    };
    // The hook is asked only for characters above U+00FF and only while the peek depth is 0. In
    // the other two rows it would answer "handled", yet the text still arrives because it is never
    // called.
    const Case cases[] = {
        {"a CJK character arrives whole", QStringLiteral("\u4e2d"), false, 0, 1, QStringLiteral("\u4e2d")},
        {"a handled one is kept from the edit", QStringLiteral("\u4e2d"), true, 0, 1, QString()},
        {"the hook takes nothing while the depth is above 0", QStringLiteral("\u4e2d"), true, 1, 0,
         QStringLiteral("\u4e2d")},
        {"a character up to U+00FF passes without the hook", QStringLiteral("\u00e9"), true, 0, 0,
         QStringLiteral("\u00e9")},
    };
    for (const Case &c : cases) {
        edit.clear();
        seen = 0;
        handle = c.handled;
        for (int i = 0; i < c.depth; ++i)
            EnableManualPeekMessageWithRemove();
        // The character travels in the event's text, so the key code can stay unknown. A click is
        // a press and a release, but the hook is expected to run once at most.
        QTest::sendKeyEvent(QTest::KeyAction::Click, &edit, Qt::Key_unknown, c.typed, Qt::NoModifier);
        // This makes one call more than the loop above, so the depth must stop at 0. With a depth
        // of 1 there is one enable and two disables, and the check still expects 0.
        for (int i = 0; i < c.depth + 1; ++i)
            DisableManualPeekMessageWithRemove();
        EXPECT_EQ(ManualPeekDepth, 0);
        EXPECT_EQ(seen, c.hookCalls) << c.what;
        EXPECT_EQ(edit.text(), c.arrives) << c.what;
    }
    // The hook refers to locals of this test, so it must be gone before they are.
    UcApplication().OnMessage = nullptr;
}

TEST(UcApplication, FontSubstitutesAreForThisProcessOnly)
{
    // Everything the user or the system keeps lies below these folders in a test run.
    const QStringList watched = {qEnvironmentVariable("XDG_CONFIG_HOME"), qEnvironmentVariable("HOME")};
    // Hidden files are included because settings usually live in dot folders. The paths are sorted
    // since a directory is read in no fixed order and the two lists are compared element by
    // element.
    auto listing = [&] {
        QStringList files;
        for (const QString &dir : watched)
            for (QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
                files << it.next();
        files.sort();
        return files;
    };
    // The listing is taken before the environment is set up, so any file the setup created would
    // show up as a difference.
    const QStringList before = listing();
    InitUcEnvironment();
    for (const char *family : {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif"})
        EXPECT_FALSE(QFont::substitutes(QString::fromLatin1(family)).isEmpty()) << family;
    EXPECT_EQ(QFont::substitutes(QStringLiteral("MS Shell Dlg")).first().toLower(), QStringLiteral("ms sans serif"));
    EXPECT_TRUE(TUcHintManager::Installed());
    EXPECT_EQ(listing(), before) << "no settings file is written";
    // A font asked for by its Windows name resolves to an installed one.
    QFont shell(QStringLiteral("MS Shell Dlg 2"));
    EXPECT_FALSE(QFontInfo(shell).family().isEmpty());
}
