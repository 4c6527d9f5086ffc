/*
 * Queues error texts for message boxes shown from the event loop, and runs event delivery inside
 * the handler that feeds this queue.
 */
#include "app/EventErrors.h"

#include <QPointer>
#include <QStringList>

#include "platform/Dialogs.h"

namespace {
// Texts queued or on screen.
QStringList waiting;
} // namespace

void ShowErrorLater(const QString &text)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || waiting.contains(text))
        return;
    waiting.append(text);
    QMetaObject::invokeMethod(
        application,
        [text] {
            Dialogs::MessageDlg(text, TMsgDlgType::mtError, mbOK);
            // Dropped once MessageDlg returns, so the same error can be shown again.
            waiting.removeOne(text);
        },
        Qt::QueuedConnection);
}

bool TQuorvelApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverShowingErrors([&] { return QApplication::notify(receiver, event); });
}
