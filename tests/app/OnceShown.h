#pragma once
// Acts on a dialog once it is the modal window, for the tests of commands that open one. A command
// may first wait for the disk (writing the notes, say) with the window's events going on, so a
// dialog is looked for at every turn of the event loop until it shows, not at the first turn.
#include <QApplication>
#include <QTimer>
#include <functional>

template <class TDialog>
class OnceShown {
public:
    explicit OnceShown(std::function<void(TDialog &)> act) : FAct(std::move(act))
    {
        FTimer.setInterval(0);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            FTimer.stop();
            FShown = true;
            FAct(*dialog);
        });
        FTimer.start();
    }
    OnceShown(const OnceShown &) = delete;
    OnceShown &operator=(const OnceShown &) = delete;

    // Whether the dialog showed (and was acted on).
    bool Shown() const { return FShown; }

private:
    std::function<void(TDialog &)> FAct;
    QTimer FTimer;
    bool FShown = false;
};
