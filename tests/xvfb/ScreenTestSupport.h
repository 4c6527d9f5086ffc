#pragma once
// What the screen tests share: a picture of the screen when a test fails, waiting for a
// condition while the program's events run, and finding a control of the window on the screen.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

// Saves the whole screen as "<fixture>-failure.png" in the build tree's "screenshots" folder (beside
// the test program's bin folder), wherever the test was started from, and says where.
inline void SaveFailureScreenshot(const char *fixture)
{
    QDir folder(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    folder.mkpath(QStringLiteral("."));
    const QString shot = QDir::cleanPath(folder.absoluteFilePath(QString::fromLatin1(fixture) + QStringLiteral("-failure.png")));
    QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    std::cout << "screenshot: " << shot.toStdString() << std::endl;
}

// Waits until the condition holds or ms have passed, letting events run; the condition's value.
inline bool WaitFor(const std::function<bool()> &condition, int ms = 5000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < ms)
        QTest::qWait(20);
    return condition();
}

// The middle of the window's control of that name on the screen; none (and a failed test) when
// the window has no such control.
inline std::optional<QPoint> ControlCentre(const QWidget &window, const char *name)
{
    const QWidget *control = window.findChild<QWidget *>(QString::fromLatin1(name));
    if (!control) {
        ADD_FAILURE() << "no control " << name;
        return std::nullopt;
    }
    return control->mapToGlobal(control->rect().center());
}
