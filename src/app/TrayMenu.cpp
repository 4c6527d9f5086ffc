/*
 * Builds the menu from a table, top to bottom, then sets up some items by looking them up again by
 * object name.
 */
#include "app/TrayMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

QMenu *CreateTrayMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    const struct {
        const char *name;
        const char *caption;
    } items[] = {
        {"ShowMainWindow1", "Show KIV"}, {"AlwaysonTop2", "Always on Top"}, {nullptr, nullptr},
        {"Record1", "Start Recording"},  {nullptr, nullptr},                {"Play1", "Play Section"},
        {"Loop1", "Loop Section"},       {"TranscriptionMode2", "Transcription Mode"},
        {nullptr, nullptr},              {"Settings1", "Settings ..."},     {"Help1", "Help"},
        {nullptr, nullptr},              {"About1", "About KIV"},           {nullptr, nullptr},
        {"Exit1", "Exit"},
    };
    for (const auto &item : items) {
        // A null name marks a separator, so a new item needs a name as well as a caption.
        if (!item.name) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QString::fromLatin1(item.caption));
        action->setObjectName(QString::fromLatin1(item.name));
    }
    // Each name here must match one in the table: findChild returns null for an unknown name, and
    // setCheckable is called straight on the result.
    for (const char *check : {"AlwaysonTop2", "Loop1", "TranscriptionMode2"})
        menu->findChild<QAction *>(QString::fromLatin1(check))->setCheckable(true);
    menu->findChild<QAction *>(QStringLiteral("Help1"))->setShortcut(QKeySequence(Qt::Key_F1));
    return menu;
}
