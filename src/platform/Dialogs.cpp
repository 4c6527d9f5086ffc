#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <mutex>

namespace {

class QtDialogHandler : public DialogHandler {
public:
    int ShowMessage(const MessageRequest &request, QWidget *parent) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(request.caption.isEmpty() ? QApplication::applicationName() : request.caption);
        box.setText(request.text);
        switch (request.type) {
        case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
        case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
        case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
        case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
        case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
        }
        struct Map { unsigned bit; QMessageBox::StandardButton button; int result; };
        static const Map map[] = {
            {mbYes, QMessageBox::Yes, mrYes}, {mbNo, QMessageBox::No, mrNo}, {mbOK, QMessageBox::Ok, mrOk},
            {mbCancel, QMessageBox::Cancel, mrCancel}, {mbAbort, QMessageBox::Abort, mrAbort},
            {mbRetry, QMessageBox::Retry, mrRetry}, {mbIgnore, QMessageBox::Ignore, mrIgnore},
        };
        QMessageBox::StandardButtons buttons;
        for (const auto &m : map)
            if (request.buttons & m.bit)
                buttons |= m.button;
        box.setStandardButtons(buttons ? buttons : QMessageBox::Ok);
        for (const auto &m : map)
            if (request.defaultButton == m.bit)
                box.setDefaultButton(m.button);
        const int pressed = box.exec();
        for (const auto &m : map)
            if (pressed == m.button)
                return m.result;
        return (request.buttons & mbCancel) ? mrCancel : mrNone;
    }
};

std::mutex handlerMutex;
std::shared_ptr<DialogHandler> &currentHandler()
{
    static std::shared_ptr<DialogHandler> handler = std::make_shared<QtDialogHandler>();
    return handler;
}

} // namespace

namespace Dialogs {

std::shared_ptr<DialogHandler> SetHandler(std::shared_ptr<DialogHandler> handler)
{
    std::lock_guard lock(handlerMutex);
    auto old = currentHandler();
    currentHandler() = handler ? std::move(handler) : std::make_shared<QtDialogHandler>();
    return old;
}

int Message(const MessageRequest &request, QWidget *parent)
{
    std::shared_ptr<DialogHandler> handler;
    {
        std::lock_guard lock(handlerMutex);
        handler = currentHandler();
    }
    return handler->ShowMessage(request, parent);
}

void ShowMessage(const QString &text, QWidget *parent)
{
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
