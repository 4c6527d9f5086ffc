/*
 * Tests for the captioned controls: wide captions and hints that outlive the native window,
 * accelerator letters, label measuring and label drawing. The form tests put controls on a
 * TUcForm, show it, then call DialogChar or send real key presses, and read the outcome from the
 * focus, the check state or the click count. The drawing tests render a label into an image
 * instead. Tests share no controls, but the accelerator table keeps one form through all of its
 * rows.
 */
#include "Components/Uc/UcEdit.h"
#include "Components/Uc/UcExtCtrls.h"
#include "Components/Uc/UcForms.h"
#include "Components/Uc/UcStdCtrls.h"
#include "Components/Uc/Ucwindows.h"
#include "RightToLeftCaption.h"
#include "UcWindowTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Mixes characters that take two UTF-16 units each with Chinese and Cyrillic ones, so a control
// that split surrogate pairs or narrowed the text would return something different.
const WideString Wide = u"\U0001D11E \u8b1b\u7fa9 \u0413\u0440\u043e\u043c\u043a\u043e\u0441\u0442\u044c \U0001F50A";

} // namespace

TEST(UcCaptionedControls, WideCaptionsAndHintsSurviveRecreation)
{
    struct Case {
        const char *what;
        std::function<QWidget *(QWidget *)> make;
        bool hasCaption;
    };
    const Case cases[] = {
        {"label", [](QWidget *p) { return new TUcLabel(p); }, true},
        {"button", [](QWidget *p) { return new TUcButton(p); }, true},
        {"check box", [](QWidget *p) { return new TUcCheckBox(p); }, true},
        {"radio button", [](QWidget *p) { return new TUcRadioButton(p); }, true},
        {"group box", [](QWidget *p) { return new TUcGroupBox(p); }, true},
        {"static text", [](QWidget *p) { return new TUcStaticText(p); }, true},
        {"panel", [](QWidget *p) { return new TUcPanel(p); }, true},
        {"radio group", [](QWidget *p) { return new TUcRadioGroup(p); }, true},
        {"scroll bar", [](QWidget *p) { return new TUcScrollBar(p); }, false},
        {"shape", [](QWidget *p) { return new TUcShape(p); }, false},
        {"paint box", [](QWidget *p) { return new TUcPaintBox(p); }, false},
        {"image", [](QWidget *p) { return new TUcImage(p); }, false},
        {"bevel", [](QWidget *p) { return new TUcBevel(p); }, false},
        {"splitter", [](QWidget *p) { return new TUcSplitter(p); }, false},
        {"control bar", [](QWidget *p) { return new TUcControlBar(p); }, false},
    };
    for (const Case &c : cases) {
        TUcForm form;
        QWidget *w = c.make(&form);
        // A native window of its own, so that destroying it really throws a window away.
        w->setAttribute(Qt::WA_NativeWindow);
        form.show();
        TextChangeCounter counter(w);
        if (c.hasCaption) {
            EXPECT_TRUE(UcControl_SetText(w, Wide)) << c.what;
            // The first call reports a change; the second finds the same text, returns false and
            // must not notify again, which keeps the count at 1.
            EXPECT_FALSE(UcControl_SetText(w, Wide)) << c.what;
            EXPECT_EQ(counter.Count, 1) << c.what << ": an equal caption sends nothing";
        }
        // The bar splits a hint into a short and a long part: WideGetShortHint returns what stands
        // before it, here one character made of two UTF-16 units.
        UcControl_SetHint(w, u"\U0001F50A|" + Wide);
        // Caption and hint are read back only after the native window was replaced, so they have
        // to live in the control and not in the window that is gone.
        RecreateNativeWindow(*w);
        if (c.hasCaption) {
            EXPECT_EQ(UcControl_GetText(w), Wide) << c.what;
        }
        EXPECT_EQ(UcControl_GetHint(w), u"\U0001F50A|" + Wide) << c.what;
        EXPECT_EQ(WideGetShortHint(WideGetHint(w)), u"\U0001F50A") << c.what;
    }
}

TEST(UcCaptionedControls, AcceleratorLetters)
{
    struct Case {
        const char *what;
        WideString caption;
        WideChar typed;
        bool matches;
    };
    // The pair && stands for one plain character and marks nothing, so in "Tom && &Jerry" it is
    // the third & that marks J. A final & has no letter after it to mark. Case is ignored beyond
    // ASCII too: the lower case Cyrillic letter matches its capital.
    const Case cases[] = {
        {"letter after &", u"&Master", u'm', true},
        {"upper case typed", u"&Master", u'M', true},
        {"another letter", u"&Master", u'a', false},
        {"the last & counts", u"&Wave &Out", u'o', true},
        {"&& is a plain &", u"Tom && &Jerry", u'j', true},
        {"&& marks nothing", u"a&&b", u'b', false},
        {"a trailing & marks nothing", u"Volume&", u'v', false},
        {"no & at all", u"Volume", u'v', false},
        {"Cyrillic letter", u"&\u0416\u0443\u043a", u'\u0436', true},
        {"CJK letter", u"\u97f3\u91cf(&\u97f3)", u'\u97f3', true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsWideCharAccel(c.typed, c.caption), c.matches) << c.what;
}

TEST(UcCaptionedControls, AcceleratorTable)
{
    TUcForm form;
    form.resize(300, 300);
    auto *edit = new TUcEdit(&form);
    auto *label = new TUcLabel(&form);
    label->SetCaption(u"&Name");
    auto *button = new TUcButton(&form);
    button->SetCaption(u"&Go");
    auto *check = new TUcCheckBox(&form);
    check->SetCaption(u"Run without &Tray Icon");
    auto *radio = new TUcRadioButton(&form);
    radio->SetCaption(u"&Wave Out");
    auto *box = new TUcGroupBox(&form);
    box->SetCaption(u"&Volume Settings");
    auto *inBox = new TUcEdit(box);
    auto *staticText = new TUcStaticText(&form);
    staticText->SetCaption(u"&Device");
    // Holds the focus at the start of each case, so an accelerator that does nothing is seen as
    // the focus still being here.
    auto *other = new TUcEdit(&form);
    form.show();
    // Counts clicks over the whole table and is not reset: the disabled button row expects 1,
    // which is the click from the row before it.
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    struct Case {
        const char *what;
        std::function<void()> setUp;
        WideChar typed;
        bool handled;
        std::function<bool()> expect;
    };
    // Rows run in order on the same controls and leave their changes behind. The label disabled in
    // the third row is enabled again in the fourth, so that the accelerator setting alone explains
    // the refusal there. The check box is toggled on in one row and disabled in the next, which
    // therefore expects it still checked.
    const Case cases[] = {
        {"label gives the focus to its control", [&] { label->SetFocusControl(edit); }, u'n', true,
         [&] { return form.focusWidget() == edit; }},
        {"label without a control does nothing", [&] { label->SetFocusControl(nullptr); }, u'n', false,
         [&] { return form.focusWidget() == other; }},
        {"disabled label does nothing",
         [&] {
             // Set again because the row before cleared it; otherwise the label would refuse for
             // lack of a control and not for being disabled.
             label->SetFocusControl(edit);
             label->setEnabled(false);
         },
         u'n', false, [&] { return form.focusWidget() == other; }},
        {"label without accelerator characters does nothing",
         [&] {
             label->setEnabled(true);
             label->SetShowAccelChar(false);
         },
         u'n', false, [&] { return form.focusWidget() == other; }},
        {"static text gives the focus to its control", [&] { staticText->SetFocusControl(edit); }, u'd', true,
         [&] { return form.focusWidget() == edit; }},
        {"button is clicked", [] {}, u'g', true, [&] { return clicks.count() == 1; }},
        {"disabled button passes the letter on", [&] { button->setEnabled(false); }, u'g', false,
         [&] { return clicks.count() == 1; }},
        {"check box takes the focus and toggles", [] {}, u't', true,
         [&] { return check->isChecked() && form.focusWidget() == check; }},
        {"check box that cannot take the focus passes it on", [&] { check->setEnabled(false); }, u't', false,
         [&] { return check->isChecked(); }},
        {"radio button takes the focus but stays unchecked", [] {}, u'w', true,
         [&] { return form.focusWidget() == radio && !radio->isChecked(); }},
        {"group box selects its first child", [] {}, u'v', true, [&] { return form.focusWidget() == inBox; }},
        {"no caption has the letter", [] {}, u'q', false, [&] { return form.focusWidget() == other; }},
    };
    for (const Case &c : cases) {
        // The focus is moved away before setUp runs, so a row that disables a control never
        // disables the one holding the focus, which Qt would answer by moving the focus itself.
        other->setFocus();
        c.setUp();
        EXPECT_EQ(form.DialogChar(c.typed), c.handled) << c.what;
        EXPECT_TRUE(c.expect()) << c.what;
    }
}

TEST(UcCaptionedControls, CheckBoxTogglesOnlyWhenTheFocusReallyArrives)
{
    TUcForm form;
    auto *check = new TUcCheckBox(&form);
    check->SetCaption(u"&Tray");
    auto *other = new TUcEdit(&form);
    form.show();
    // The focus given to the box goes on to another control.
    check->setFocusProxy(other);
    // The letter counts as handled although the box did not end up with the focus; the toggle
    // depends on the focus having arrived and so does not happen.
    EXPECT_TRUE(form.DialogChar(u't'));
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(form.focusWidget(), other);
    check->setFocusProxy(nullptr);
    EXPECT_TRUE(form.DialogChar(u't'));
    EXPECT_TRUE(check->isChecked());
    EXPECT_TRUE(form.DialogChar(u'T'));
    EXPECT_FALSE(check->isChecked());
}

TEST(UcCaptionedControls, TypedLetterReachesTheAcceleratorThroughTheForm)
{
    TUcForm form;
    auto *ok = new TUcButton(&form);
    ok->SetCaption(u"OK");
    auto *radio = new TUcRadioButton(&form);
    radio->SetCaption(u"&Master");
    auto *edit = new TUcEdit(&form);
    form.show();
    form.activateWindow();
    // hasFocus is true only in the active window, so the test cannot go on without activation. The
    // tests above read form.focusWidget, which remembers the chosen child without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // An edit wants the letter itself.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_M);
    EXPECT_EQ(edit->text(), QStringLiteral("m"));
    EXPECT_TRUE(edit->hasFocus());
    // A button does not: the letter goes to the accelerators.
    ok->setFocus();
    // The caption OK marks no letter, so the M has to get from the focused button to the radio
    // button marked &Master.
    QTest::keyClick(ok, Qt::Key_M);
    EXPECT_TRUE(radio->hasFocus());
    // A command key is not an accelerator.
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(ok->hasFocus());
}

TEST(UcCaptionedControls, LabelMeasuresEmptyCaptionsAsOneLine)
{
    TUcLabel reference;
    reference.SetCaption(u"Xg");
    const int line = reference.sizeHint().height();
    ASSERT_GT(line, 0);
    // With accelerators on, a lone & has no letter to mark; with them off it is an ordinary
    // character. Either way the label must be one line high and wider than zero, or a layout could
    // collapse it.
    const std::pair<WideString, bool> cases[] = {{u"", true}, {u"&", true}, {u"", false}, {u"&", false}};
    for (const auto &[caption, showAccelChar] : cases) {
        TUcLabel label;
        label.SetShowAccelChar(showAccelChar);
        label.SetCaption(caption);
        EXPECT_EQ(label.sizeHint().height(), line) << label.text().toStdString() << showAccelChar;
        EXPECT_GT(label.sizeHint().width(), 0);
    }
}

TEST(UcCaptionedControls, DisabledLabelIsDrawnTwiceOffsetByOnePixel)
{
    TUcLabel label;
    QFont font = label.font();
    // Antialiased edges would blend the colours with the background, and the exact comparisons
    // below would miss those pixels.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setPixelSize(20);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::Light, Qt::red);
    palette.setColor(QPalette::Dark, Qt::blue);
    palette.setColor(QPalette::WindowText, Qt::green);
    label.setPalette(palette);
    label.SetCaption(u"H");
    label.setEnabled(false);
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QRect r(5, 5, 50, 30);
        label.DoDrawText(painter, r, DT_LEFT);
    }
    // Both start as null rectangles and grow by uniting with each matching pixel, so they end as
    // the bounding boxes of what is visible of the two copies.
    QRect red, blue;
    bool green = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 0, 0))
                red |= QRect(x, y, 1, 1);
            else if (p == qRgb(0, 0, 255))
                blue |= QRect(x, y, 1, 1);
            green |= p == qRgb(0, 255, 0);
        }
    // A colour that never appeared leaves a null rectangle, whose edges would make the offset
    // checks meaningless.
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(red.isEmpty());
    EXPECT_FALSE(green) << "a disabled label uses only the highlight and shadow colours";
    // The highlight copy lies one pixel down and right: its lower right edge shows past the shadow.
    EXPECT_EQ(red.right(), blue.right() + 1);
    EXPECT_EQ(red.bottom(), blue.bottom() + 1);
}

// A right-to-left label mirrors its alignment and reads its text right to left.
TEST(UcCaptionedControls, RightToLeftLabelMirrorsItsAlignmentAndReadsRightToLeft)
{
    // The helper receives this function to turn a caption, an alignment and a direction into a
    // picture. Each picture comes from a new label, so no setting carries over.
    ExpectRightToLeftCaptionRules([](const WideString &caption, Qt::Alignment alignment, Qt::LayoutDirection direction) {
        TUcLabel label;
        label.resize(200, 30);
        QPalette palette = label.palette();
        palette.setColor(QPalette::Window, Qt::white);
        label.setPalette(palette);
        label.setAutoFillBackground(true);
        label.setAlignment(alignment);
        label.setLayoutDirection(direction);
        label.SetCaption(caption);
        return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
}
