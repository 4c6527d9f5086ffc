#pragma once
// Errors that leave an event handler: the program shows them and goes on, so a fault in one
// handler never ends the program with unsaved notes.
#include "base/Exceptions.h"

#include <QApplication>
#include <QString>
#include <exception>

// Shows the text in an error box once control is back in the event loop. The same text waiting
// or on screen already is not queued again, so a fault repeated at every mouse move is one box.
void ShowErrorLater(const QString &text);

// Runs deliver and returns its result; an exception that leaves it is shown (ShowErrorLater),
// except the silent EAbort, and false is returned.
template <typename Deliver> bool DeliverShowingErrors(Deliver &&deliver)
{
    try {
        return deliver();
    } catch (const EAbort &) {
        // The silent exception: the handler stops and nothing is said.
    } catch (const std::exception &e) {
        ShowErrorLater(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorLater(QStringLiteral("Unknown error"));
    }
    return false;
}

// The program's application object: every event is delivered through DeliverShowingErrors.
class TQuorvelApplication : public QApplication {
public:
    TQuorvelApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};
