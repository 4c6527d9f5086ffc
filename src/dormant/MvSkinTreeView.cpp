// The skin image's tree view: showing the skin definition tree, finding and keeping the selection,
// and removing the selected part of the tree after the user confirms it.
#include "MvSkin.h"

#include "platform/Dialogs.h"

#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

// Item data role under which an item carries its TMvSkinItemKind as an int. The text alone can't
// tell a property from an event or a control of the same name, so items made here get it as they
// are created.
constexpr int KindRole = Qt::UserRole;

// Constructing the item with a parent appends it as the last child and gives the parent ownership,
// so display order is the order of the calls and clearing the view frees the items.
QTreeWidgetItem *addItem(QTreeWidgetItem *parent, const std::string &text, TMvSkinItemKind kind)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{QString::fromStdString(text)});
    item->setData(0, KindRole, int(kind));
    return item;
}

// Takes a window as well as a control, since a window is itself a control with its own lists.
// Properties come before events, and this order decides which item a lookup without a preferred
// kind finds first.
void addLists(QTreeWidgetItem *under, const TMvSkinControl &node)
{
    for (int p = 0; p < node.PropertyCount; ++p)
        addItem(under, node.PropertySlot(p).PropertyName, skiProperty);
    for (int e = 0; e < node.EventCount; ++e)
        addItem(under, node.EventSlot(e).EventName, skiEvent);
}

int kindOf(const QTreeWidgetItem *item)
{
    return item->data(0, KindRole).toInt();
}

// The first child with the text; among several of that text (a window's own property and a control
// may share a name) the first of the preferred kind.
QTreeWidgetItem *childWithText(QTreeWidgetItem *parent, const std::string &text, int preferredKind = -1)
{
    // The comparison is exact, case included, unlike the tree's own MvSameName.
    const QString t = QString::fromStdString(text);
    QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        if (child->text(0) != t)
            continue;
        // A match of another kind is remembered and the search goes on. With a property "Title"
        // ahead of a control "Title", a preferred skiControl passes over the property and returns
        // the control; if no control matches, the property is returned after all.
        if (preferredKind < 0 || kindOf(child) == preferredKind)
            return child;
        if (first == nullptr)
            first = child;
    }
    return first;
}

// Selects the deepest item found along the names; the second level's kind decides between items
// of the same name.
void selectItem(QTreeWidget *view, const std::string &window, const std::string &name2, const std::string &name3,
                int kind2)
{
    // Null while the view has not been filled; the selection is then left as it was.
    QTreeWidgetItem *root = view->topLevelItem(0);
    if (root == nullptr)
        return;
    QTreeWidgetItem *win = childWithText(root, window, skiWindow);
    if (win == nullptr) {
        view->setCurrentItem(root);
        return;
    }
    // A second name equal to the window's name stands for the window itself: "Main", "Main",
    // "Caption" looks for "Caption" directly under window "Main", without using kind2.
    if (window != name2) {
        QTreeWidgetItem *second = childWithText(win, name2, kind2);
        if (second == nullptr) {
            view->setCurrentItem(win);
            return;
        }
        QTreeWidgetItem *third = childWithText(second, name3);
        view->setCurrentItem(third ? third : second);
        return;
    }
    QTreeWidgetItem *third = childWithText(win, name3);
    view->setCurrentItem(third ? third : win);
}

// The kind of the selected path's second-level item (-1 without one).
int secondLevelKind(QTreeWidget *view)
{
    QTreeWidgetItem *item = view->currentItem();
    std::vector<QTreeWidgetItem *> path;
    for (; item != nullptr; item = item->parent())
        path.insert(path.begin(), item);
    // path[0] is the application and path[1] the window, so a second level needs at least three
    // entries. For a selected property of a control, path[2] is the control.
    return path.size() > 2 ? kindOf(path[2]) : -1;
}

} // namespace

void TMvSkin::DisplaySkinStruct(QTreeWidget *view)
{
    // Destroys the existing items, so item pointers taken earlier are invalid from here on.
    view->clear();
    auto *root = new QTreeWidgetItem(view, QStringList{QString::fromStdString(AppTitle)});
    root->setData(0, KindRole, int(skiApplication));
    const TMvSkinStruct &tree = *FSkinDefinition;
    for (int w = 0; w < tree.WindowCount; ++w) {
        const TMvSkinWindow &win = tree.WindowSlot(w);
        QTreeWidgetItem *winItem = addItem(root, win.WindowName, skiWindow);
        // The window's own properties and events go in ahead of its controls, so they come first
        // among children of equal name.
        addLists(winItem, win);
        for (int c = 0; c < win.ControlCount; ++c) {
            const TMvSkinControl &ctrl = win.ControlSlot(c);
            addLists(addItem(winItem, ctrl.ControlName, skiControl), ctrl);
        }
    }
}

void TMvSkin::GetSkinNamesFromView(QTreeWidget *view, std::string &app, std::string &window, std::string &name2,
                                   std::string &name3)
{
    app.clear();
    window.clear();
    name2.clear();
    name3.clear();
    QTreeWidgetItem *item = view->currentItem();
    std::vector<std::string> path;
    for (; item != nullptr; item = item->parent())
        path.insert(path.begin(), item->text(0).toStdString());
    // Levels below the selection stay empty: with a window selected, app and window are filled
    // while name2 and name3 remain "".
    std::string *levels[] = {&app, &window, &name2, &name3};
    for (size_t i = 0; i < path.size() && i < 4; ++i)
        *levels[i] = path[i];
}

void TMvSkin::SelectItemInView(QTreeWidget *view, const std::string &window, const std::string &name2,
                               const std::string &name3)
{
    // A third name can only be under a control.
    selectItem(view, window, name2, name3, name3.empty() ? -1 : int(skiControl));
}

void TMvSkin::UpdateSkinStructDisplay(QTreeWidget *view)
{
    std::string app, window, name2, name3;
    GetSkinNamesFromView(view, app, window, name2, name3);
    // Names and kind must both be read before the rebuild, which deletes the items they come from.
    const int kind2 = secondLevelKind(view);
    DisplaySkinStruct(view);
    selectItem(view, window, name2, name3, kind2);
    if (QTreeWidgetItem *item = view->currentItem()) {
        // The rebuilt items start collapsed, so the path down to the selection is opened again;
        // other branches stay closed.
        for (QTreeWidgetItem *up = item->parent(); up != nullptr; up = up->parent())
            up->setExpanded(true);
        item->setExpanded(true);
    }
}

// Returns false when nothing is selected, when the user declines, or when the tree reports that it
// removed nothing.
bool TMvSkin::DeleteItemInView(QTreeWidget *view)
{
    QTreeWidgetItem *item = view->currentItem();
    if (item == nullptr)
        return false;
    std::string app, window, name2, name3;
    GetSkinNamesFromView(view, app, window, name2, name3);
    const int kind = kindOf(item);
    // Counts the ancestors: 0 for the application, 1 for a window, 2 for a control or a window's
    // own entry, 3 for a control's entry.
    const int depth = [item] {
        int d = 0;
        for (const QTreeWidgetItem *up = item->parent(); up != nullptr; up = up->parent())
            ++d;
        return d;
    }();

    // The question and the change follow the kind of the selected item, so that what the user
    // confirms is what goes.
    std::string question;
    // Chosen together with the question but run after the answer, so declining leaves the tree
    // untouched. The names are captured by value.
    std::function<bool()> remove;
    TMvSkinStruct &tree = *FSkinDefinition;
    if (depth == 0) {
        question = "Are You sure You want to remove all Skin elements for Application: " + app + "?";
        remove = [&tree] {
            tree.ClearWindows();
            return true;
        };
    } else if (depth == 1) {
        question = "Are You sure You want to remove all Skin elements for Window: " + window + "?";
        remove = [&tree, window] { return tree.DeleteWindow(window); };
    } else if (kind == skiControl) {
        question = "Are You sure You want to remove all Skin elements for Control: " + name2 + "?";
        remove = [&tree, window, name2] { return tree.DeleteControl(window, name2); };
    } else if (depth == 2) {
        // A window's own property or event.
        if (kind == skiProperty) {
            question = "Are You sure You want to remove Property: " + name2 + "?";
            remove = [&tree, window, name2] { return tree.DeleteProperty(window, name2); };
        } else {
            question = "Are You sure You want to remove Event: " + name2 + "?";
            remove = [&tree, window, name2] { return tree.DeleteEvent(window, name2); };
        }
    } else if (kind == skiProperty) {
        question = "Are You sure You want to remove Property: " + name3 + "?";
        remove = [&tree, window, name2, name3] { return tree.DeleteProperty(window, name2, name3); };
    } else {
        question = "Are You sure You want to remove Event: " + name3 + "?";
        remove = [&tree, window, name2, name3] { return tree.DeleteEvent(window, name2, name3); };
    }
    if (Dialogs::MessageBox(view, QString::fromStdString(question), QStringLiteral("Confirm?"), mbYesNo,
                            TMsgDlgType::mtWarning) != mrYes)
        return false;
    const bool removed = remove();
    // The item goes before the refresh, so that the refresh takes its names from whatever is
    // current afterwards and not from the removed node. If the application item was deleted, the
    // names are empty and the new root gets selected.
    delete item;
    UpdateSkinStructDisplay(view);
    return removed;
}
