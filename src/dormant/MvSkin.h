#pragma once
// An image placed on a frameless window to skin it: it shows the window's background picture,
// sizes the window to it, cuts the window to the picture's non-transparent pixels, lets the user
// drag the window by the picture, and applies a skin definition tree's stored properties and
// strip pictures to the window's direct child controls by name.
#include "MvSkinFile.h"
#include "MvSkinStruct.h"
#include "SkinRegion.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QWidget>

#include <memory>
#include <string>

class QTreeWidget;

// The kinds of items in the tree view, also their image numbers.
enum TMvSkinItemKind { skiApplication = 0, skiWindow = 1, skiControl = 2, skiProperty = 3, skiEvent = 4 };

class TMvSkin : public QWidget {
public:
    // The parent must be a top-level window; anything else throws std::invalid_argument with
    // "Please Drop on a Form". The window loses its frame. Another skin image already on the
    // window (under a different name) is removed, so that a window carries one.
    explicit TMvSkin(QWidget *form, const QString &name = QStringLiteral("MvSkin1"));
    ~TMvSkin() override;

    bool Moveable = true;
    TMvRegionMode RegionMode = TMvRegionMode::TransparentColour;
    std::string AppTitle;
    TMvSkinStruct &SkinDefinition() { return *FSkinDefinition; }

    TMvSkinFile &SkinFile() { return *FSkinFile; }

    // Loads the tree and this window's data from a skin file and applies them. A window lacking
    // a picture strip or a background layer borrows the skin file's own (only what is missing).
    // False when the file has no window of this window's name or its data could not be read.
    bool GetSkin(const std::string &fileName);
    // Loads the tree, and the named window's data when the name is not empty; applies nothing.
    void LoadSkin(const std::string &fileName, const std::string &windowName);
    // Saves the tree with this window's data; nothing when the tree has no such window.
    void SaveSkin(const std::string &fileName);
    // Reads the data of every window of the tree from the skin file (a window without a strip or
    // layer reads none of it); false when something was not read.
    bool LoadSkinWindows();
    // Saves the tree with every window's data; the tree and pictures only as a pilot file.
    // Both check the tree before writing and replace the file only when it is complete.
    void SaveSkinWindows(const std::string &fileName);
    void SavePilot(const std::string &fileName);
    // After the window is read: applies the skin and hands the region over.
    void Loaded();

    // Shows a picture; a non-empty one resizes the window's client area to it, reapplies the
    // controls and rebuilds and hands over the region.
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return FPicture; }
    void PictureUpdate();
    // Builds the region from the picture (false, no region, for an empty or refused picture).
    bool GetRegion();
    // Gives the region to the window as its mask.
    void RefreshForm();
    const QRegion &Region() const { return FRegion; }
    bool HasRegion() const { return FHasRegion; }

    // Puts the window's background layer in as the picture, then UpdateControls.
    void UpdateSkin();
    // Applies the window's own stored properties and its controls' properties and pictures.
    void UpdateControls();
    // Receiver of the tree's property changes.
    void DoChangeProperty(const std::string &ctrlName, const std::string &propName, const std::string &value);

    // Property access by a (dotted) path with the class library's property names: Left, Top, Width,
    // Height, Caption, Hint, Visible, Enabled, Color (a colour name, a number or $hex), Font.Name,
    // Font.Size, Font.Bold, Font.Color, Font.Style ("[fsBold,fsItalic]"), Constraints.MinWidth,
    // MinHeight, MaxWidth and MaxHeight (0: no limit), and, as a bitmap, Picture (or Glyph) of
    // labels, picture controls, buttons and the skin image. Each step before the last names an
    // object-valued property (Font, Constraints, or a Qt property holding an object), to any
    // depth. Unknown names, missing sub-objects and values that do not convert give false and
    // change nothing.
    static bool SetProperty(QWidget *control, const std::string &propPath, const std::string &value);
    static bool SetProperty(QWidget *control, const std::string &propPath, const QImage &bitmap);
    static std::string GetProperty(QWidget *control, const std::string &propPath);
    bool SetProperty(const std::string &ctrlName, const std::string &propPath, const std::string &value);
    bool SetProperty(const std::string &ctrlName, const std::string &propPath, const QImage &bitmap);
    std::string GetProperty(const std::string &ctrlName, const std::string &propPath);

    // Tree filling and reading; a control name equal to the window name addresses the window's
    // own lists.
    bool StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                       const std::string &controlClass, const std::string &propName, const std::string &propType,
                       const std::string &value);
    bool StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                       const std::string &controlClass, const std::string &propName, const std::string &propType,
                       const char *value)
    {
        return StoreProperty(window, windowClass, control, controlClass, propName, propType, std::string(value));
    }
    // An integer is stored in decimal, a floating-point number as decimal text, a boolean as
    // "true" or "false".
    bool StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                       const std::string &controlClass, const std::string &propName, const std::string &propType,
                       int32_t value);
    bool StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                       const std::string &controlClass, const std::string &propName, const std::string &propType,
                       double value);
    bool StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                       const std::string &controlClass, const std::string &propName, const std::string &propType,
                       bool value);
    const TMvSkinProperty *FetchProperty(const std::string &window, const std::string &control,
                                         const std::string &propName);
    // The value through the property's conversion, the variable's content as the default; false
    // when there is no such property.
    bool FetchProperty(const std::string &window, const std::string &control, const std::string &propName,
                       int32_t &value);
    bool FetchProperty(const std::string &window, const std::string &control, const std::string &propName,
                       std::string &value);
    bool FetchProperty(const std::string &window, const std::string &control, const std::string &propName,
                       double &value);
    bool FetchProperty(const std::string &window, const std::string &control, const std::string &propName,
                       bool &value);
    bool StoreEvent(const std::string &window, const std::string &windowClass, const std::string &control,
                    const std::string &controlClass, const std::string &eventName);
    // The event of a control of a window (no fallback to the window's own events).
    const TMvSkinEvent *FetchEvent(const std::string &window, const std::string &control, const std::string &eventName);
    // Accept their arguments and do nothing: no handler is installed on the controls' events.
    void SetEvent(QWidget *, const std::string &) {}
    void SetEvent(const std::string &, const std::string &) {}
    // Shows picture number Index of a control's event on the control.
    void RealiseEventPicture(const std::string &ctrlName, const std::string &eventName, int index);

    // The tree in a tree view: the application, its windows, their own properties and events, their
    // controls with their properties and events. Each item keeps its kind (TMvSkinItemKind) as data.
    void DisplaySkinStruct(QTreeWidget *view);
    // The texts of the selected item's path from the root, level by level; missing levels empty.
    static void GetSkinNamesFromView(QTreeWidget *view, std::string &app, std::string &window, std::string &name2,
                                     std::string &name3);
    // Selects the deepest item found along the names.
    static void SelectItemInView(QTreeWidget *view, const std::string &window, const std::string &name2,
                                 const std::string &name3);
    // Rebuilds the view keeping the selection, and expands the selected item one level.
    void UpdateSkinStructDisplay(QTreeWidget *view);
    // Asks "Confirm?" and on Yes removes the selected item's part of the tree; false when nothing
    // was removed. What is removed is the kind of item selected: a window's property is removed as
    // a property even when a control bears the same name.
    bool DeleteItemInView(QTreeWidget *view);

    // Whether the mouse pointer is over an opaque pixel of the control's first strip picture.
    bool HitTest(QWidget *control);
    // The same for a point in the window's client coordinates; points outside the control or
    // outside its picture's mask are misses.
    bool HitTestAt(QWidget *control, QPoint posInForm);

protected:
    // The image fills its window: a later resize of the window resizes it too.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    QWidget *form() const { return parentWidget(); }
    TMvSkinWindow *formWindow();
    QWidget *childNamed(const std::string &name) const;
    void useFile(const std::string &fileName);
    std::unique_ptr<TMvSkinStruct> FSkinDefinition;
    std::unique_ptr<TMvSkinFile> FSkinFile;
    QImage FPicture;
    QRegion FRegion;
    bool FHasRegion = false;
    QPoint FDragStart;
};
