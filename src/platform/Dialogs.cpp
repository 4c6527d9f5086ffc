/*
 * The shorthands each fill a MessageRequest and pass it to Message, which leaves showing the box
 * to the current UserInterface and returns its result.
 */
#include "platform/Dialogs.h"

#include "platform/UserInterface.h"

namespace Dialogs {

int Message(const MessageRequest &request, QWidget *parent)
{
    return UserInterface::Current()->ShowMessage(request, parent);
}

void ShowMessage(const QString &text, QWidget *parent)
{
    // With mbOK as the only button, default 0 selects it.
    Message({QString(), text, TMsgDlgType::mtCustom, mbOK, 0}, parent);
}

int MessageDlg(const QString &text, TMsgDlgType type, unsigned buttons, QWidget *parent)
{
    return Message({QString(), text, type, buttons, 0}, parent);
}

int MessageBox(QWidget *parent, const QString &text, const QString &caption, unsigned buttons, TMsgDlgType type,
               unsigned defaultButton)
{
    return Message({caption, text, type, buttons, defaultButton}, parent);
}

} // namespace Dialogs
