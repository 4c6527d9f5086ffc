/*
 * Carries out the rules' results on the live actions: each item is looked up by object name, and
 * only the fields it sets are written.
 */
#include "app/MenuItemApply.h"

#include <QAction>
#include <QObject>

int ApplyMenuItemStates(QObject *root, const MenuItemStates &items)
{
    int found = 0;
    for (const MenuItemState &item : items) {
        const auto actions = root->findChildren<QAction *>(QString::fromStdString(item.name));
        // Counts names, not actions: two actions sharing a name add 1.
        found += !actions.isEmpty();
        for (QAction *action : actions) {
            if (item.enabled)
                action->setEnabled(*item.enabled);
            if (item.caption)
                action->setText(QString::fromStdString(*item.caption));
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(*item.checked);
            }
        }
    }
    return found;
}
