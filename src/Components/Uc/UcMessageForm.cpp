/*
 * Builds a modal message box and runs it. WideCreateMessageDialog measures the message in the
 * form's font, derives every size from that, and then places icon, text and buttons at fixed
 * positions. The kButtons table drives the button work: its order is the order on screen and in
 * Buttons, and its rows supply captions and modal results. The showing functions funnel into
 * WideMessageDlgPosHelp, which adds the help data, moves the box and runs it. A click on any
 * button but Help ends the run through done(), and that result travels back to the caller.
 */
#include "Components/Uc/UcMessageForm.h"
#include "Components/Uc/UcStdCtrls.h"
#include "Components/Uc/UcSysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>

#include <algorithm>

namespace {

// Ties a button's bit in a buttons mask to its object name, its caption with the "&" mnemonic and
// the result its click gives.
struct ButtonRow {
    unsigned bit;
    const char16_t *name;
    const char16_t *caption;
    // 0 for Help, whose click leaves the box open and so never passes a result to done().
    int modalResult;
};
// The buttons in the order they stand in the box.
constexpr ButtonRow kButtons[] = {
    {mbYes, u"Yes", u"&Yes", mrYes},          {mbNo, u"No", u"&No", mrNo},
    {mbOK, u"OK", u"OK", mrOk},               {mbCancel, u"Cancel", u"Cancel", mrCancel},
    {mbAbort, u"Abort", u"&Abort", mrAbort},  {mbRetry, u"Retry", u"&Retry", mrRetry},
    {mbIgnore, u"Ignore", u"&Ignore", mrIgnore}, {mbAll, u"All", u"&All", mrAll},
    {mbNoToAll, u"NoToAll", u"N&o to All", mrNoToAll}, {mbYesToAll, u"YesToAll", u"Yes to &All", mrYesToAll},
    {mbHelp, u"Help", u"&Help", 0},
};

// Matches exactly one bit: 0 or a combination such as mbYes | mbNo finds no row and throws.
const ButtonRow &RowOf(unsigned button)
{
    for (const ButtonRow &row : kButtons)
        if (row.bit == button)
            return row;
    throw EUcInternalError(u"Unexpected MsgDlgBtn in GetButtonCaption.");
}

// Computes a * b / c rounded to nearest for values that are not negative: MulDiv(50, 7, 4) is (350
// + 2) / 4 = 88. The product is taken in 64 bits so that it cannot overflow before the division; c
// must not be 0.
int MulDiv(int a, int b, int c) { return int((int64_t(a) * b + c / 2) / c); }

// The dialog units of a font: the average width of the 52 letters and their height.
QSize DialogUnits(const QFontMetrics &metrics)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return {metrics.horizontalAdvance(letters) / 52, metrics.height()};
}

QStyle::StandardPixmap IconOf(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return QStyle::SP_MessageBoxWarning;
    case TMsgDlgType::mtError: return QStyle::SP_MessageBoxCritical;
    case TMsgDlgType::mtInformation: return QStyle::SP_MessageBoxInformation;
    case TMsgDlgType::mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    case TMsgDlgType::mtCustom: break;
    }
    // No icon of its own: mtCustom ends here, and WideCreateMessageDialog doesn't ask for an icon
    // of that kind.
    return QStyle::SP_CustomBase;
}

// The line break of texts put on the clipboard.
constexpr char16_t kLineBreak[] = u"\n";

} // namespace

// Keeps the box modal even when a caller opens it with show() instead of exec().
TUcMessageForm::TUcMessageForm(QWidget *owner) : TUcForm(owner) { setModal(true); }

WideString TUcMessageForm::ClipboardText() const
{
    const WideString divider = WideString(27, u'-') + kLineBreak;
    WideString buttons;
    // Takes the captions from the buttons themselves and drops the mnemonic marks, so "N&o to All"
    // is copied as "No to All".
    for (const QPushButton *button : Buttons)
        buttons += WideStringReplace(QStringToWide(button->text()), u"&", u"", rfReplaceAll) + u"   ";
    return divider + GetCaption() + kLineBreak + divider + MessageText + kLineBreak + divider + buttons + kLineBreak
           + divider;
}

void TUcMessageForm::reject()
{
    // Clicking runs the button's own handler, so a Yes/No box ends with mrNo here. The return
    // keeps done(mrCancel) from running after it.
    if (CancelButton) {
        CancelButton->click();
        return;
    }
    done(mrCancel);
}

void TUcMessageForm::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is masked out before the comparison; another extra modifier such as Shift
    // makes the shortcut fail.
    if (event->key() == Qt::Key_C && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
        QApplication::beep();
        QApplication::clipboard()->setText(WideToQString(ClipboardText()));
        return;
    }
    // Swallowed here because the inherited handling would turn Esc into reject(), which closes a
    // box without a cancel button with mrCancel. With a cancel button, Esc goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !CancelButton) {
        event->accept();
        return;
    }
    TUcForm::keyPressEvent(event);
}

WideString GetMessageCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning: return u"Warning";
    case TMsgDlgType::mtError: return u"Error";
    case TMsgDlgType::mtInformation: return u"Information";
    case TMsgDlgType::mtConfirmation: return u"Confirm";
    case TMsgDlgType::mtCustom: return UcApplication().GetTitle();
    }
    throw EUcInternalError(u"Unexpected MsgType in GetMessageCaption.");
}

WideString GetButtonCaption(unsigned button) { return RowOf(button).caption; }

TUcMessageForm *WideCreateMessageDialog(const WideString &message, TMsgDlgType type, unsigned buttons,
                                        QWidget *owner, unsigned defaultButton)
{
    // Fetched before the form is allocated: a kind that throws here leaves no form behind.
    const WideString caption = GetMessageCaption(type);
    auto *form = new TUcMessageForm(owner);
    // The font must be set before the metrics are taken, because the text size and all dialog
    // units come from form->font().
    form->setFont(QApplication::font("QMessageBox"));
    form->setLayoutDirection(QApplication::layoutDirection());
    const QFontMetrics metrics(form->font());
    const QSize units = DialogUnits(metrics);
    // A horizontal dialog unit is a quarter of the average letter width, a vertical one an eighth
    // of the font height. With letters 7 wide and 16 high, the margins become (56 + 2) / 4 = 14
    // and (128 + 4) / 8 = 16, the spacings 18 and 20.
    const int horzMargin = MulDiv(8, units.width(), 4);
    const int vertMargin = MulDiv(8, units.height(), 8);
    const int horzSpacing = MulDiv(10, units.width(), 4);
    const int vertSpacing = MulDiv(10, units.height(), 8);
    // All buttons share one width: at least 50 units, or the widest requested caption plus 8
    // pixels. Captions are measured without "&", which is not drawn as a letter.
    int buttonWidth = MulDiv(50, units.width(), 4);
    for (const ButtonRow &row : kButtons)
        if (buttons & row.bit)
            buttonWidth = std::max(buttonWidth, metrics.horizontalAdvance(
                                                    QString::fromUtf16(row.caption).remove(QLatin1Char('&'))) + 8);
    const int buttonHeight = MulDiv(14, units.height(), 8);
    const int buttonSpacing = MulDiv(4, units.width(), 4);

    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                           : QRect(0, 0, 1024, 768);
    const QString text = WideToQString(message);
    // Wraps at half the screen's width. The height of 0 does not limit the result, which grows
    // with the number of lines.
    const QRect measured = metrics.boundingRect(QRect(0, 0, screen.width() / 2, 0),
                                                Qt::TextWordWrap | Qt::TextExpandTabs, text);
    const bool hasIcon = type != TMsgDlgType::mtCustom;
    // QRect's right() is left + width - 1, so adding 1 gives the width of a rectangle that starts
    // at 0.
    int textWidth = measured.right() + 1;
    int textHeight = measured.bottom() + 1;
    // A message taller than the screen allows scrolls inside the box, so its buttons stay on it.
    const int maxTextHeight = std::max(32, screen.height() - buttonHeight - vertSpacing - 2 * vertMargin - 60);
    // With a screen height of 1040, buttons 28 high, spacing 20 and margins of 16, the limit is
    // 1040 - 28 - 20 - 32 - 60 = 900; a text of 1200 then shows 900 and scrolls.
    const bool scrolls = textHeight > maxTextHeight;
    const int shownTextHeight = scrolls ? maxTextHeight : textHeight;
    // Widens the area by the scroll bar and 4 pixels, so the bar takes no room from the text,
    // which keeps its measured width.
    const int shownTextWidth = textWidth + (scrolls ? form->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 : 0);
    int iconTextWidth = shownTextWidth;
    int iconTextHeight = shownTextHeight;
    // Reserves the 32 pixel icon and a gap beside the text, and at least the icon's height for a
    // one-line message.
    if (hasIcon) {
        iconTextWidth += 32 + horzSpacing;
        iconTextHeight = std::max(iconTextHeight, 32);
    }

    int count = 0;
    for (const ButtonRow &row : kButtons)
        if (buttons & row.bit)
            ++count;
    // The guard keeps an empty mask from giving a negative width. Three buttons of 88 with gaps of
    // 7 take 3 * 88 + 2 * 7 = 278.
    const int groupWidth = count ? count * buttonWidth + (count - 1) * buttonSpacing : 0;
    const int clientWidth = std::max(iconTextWidth, groupWidth) + 2 * horzMargin;
    const int clientHeight = iconTextHeight + buttonHeight + vertSpacing + 2 * vertMargin;
    form->setFixedSize(clientWidth, clientHeight);
    form->move(screen.center().x() - clientWidth / 2, screen.center().y() - clientHeight / 2);

    form->SetCaption(caption);
    form->MessageText = message;
    if (hasIcon) {
        form->Image = new QLabel(form);
        form->Image->setObjectName(QStringLiteral("Image"));
        form->Image->setGeometry(horzMargin, vertMargin, 32, 32);
        form->Image->setPixmap(form->style()->standardIcon(IconOf(type), nullptr, form).pixmap(32, 32));
    }
    // Created without a parent, since its owner depends on the branch below: the scroll area takes
    // it over, or the form becomes its parent.
    form->Message = new QLabel(text);
    form->Message->setObjectName(QStringLiteral("Message"));
    form->Message->setWordWrap(true);
    // Shows markup in a message literally instead of rendering it.
    form->Message->setTextFormat(Qt::PlainText);
    // The difference of the widths is the icon with its gap, or 0 without an icon.
    int left = iconTextWidth - shownTextWidth + horzMargin;
    if (form->layoutDirection() == Qt::RightToLeft)
        left = clientWidth - left - shownTextWidth;
    const QRect textRect(left, vertMargin, shownTextWidth, shownTextHeight);
    if (scrolls) {
        form->MessageScroll = new QScrollArea(form);
        form->MessageScroll->setFrameShape(QFrame::NoFrame);
        form->MessageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The label keeps its full measured size, and the smaller scroll area moves over it.
        form->Message->setFixedSize(textWidth, textHeight);
        form->MessageScroll->setWidget(form->Message);
        form->MessageScroll->setGeometry(textRect);
    } else {
        form->Message->setParent(form);
        form->Message->setGeometry(textRect);
    }

    // A requested default that is not in the box is masked away and falls back to the usual
    // choice. If that choice is missing too, no row matches below and DefaultButton stays null.
    unsigned chosenDefault = defaultButton & buttons;
    if (!chosenDefault)
        chosenDefault = (buttons & mbOK) ? mbOK : (buttons & mbYes) ? mbYes : mbRetry;
    // OK can be both default and cancel button. In a box with none of the three, CancelButton
    // stays null, which reject() and keyPressEvent() check for.
    const unsigned chosenCancel = (buttons & mbCancel) ? mbCancel : (buttons & mbNo) ? mbNo : mbOK;
    int x = (clientWidth - groupWidth) / 2;
    const int y = iconTextHeight + vertMargin + vertSpacing;
    for (const ButtonRow &row : kButtons) {
        if (!(buttons & row.bit))
            continue;
        // Unicode buttons: a box answers the plain letter of a caption ("n" for "&No").
        auto *button = new TUcButton(form);
        button->SetCaption(row.caption);
        button->setObjectName(QString::fromUtf16(row.name));
        button->setGeometry(x, y, buttonWidth, buttonHeight);
        x += buttonWidth + buttonSpacing;
        if (row.bit == chosenDefault) {
            button->setDefault(true);
            form->DefaultButton = button;
        }
        if (row.bit == chosenCancel)
            form->CancelButton = button;
        if (row.bit == mbHelp) {
            // Reads HelpContext and HelpFile when clicked, so they may be set after the box is
            // built, as WideMessageDlgPosHelp does.
            QObject::connect(button, &QPushButton::clicked, form, [form] {
                emit form->HelpRequested(form->HelpContext);
                UcApplication().HelpContext(form->HelpContext, form->HelpFile);
            });
        } else {
            const int result = row.modalResult;
            QObject::connect(button, &QPushButton::clicked, form, [form, result] { form->done(result); });
        }
        // Holds plain pointers; the form owns the buttons as their parent.
        form->Buttons.push_back(button);
    }
    if (form->DefaultButton)
        form->DefaultButton->setFocus();
    return form;
}

int WideMessageDlgPosHelp(const WideString &message, TMsgDlgType type, unsigned buttons, int helpContext, int x,
                          int y, const WideString &helpFileName)
{
    // The box has no owner here, so the unique_ptr deletes it once exec() has returned.
    std::unique_ptr<TUcMessageForm> form(WideCreateMessageDialog(message, type, buttons));
    form->HelpContext = helpContext;
    form->HelpFile = helpFileName;
    // WideCreateMessageDialog has centred it on the screen; a given corner moves it.
    if (x >= 0)
        form->move(x, form->y());
    if (y >= 0)
        form->move(form->x(), y);
    return form->exec();
}

int WideMessageDlgPos(const WideString &message, TMsgDlgType type, unsigned buttons, int helpContext, int x, int y)
{
    return WideMessageDlgPosHelp(message, type, buttons, helpContext, x, y, {});
}

int WideMessageDlg(const WideString &message, TMsgDlgType type, unsigned buttons, int helpContext)
{
    return WideMessageDlgPos(message, type, buttons, helpContext, -1, -1);
}

void WideShowMessagePos(const WideString &message, int x, int y)
{
    // mtCustom gives a box without an icon, titled after the application. Its only button is OK,
    // so Esc and the close box also give mrOk.
    WideMessageDlgPos(message, TMsgDlgType::mtCustom, mbOK, 0, x, y);
}

void WideShowMessage(const WideString &message) { WideShowMessagePos(message, -1, -1); }

void WideShowMessageFmt(const WideString &format, const std::vector<TWideFormatArg> &args)
{
    WideShowMessage(WideFormat(format, args));
}
