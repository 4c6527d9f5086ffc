/*
 * Dresses a form from a skin file: the widget lies under the form's controls, paints the
 * background picture and cuts the form to its shape. Loading fills the tree in FSkinDefinition;
 * UpdateSkin then takes the window named like the form, sets the background from its layer and
 * hands its properties to the form and its direct children. Control pictures come from the
 * window's strip, picked by index. Later changes reach the widgets through the tree's
 * OnChangeProperty callback and DoChangeProperty. The Store and Fetch methods work on the tree,
 * without needing a widget of that name.
 */
#include "MvSkin.h"

#include "MvBackgroundLayer.h"
#include "MvPicContainer.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <QCoreApplication>

#include <algorithm>
#include <stdexcept>

namespace {
constexpr const char *SkinClass = "TMvSkin";

bool same(const std::string &a, const std::string &b) { return MvSameName(a, b); }

} // namespace

// The base class starts without a parent and joins the form after the checks, so a rejected form
// is left unchanged. The form owns the widget from then on, as its Qt parent.
TMvSkin::TMvSkin(QWidget *form, const QString &name)
    : QWidget(nullptr), FSkinDefinition(std::make_unique<TMvSkinStruct>()), FSkinFile(std::make_unique<TMvSkinFile>())
{
    if (form == nullptr || !form->isWindow())
        throw std::invalid_argument("Please Drop on a Form");
    // The class has no meta-object of its own, so the other skin image is found by its C++ type.
    for (auto *child : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        auto *other = dynamic_cast<TMvSkin *>(child);
        if (other != nullptr && other->objectName() != name) {
            // Deleting a child takes it off the form. One skin image of another name gives way to
            // the new one, and the search ends there.
            delete other;
            break;
        }
    }
    setObjectName(name);
    setParent(form);
    // A new flag re-creates a shown window hidden: it is shown again.
    const bool formShown = form->isVisible();
    form->setWindowFlag(Qt::FramelessWindowHint, true);
    if (formShown)
        form->show();
    AppTitle = QCoreApplication::applicationName().toStdString();
    FSkinDefinition->ClearWindows();
    FSkinDefinition->SetName(AppTitle);
    // The callback holds a bare this pointer, which is why the destructor takes it away again.
    FSkinDefinition->OnChangeProperty = [this](TMvSkinObject *, const std::string &ctrl, const std::string &prop,
                                               const std::string &value) { DoChangeProperty(ctrl, prop, value); };
    setGeometry(form->rect());
    // Puts the skin below its siblings, so the form's controls stay visible and get their own
    // mouse clicks.
    lower();
    form->installEventFilter(this);
    // A child given to a window that is shown already stays hidden until shown itself; on a
    // window not shown yet it shows with the window.
    show();
}

TMvSkin::~TMvSkin()
{
    // Cut first, so that nothing the members do while they are destroyed can call back into a
    // half-destroyed widget.
    FSkinDefinition->OnChangeProperty = nullptr;
}

// Keeps the skin as large as the form. The event is passed on to the base class, so the form still
// handles its own resize.
bool TMvSkin::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form() && event->type() == QEvent::Resize)
        setGeometry(form()->rect());
    return QWidget::eventFilter(watched, event);
}

// Selects the file for the next load or save. The same name again skips SetFileName, so FSkinFile
// carries on in the state it has.
void TMvSkin::useFile(const std::string &fileName)
{
    if (FSkinFile->SkinFileName != fileName)
        FSkinFile->SetFileName(fileName);
}

// Loads the tree, then the block of the window whose name equals the form's object name, and
// applies it. False means that no such window exists, that its block did not load, or that loading
// or applying threw. An exception from LoadSkinStruct is not caught here and reaches the caller.
bool TMvSkin::GetSkin(const std::string &fileName)
{
    useFile(fileName);
    FSkinFile->ExpectedAppName = AppTitle;
    FSkinFile->LoadSkinStruct(*FSkinDefinition);
    const std::string name = form()->objectName().toStdString();
    TMvSkinWindow *win = nullptr;
    for (int i = 0; i < FSkinDefinition->WindowCount; ++i)
        if (FSkinDefinition->WindowSlot(i).WindowName == name) {
            win = &FSkinDefinition->WindowSlot(i);
            break;
        }
    if (win == nullptr)
        return false;
    // A window that already has a strip or layer keeps it; otherwise it borrows the ones FSkinFile
    // holds. UpdateSkin and UpdateControls take their pictures from these two.
    if (!win->PicContainer)
        win->SetPicContainer(FSkinFile->OwnPicContainer);
    if (!win->Layer)
        win->Layer = FSkinFile->OwnLayer;
    // A damaged window block leaves the tree in place; the skin is applied as far as it was read.
    bool ok = false;
    try {
        // A false result does not stop UpdateSkin from running.
        ok = FSkinFile->LoadSkinWin(*FSkinDefinition, *win);
        UpdateSkin();
    } catch (const std::exception &) {
        ok = false;
    }
    return ok;
}

// Fills the tree without touching the form: UpdateSkin is not called here. An empty windowName
// loads the structure alone, and an unknown one ends the same way, without an error.
void TMvSkin::LoadSkin(const std::string &fileName, const std::string &windowName)
{
    useFile(fileName);
    // The structure is read with no expected application name; AppTitle is set again just before a
    // window block is loaded.
    FSkinFile->ExpectedAppName.clear();
    FSkinFile->LoadSkinStruct(*FSkinDefinition);
    if (windowName.empty())
        return;
    for (int i = 0; i < FSkinDefinition->WindowCount; ++i)
        if (FSkinDefinition->WindowSlot(i).WindowName == windowName) {
            FSkinFile->ExpectedAppName = AppTitle;
            FSkinFile->LoadSkinWin(*FSkinDefinition, FSkinDefinition->WindowSlot(i));
            return;
        }
}

// Saves the window named like the form. If the tree holds none, no window is written and the
// caller is not told.
void TMvSkin::SaveSkin(const std::string &fileName)
{
    useFile(fileName);
    const std::string name = form()->objectName().toStdString();
    for (int i = 0; i < FSkinDefinition->WindowCount; ++i)
        if (FSkinDefinition->WindowSlot(i).WindowName == name) {
            FSkinFile->SaveSkinWin(*FSkinDefinition, FSkinDefinition->WindowSlot(i));
            return;
        }
}

void TMvSkin::SetPicture(const QImage &picture)
{
    FPicture = picture;
    PictureUpdate();
    update();
}

// Fits form and skin to the picture, then applies the controls and the shape. A null picture
// returns early, so the form keeps its size and shape while paintEvent draws nothing.
void TMvSkin::PictureUpdate()
{
    if (FPicture.isNull() || FPicture.width() == 0 || FPicture.height() == 0)
        return;
    form()->resize(FPicture.size());
    // Set directly instead of leaving it to eventFilter, because Qt holds back the resize event of
    // a hidden window until it is shown.
    setGeometry(0, 0, FPicture.width(), FPicture.height());
    UpdateControls();
    if (GetRegion())
        RefreshForm();
}

// Rebuilds the region from FPicture and forgets the old one first. After a failure FHasRegion is
// false, which makes RefreshForm do nothing.
bool TMvSkin::GetRegion()
{
    FHasRegion = false;
    FRegion = QRegion();
    // The mask of a frameless window is in client coordinates, so no frame offset is added.
    if (!MvRegionFromImage(FPicture, RegionMode, FRegion))
        return false;
    FHasRegion = true;
    return true;
}

void TMvSkin::RefreshForm()
{
    if (!FHasRegion)
        return;
    form()->setMask(FRegion);
    form()->update();
}

// Looks the window up afresh on each call, so renaming the form or reloading the tree needs no
// extra step. The result is null when the tree has no window for this form, and callers must check
// it.
TMvSkinWindow *TMvSkin::formWindow()
{
    const int i = FSkinDefinition->IndexOfWindow(form()->objectName().toStdString());
    return i < 0 ? nullptr : &FSkinDefinition->WindowSlot(i);
}

QWidget *TMvSkin::childNamed(const std::string &name) const
{
    for (auto *w : form()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->objectName().toStdString() == name)
            return w;
    return nullptr;
}

// Finds the skin's own node by class and object name and, if it has a picture property, shows the
// layer's colour image. The presence of the property is what counts; its value is not read.
void TMvSkin::UpdateSkin()
{
    TMvSkinWindow *win = formWindow();
    if (win == nullptr)
        return;
    // A window without a layer is treated as having an empty one.
    if (win->Layer && !win->Layer->GetEmpty()) {
        for (int c = 0; c < win->ControlCount; ++c) {
            const TMvSkinControl &node = win->ControlSlot(c);
            if (node.ControlClass != SkinClass || node.ControlName != objectName().toStdString())
                continue;
            for (int p = 0; p < node.PropertyCount; ++p)
                if (same(node.PropertySlot(p).PropertyName, "picture")) {
                    SetPicture(win->Layer->ColorBitmap.convertToFormat(QImage::Format_RGB32));
                    break;
                }
            break;
        }
    }
    // Needed for windows without a layer or picture. After SetPicture the properties have been
    // applied once already, so applying them must be repeatable.
    UpdateControls();
}

// Applies the stored properties in tree order, the form's first and then those of each direct
// child that has a node of its name. Empty values are skipped, so they leave the widget as it is.
void TMvSkin::UpdateControls()
{
    TMvSkinWindow *win = formWindow();
    if (win == nullptr)
        return;
    for (int p = 0; p < win->PropertyCount; ++p) {
        const TMvSkinProperty &prop = win->PropertySlot(p);
        if (!same(prop.PropertyName, "picture") && !prop.PropertyValue.empty())
            SetProperty(form(), prop.PropertyName, prop.PropertyValue);
    }
    TMvPicContainer *strip = win->PicContainer;
    // A window without a strip counts as one with no pictures.
    const int count = strip ? strip->PicCount : 0;
    for (auto *w : form()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const int c = win->IndexOfControl(w->objectName().toStdString());
        if (c < 0)
            continue;
        const TMvSkinControl &node = win->ControlSlot(c);
        for (int p = 0; p < node.PropertyCount; ++p) {
            const TMvSkinProperty &prop = node.PropertySlot(p);
            if (same(prop.PropertyName, "picture")) {
                // The picture comes from the node's first strip index, not from the property's
                // value. The skin's own node is left out, since its picture comes from the layer
                // in UpdateSkin.
                if (node.ControlClass != SkinClass && node.PicIndexCount > 0 && node.PicIndexes[0] < count) {
                    QImage bmp;
                    strip->GetBitmap(node.PicIndexes[0], bmp);
                    SetProperty(w, prop.PropertyName, bmp);
                }
            } else if (!prop.PropertyValue.empty()) {
                SetProperty(w, prop.PropertyName, prop.PropertyValue);
            }
        }
    }
}

// Passes one changed tree property on to its widget, with the same rules as UpdateControls: empty
// values are skipped and pictures come from the strip. Here, though, the value itself holds the
// strip index.
void TMvSkin::DoChangeProperty(const std::string &ctrlName, const std::string &propName, const std::string &value)
{
    TMvSkinWindow *win = formWindow();
    if (win == nullptr)
        return;
    if (same(propName, "picture")) {
        if (ctrlName == SkinClass || !win->PicContainer)
            return;
        // Text that is not a number becomes -1 and fails the range check. With 8 pictures, "7"
        // sets the last one and "8" sets nothing.
        const int index = MvStrToIntDef(value, -1);
        if (index >= 0 && index < win->PicContainer->PicCount) {
            QImage bmp;
            win->PicContainer->GetBitmap(index, bmp);
            SetProperty(ctrlName, propName, bmp);
        }
    } else if (!value.empty()) {
        SetProperty(ctrlName, propName, value);
    }
}

// The form's own name is tested before the children, so a child of the same name cannot be reached
// this way.
bool TMvSkin::SetProperty(const std::string &ctrlName, const std::string &propPath, const std::string &value)
{
    if (ctrlName == form()->objectName().toStdString())
        return SetProperty(form(), propPath, value);
    return SetProperty(childNamed(ctrlName), propPath, value);
}

// Unlike the text overload, the form's name leads to this widget and not to the form, because the
// skin is what paints the form's background.
bool TMvSkin::SetProperty(const std::string &ctrlName, const std::string &propPath, const QImage &bitmap)
{
    if (ctrlName == form()->objectName().toStdString())
        return SetProperty(static_cast<QWidget *>(this), propPath, bitmap);
    return SetProperty(childNamed(ctrlName), propPath, bitmap);
}

std::string TMvSkin::GetProperty(const std::string &ctrlName, const std::string &propPath)
{
    return GetProperty(childNamed(ctrlName), propPath);
}

// Creates the path from the top down, window, control, property, since each step looks up the one
// before by name. Passing the window's name as control stores the property on the window itself. A
// failure part way leaves the nodes added so far in the tree.
bool TMvSkin::StoreProperty(const std::string &window, const std::string &windowClass, const std::string &control,
                            const std::string &controlClass, const std::string &propName,
                            const std::string &propType, const std::string &value)
{
    if (FSkinDefinition->AddWindow(window, windowClass) < 0)
        return false;
    if (control != window && FSkinDefinition->AddControl(window, control, controlClass) < 0)
        return false;
    if (control == window)
        return FSkinDefinition->AddProperty(window, propName, propType, value) >= 0;
    return FSkinDefinition->AddProperty(window, control, propName, propType, value) >= 0;
}

// Returns a pointer into the tree, so it should be used before the tree is changed or reloaded.
// Null means that the window or the property was not found.
const TMvSkinProperty *TMvSkin::FetchProperty(const std::string &window, const std::string &control,
                                              const std::string &propName)
{
    const int w = FSkinDefinition->IndexOfWindow(window);
    if (w < 0)
        return nullptr;
    TMvSkinWindow &win = FSkinDefinition->WindowSlot(w);
    const int c = win.IndexOfControl(control);
    // A name that matches no control falls back to the window, which is itself a control node.
    // That is how a property stored with control equal to window is found again.
    const TMvSkinControl &node = c >= 0 ? win.ControlSlot(c) : static_cast<const TMvSkinControl &>(win);
    const int p = node.IndexOfProperty(propName);
    return p < 0 ? nullptr : &node.PropertySlot(p);
}

// The caller's value doubles as the default for the conversion. True says that the property
// exists, not that its text was a valid number, so set value to a sensible default before the
// call. The double and bool overloads work the same way.
bool TMvSkin::FetchProperty(const std::string &window, const std::string &control, const std::string &propName,
                            int32_t &value)
{
    const TMvSkinProperty *prop = FetchProperty(window, control, propName);
    if (prop == nullptr)
        return false;
    value = prop->ToIntDef(value);
    return true;
}

bool TMvSkin::HitTest(QWidget *control)
{
    return HitTestAt(control, form()->mapFromGlobal(QCursor::pos()));
}

// Tells whether a point falls on an opaque pixel of the control's first picture, so that
// see-through corners do not count as hits. A picture with an all-black mask is hit anywhere in
// its rectangle.
bool TMvSkin::HitTestAt(QWidget *control, QPoint posInForm)
{
    if (control == nullptr || control->objectName() == SkinClass)
        return false;
    TMvSkinWindow *win = formWindow();
    if (win == nullptr || !win->PicContainer)
        return false;
    const int c = win->IndexOfControl(control->objectName().toStdString());
    if (c < 0)
        return false;
    const TMvSkinControl &node = win->ControlSlot(c);
    if (node.PicIndexCount == 0 || node.PicIndexes[0] >= win->PicContainer->PicCount)
        return false;
    QImage mask;
    win->PicContainer->GetMask(node.PicIndexes[0], mask);
    // Turns form coordinates into mask pixels: with the control at (40, 20), the point (50, 25)
    // tests pixel (10, 5). This holds for direct children of the form, whose position is relative
    // to it.
    const int dx = posInForm.x() - control->x();
    const int dy = posInForm.y() - control->y();
    // Limited to the smaller of control and mask on each axis, since reading a pixel outside the
    // mask is invalid and the control may be larger than its picture.
    if (mask.isNull() || dx < 0 || dy < 0 || dx >= std::min(control->width(), mask.width()) ||
        dy >= std::min(control->height(), mask.height()))
        return false;
    return qGray(mask.pixel(dx, dy)) < 128; // black is opaque
}

void TMvSkin::paintEvent(QPaintEvent *)
{
    if (FPicture.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, FPicture);
}

// Keeps the press position in the skin's own coordinates as the fixed point for the drag.
void TMvSkin::mousePressEvent(QMouseEvent *e)
{
    QWidget::mousePressEvent(e);
    FDragStart = e->position().toPoint();
}

void TMvSkin::mouseMoveEvent(QMouseEvent *e)
{
    QWidget::mouseMoveEvent(e);
    // Only a drag with the left button alone and no modifier key moves the window.
    if (!Moveable || e->buttons() != Qt::LeftButton || e->modifiers() != Qt::NoModifier)
        return;
    // FDragStart is not updated during the drag, because the skin travels with the window. Pressed
    // at (30, 10) and moved to (34, 12), the window shifts by (4, 2) and the cursor is over (30,
    // 10) again; updating the start as well would make the window lag behind.
    const QPoint delta = e->position().toPoint() - FDragStart;
    form()->move(form()->pos() + delta);
    form()->update();
}

// Takes no file name and reads through FSkinFile as it stands, so an earlier call must have chosen
// the file. ExpectedAppName also stays as the last load left it.
bool TMvSkin::LoadSkinWindows()
{
    return FSkinFile->LoadSkinAll(*FSkinDefinition);
}

void TMvSkin::SaveSkinWindows(const std::string &fileName)
{
    useFile(fileName);
    FSkinFile->SaveSkinAll(*FSkinDefinition);
}

void TMvSkin::SavePilot(const std::string &fileName)
{
    useFile(fileName);
    FSkinFile->SavePilot(*FSkinDefinition);
}

// UpdateSkin reaches the region only by way of SetPicture. Building it again here also shapes the
// form when FPicture was set earlier and the skin brings no picture of its own.
void TMvSkin::Loaded()
{
    UpdateSkin();
    if (GetRegion())
        RefreshForm();
}

bool TMvSkin::FetchProperty(const std::string &window, const std::string &control, const std::string &propName,
                            std::string &value)
{
    const TMvSkinProperty *prop = FetchProperty(window, control, propName);
    if (prop == nullptr)
        return false;
    value = prop->ToString();
    return true;
}

bool TMvSkin::FetchProperty(const std::string &window, const std::string &control, const std::string &propName,
                            double &value)
{
    const TMvSkinProperty *prop = FetchProperty(window, control, propName);
    if (prop == nullptr)
        return false;
    value = prop->ToFloatDef(value);
    return true;
}

bool TMvSkin::FetchProperty(const std::string &window, const std::string &control, const std::string &propName,
                            bool &value)
{
    const TMvSkinProperty *prop = FetchProperty(window, control, propName);
    if (prop == nullptr)
        return false;
    value = prop->ToBoolDef(value);
    return true;
}

// Follows StoreProperty: the window comes first, then the control unless it is the window itself,
// then the event.
bool TMvSkin::StoreEvent(const std::string &window, const std::string &windowClass, const std::string &control,
                         const std::string &controlClass, const std::string &eventName)
{
    if (FSkinDefinition->AddWindow(window, windowClass) < 0)
        return false;
    if (control == window)
        return FSkinDefinition->AddEvent(window, eventName) >= 0;
    if (FSkinDefinition->AddControl(window, control, controlClass) < 0)
        return false;
    return FSkinDefinition->AddEvent(window, control, eventName) >= 0;
}

const TMvSkinEvent *TMvSkin::FetchEvent(const std::string &window, const std::string &control,
                                        const std::string &eventName)
{
    const int w = FSkinDefinition->IndexOfWindow(window);
    if (w < 0)
        return nullptr;
    const TMvSkinWindow &win = FSkinDefinition->WindowSlot(w);
    const int c = win.IndexOfControl(control);
    if (c < 0)
        return nullptr;
    const TMvSkinControl &node = win.ControlSlot(c);
    const int e = node.IndexOfEvent(eventName);
    return e < 0 ? nullptr : &node.EventSlot(e);
}

// Shows one of the pictures listed for a control's event. An unknown control or event, or an index
// outside the list, leaves the control's picture as it is.
void TMvSkin::RealiseEventPicture(const std::string &ctrlName, const std::string &eventName, int index)
{
    TMvSkinWindow *win = formWindow();
    if (win == nullptr || ctrlName == SkinClass || !win->PicContainer)
        return;
    const int c = win->IndexOfControl(ctrlName);
    if (c < 0)
        return;
    const TMvSkinControl &node = win->ControlSlot(c);
    const int e = node.IndexOfEvent(eventName);
    if (e < 0)
        return;
    const TMvSkinEvent &event = node.EventSlot(e);
    if (index < 0 || index >= event.PicIndexCount)
        return;
    // The index counts within the event's own list, which in turn holds strip indexes. For a list
    // of 4, 7 and 9, index 1 shows strip picture 7.
    const int picture = event.PicIndexes[size_t(index)];
    if (picture >= win->PicContainer->PicCount)
        return;
    QImage bmp;
    win->PicContainer->GetBitmap(picture, bmp);
    SetProperty(ctrlName, "Picture", bmp);
}
