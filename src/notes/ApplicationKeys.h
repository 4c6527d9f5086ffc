#pragma once
// Hands every key pressed in the program to a short-cut handler first: installed as an event
// filter on the application, it lives as long as its owner.
#include <QObject>

#include <functional>

class QKeyEvent;

class ApplicationKeys : public QObject {
public:
    // shortCut returns true when it took the key.
    ApplicationKeys(QObject *owner, std::function<bool(const QKeyEvent &)> shortCut);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<bool(const QKeyEvent &)> FShortCut;
};
