#pragma once
// The message boxes of the program: their requests and results, and shorthands that show one
// through the installed user-interface services (platform/UserInterface.h).
#include <QString>

class QWidget;

// Modal results, numbered as the class library numbers them.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Button set bits.
enum TMsgDlgBtn : unsigned {
    mbYes = 0x01, mbNo = 0x02, mbOK = 0x04, mbCancel = 0x08, mbAbort = 0x10, mbRetry = 0x20, mbIgnore = 0x40
};
inline constexpr unsigned mbYesNo = mbYes | mbNo;
inline constexpr unsigned mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr unsigned mbOKCancel = mbOK | mbCancel;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

struct MessageRequest {
    QString caption;
    QString text;
    TMsgDlgType type = TMsgDlgType::mtInformation;
    unsigned buttons = mbOK;
    unsigned defaultButton = 0; // one of the bits; 0 = the first button
};

namespace Dialogs {
// Shows one box and returns its modal result.
int Message(const MessageRequest &request, QWidget *parent = nullptr);
// Shorthands.
void ShowMessage(const QString &text, QWidget *parent = nullptr);
int MessageDlg(const QString &text, TMsgDlgType type, unsigned buttons, QWidget *parent = nullptr);
int MessageBox(QWidget *parent, const QString &text, const QString &caption, unsigned buttons,
               TMsgDlgType type, unsigned defaultButton = 0);
} // namespace Dialogs
