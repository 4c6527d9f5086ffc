#pragma once
// The message box built as a Unicode form: an icon for its kind, the wide message and a row of
// buttons laid out in dialog units of the form's font. Enter presses the default button, Esc the
// cancel button, and Ctrl+C copies the box's caption, message and buttons as text.
#include "Components/Uc/UcForms.h"
#include "platform/Dialogs.h"

#include <vector>

class QLabel;
class QScrollArea;
class QPushButton;

// The buttons beyond those of the program's boxes (platform/Dialogs.h), and their results.
inline constexpr unsigned mbAll = 0x080;
inline constexpr unsigned mbNoToAll = 0x100;
inline constexpr unsigned mbYesToAll = 0x200;
inline constexpr unsigned mbHelp = 0x400;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;

class TUcMessageForm : public TUcForm {
    Q_OBJECT
public:
    // An empty box; WideCreateMessageDialog fills it.
    explicit TUcMessageForm(QWidget *owner = nullptr);

    // The text Ctrl+C copies: divider lines of 27 "-" around the caption, the message and the
    // button captions (each followed by three blanks, without "&").
    WideString ClipboardText() const;

    QLabel *Message = nullptr;
    QLabel *Image = nullptr;                // none for mtCustom
    QScrollArea *MessageScroll = nullptr;   // only for a message taller than the screen allows
    std::vector<QPushButton *> Buttons;     // in table order
    QPushButton *DefaultButton = nullptr;
    QPushButton *CancelButton = nullptr;
    int HelpContext = 0;
    // The help file the Help button opens; empty takes the application's.
    WideString HelpFile;
    WideString MessageText;

signals:
    // The Help button was pressed, with the form's help context.
    void HelpRequested(int helpContext);

public slots:
    // Esc presses the cancel button and does nothing in a box without one; the window's close
    // box gives the cancel button's result (Cancel without one).
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The caption of a message kind ("Warning", "Error", "Information", "Confirm"; the application's
// title for mtCustom); EUcInternalError for a value outside the kinds.
WideString GetMessageCaption(TMsgDlgType type);
// The caption of one button bit ("&Yes", "OK", ...); EUcInternalError for another value.
WideString GetButtonCaption(unsigned button);
// A new message box (owned by owner, or by none). defaultButton names the default button; 0
// takes OK, else Yes, else Retry. The cancel button is Cancel, else No, else OK.
TUcMessageForm *WideCreateMessageDialog(const WideString &message, TMsgDlgType type, unsigned buttons,
                                        QWidget *owner = nullptr, unsigned defaultButton = 0);

// Shows a box and returns its modal result. x and y place its top-left corner where not
// negative; both negative centre it on the screen.
int WideMessageDlg(const WideString &message, TMsgDlgType type, unsigned buttons, int helpContext);
int WideMessageDlgPos(const WideString &message, TMsgDlgType type, unsigned buttons, int helpContext, int x, int y);
int WideMessageDlgPosHelp(const WideString &message, TMsgDlgType type, unsigned buttons, int helpContext, int x,
                          int y, const WideString &helpFileName);
void WideShowMessage(const WideString &message);
void WideShowMessagePos(const WideString &message, int x, int y);
struct TWideFormatArg;
void WideShowMessageFmt(const WideString &format, const std::vector<TWideFormatArg> &args);
