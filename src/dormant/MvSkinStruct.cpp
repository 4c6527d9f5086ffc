/*
 * Keeps the description of a skin as a tree of preallocated slots: windows hold controls, and both
 * hold properties, events and picture indexes. Counts say how many slots are in use; adding fills
 * the next one and deleting copies the later ones down. Calls by name go down from the root to the
 * matching slot and give a failure value when there is none. Changes travel upwards: a control's
 * left or top goes to its window's picture strip, at the control's first picture, and an event's
 * change climbs through control and window to the root's OnChangeProperty.
 */
#include "MvSkinStruct.h"

#include "MvBackgroundLayer.h"
#include "MvPicContainer.h"

#include <QLocale>

#include <algorithm>
#include <cctype>

// Set by TMvSkinEvent::PreEventFunc to the handler of the event being fired, just before that
// handler runs. It is one variable for all events, so it holds the latest one, and it is empty
// when that event has no handler.
std::function<void(void *sender)> JumpFunc;

namespace {

// Works byte by byte. The cast matters because tolower is undefined for negative values, which a
// plain char can have for bytes above 127.
std::string lower(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Shared by events and controls, which keep their indexes in members of the same names. A full
// list is left unchanged and gives false.
template <class List> bool addIndex(List &list, uint16_t v)
{
    if (list.PicIndexCount >= MvMaxPicIndexes)
        return false;
    list.PicIndexes[list.PicIndexCount++] = v;
    return true;
}

// Checks nothing: the caller ensures that there is room for one more and that index lies between 0
// and the count. Moving from the end keeps values from being overwritten before they are copied: 4
// put at index 1 of 5, 7, 9 first moves 9, then 7, and gives 5, 4, 7, 9.
template <class List> void insertIndex(List &list, int index, uint16_t v)
{
    for (int i = list.PicIndexCount; i > index; --i)
        list.PicIndexes[size_t(i)] = list.PicIndexes[size_t(i - 1)];
    list.PicIndexes[size_t(index)] = v;
    ++list.PicIndexCount;
}

// The index must be in use. Taking index 1 out of 5, 4, 7 copies 7 down and lowers the count to 2;
// the old last entry stays in the array, beyond the count.
template <class List> void deleteIndex(List &list, int index)
{
    for (int i = index; i < list.PicIndexCount - 1; ++i)
        list.PicIndexes[size_t(i)] = list.PicIndexes[size_t(i + 1)];
    --list.PicIndexCount;
}

} // namespace

// The sizes are compared first, which spares the two lower-case copies for most pairs of different
// names.
bool MvSameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && lower(a) == lower(b);
}

// Accepts an optional sign followed by digits and nothing else: "", "-", " 5" and "5px" all give
// the default. Since the default may equal a real value, a caller who must tell the two apart has
// to ask twice with different defaults, as ToBoolDef does.
int32_t MvStrToIntDef(const std::string &text, int32_t defaultValue)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return defaultValue;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return defaultValue;
        value = value * 10 + (text[i] - '0');
        // Tested after each digit so that a long row of digits cannot overflow the 64-bit value.
        // The bound is one above INT32_MAX because that is the size of the smallest negative
        // number.
        if (value > int64_t(INT32_MAX) + 1)
            return defaultValue;
    }
    if (negative)
        value = -value;
    // Settles the one value the loop lets through for both signs: "-2147483648" is accepted,
    // "2147483648" gives the default.
    if (value > INT32_MAX || value < INT32_MIN)
        return defaultValue;
    return int32_t(value);
}

// ---- property

void TMvSkinProperty::SetNewProperty(const std::string &name, const std::string &type, const std::string &value)
{
    PropertyName = name;
    PropertyType = type;
    PropertyValue = value;
    // Slots are used again after a deletion, so the position of the former content must not
    // remain.
    FilePos = -1;
    // Told last, when the fields already hold the new values. A value that is no integer is
    // reported as 0.
    if (FOwner)
        FOwner->OnPropertyChanged(this, PropertyName, MvStrToIntDef(PropertyValue, 0));
}

// Keeps name and type and tells the owner, so a changed left or top reaches the picture strip.
// Writing PropertyValue directly would skip that.
void TMvSkinProperty::SetProperty(const std::string &value)
{
    PropertyValue = value;
    if (FOwner)
        FOwner->OnPropertyChanged(this, PropertyName, MvStrToIntDef(PropertyValue, 0));
}

// Reads the locale's notation only, the one in which StoreProperty writes doubles. Empty or
// unreadable text gives d.
double TMvSkinProperty::ToFloatDef(double d) const
{
    bool ok = false;
    const double v = QLocale().toDouble(QString::fromStdString(PropertyValue), &ok);
    return ok ? v : d;
}

// Leans towards true: only the three words below and a number equal to zero read as false. Text
// that is no number takes the default 1 in the first conversion, so "maybe" and an empty value are
// both true.
bool TMvSkinProperty::ToBool() const
{
    const std::string v = lower(PropertyValue);
    if (v == "false" || v == "no" || v == "off")
        return false;
    return MvStrToIntDef(PropertyValue, 1) != 0 || MvStrToIntDef(PropertyValue, 0) != 0;
}

bool TMvSkinProperty::ToBoolDef(bool d) const
{
    const std::string v = lower(PropertyValue);
    if (v == "false" || v == "no" || v == "off")
        return false;
    if (v == "true" || v == "yes" || v == "on")
        return true;
    // Parsing with two different defaults shows whether the text is a number. "5" gives 5 and 5,
    // so true; "0" gives 0 and 0, so false; "abc" gives 1 and 0, which differ, so d is returned.
    const int32_t a = MvStrToIntDef(PropertyValue, 1), b = MvStrToIntDef(PropertyValue, 0);
    if (a == b)
        return a != 0;
    return d;
}

// Copies the content without telling the owner and leaves FOwner alone: the slot still belongs to
// the same control while its neighbours move down in a deletion.
void TMvSkinProperty::CopyFrom(const TMvSkinProperty &o)
{
    PropertyName = o.PropertyName;
    PropertyType = o.PropertyType;
    PropertyValue = o.PropertyValue;
    FilePos = o.FilePos;
}

// ---- event

void TMvSkinEvent::SetEvent(const std::string &name)
{
    EventName = name;
    DataType = dtPic;
    EventFileName.clear();
    FilePos = -1;
    EventTag1 = -1;
    EventTag2 = 0;
    // A zero count is enough to empty the list; the old entries in the array are out of reach
    // until they are overwritten.
    PicIndexCount = 0;
}

bool TMvSkinEvent::AddPicIndex(uint16_t v)
{
    return addIndex(*this, v);
}

// A negative index means the front and one past the end means appending, so only a full list makes
// this fail.
bool TMvSkinEvent::InsertPicIndex(int index, uint16_t v)
{
    index = std::max(index, 0);
    if (PicIndexCount >= MvMaxPicIndexes)
        return false;
    if (index >= PicIndexCount)
        return AddPicIndex(v);
    insertIndex(*this, index, v);
    return true;
}

// Replaces entries in use only; unlike InsertPicIndex it does not adjust an index that is out of
// range.
bool TMvSkinEvent::OverwritePicIndex(int index, uint16_t v)
{
    if (index < 0 || index >= PicIndexCount)
        return false;
    PicIndexes[size_t(index)] = v;
    return true;
}

bool TMvSkinEvent::DeletePicIndex(int index)
{
    if (index < 0 || index >= PicIndexCount)
        return false;
    deleteIndex(*this, index);
    return true;
}

void TMvSkinEvent::PreEventFunc(void *sender)
{
    // The event's first picture is shown before the handler runs, so the handler finds the change
    // already passed on. An event without pictures changes nothing.
    if (PicIndexCount > 0 && FOwner)
        FOwner->OnEventChangeProperty(this, "Picture", std::to_string(PicIndexes[0]));
    // Assigned even when there is no handler, so that JumpFunc does not keep the one from an
    // earlier event.
    JumpFunc = SavedHandler;
    if (SavedHandler)
        SavedHandler(sender);
}

void TMvSkinEvent::CopyFrom(const TMvSkinEvent &o)
{
    EventName = o.EventName;
    DataType = o.DataType;
    EventFileName = o.EventFileName;
    FilePos = o.FilePos;
    EventTag1 = o.EventTag1;
    EventTag2 = o.EventTag2;
    // The whole array is copied, and the count that follows says how much of it is valid.
    PicIndexes = o.PicIndexes;
    PicIndexCount = o.PicIndexCount;
}

// ---- control

TMvSkinControl::TMvSkinControl()
    : FProperties(new TMvSkinProperty[MvMaxProperties]), FEvents(new TMvSkinEvent[MvMaxEvents])
{
    // The slots are allocated once at full size and keep this control's address, so the control
    // must stay where it was built. Copying content between controls goes through CopyControlFrom,
    // which leaves these pointers alone.
    for (int i = 0; i < MvMaxProperties; ++i)
        FProperties[size_t(i)].FOwner = this;
    for (int i = 0; i < MvMaxEvents; ++i)
        FEvents[size_t(i)].FOwner = this;
}

TMvSkinControl::~TMvSkinControl() = default;

// Also empties the slot for use by a new control: with the counts at zero the old properties,
// events and pictures are out of reach. The link to the window is kept.
void TMvSkinControl::SetName(const std::string &name, const std::string &cls)
{
    ControlName = name;
    ControlClass = cls;
    PropertyCount = 0;
    EventCount = 0;
    PicIndexCount = 0;
    FilePos = -1;
}

// Searches the used slots only and ignores case. The index is good until the next deletion, which
// moves later properties down.
int32_t TMvSkinControl::IndexOfProperty(const std::string &name) const
{
    for (int i = 0; i < PropertyCount; ++i)
        if (MvSameName(FProperties[size_t(i)].PropertyName, name))
            return i;
    return -1;
}

int32_t TMvSkinControl::AddProperty(const std::string &name, const std::string &type, const std::string &value)
{
    if (PropertyCount >= MvMaxProperties)
        return -1;
    const int32_t found = IndexOfProperty(name);
    if (found >= 0) {
        // A name that is already there gets the new value but keeps its type. The owner is told as
        // for any change of value.
        FProperties[size_t(found)].SetProperty(value);
        return found;
    }
    const int32_t index = PropertyCount;
    // This reports a left or top at once, so it reaches the strip if the control already has a
    // picture.
    FProperties[size_t(index)].SetNewProperty(name, type, value);
    ++PropertyCount;
    return index;
}

bool TMvSkinControl::DeleteProperty(const std::string &name)
{
    const int32_t index = IndexOfProperty(name);
    if (index < 0)
        return false;
    // Lowered before the loop so that i + 1 stays within the slots that were in use: deleting the
    // first of three copies 1 to 0 and 2 to 1. The strip keeps the last position it was given.
    --PropertyCount;
    for (int i = index; i < PropertyCount; ++i)
        FProperties[size_t(i)].CopyFrom(FProperties[size_t(i + 1)]);
    return true;
}

int32_t TMvSkinControl::IndexOfEvent(const std::string &name) const
{
    for (int i = 0; i < EventCount; ++i)
        if (MvSameName(FEvents[size_t(i)].EventName, name))
            return i;
    return -1;
}

int32_t TMvSkinControl::AddEvent(const std::string &name)
{
    if (EventCount >= MvMaxEvents)
        return -1;
    const int32_t found = IndexOfEvent(name);
    // An event that exists is returned as it is, with its pictures, whereas AddProperty overwrites
    // the value.
    if (found >= 0)
        return found;
    const int32_t index = EventCount;
    FEvents[size_t(index)].SetEvent(name);
    ++EventCount;
    return index;
}

bool TMvSkinControl::DeleteEvent(const std::string &name)
{
    const int32_t index = IndexOfEvent(name);
    if (index < 0)
        return false;
    --EventCount;
    for (int i = index; i < EventCount; ++i)
        FEvents[size_t(i)].CopyFrom(FEvents[size_t(i + 1)]);
    return true;
}

// PositionLinked is set for a window's controls as long as the window has a strip, so without one
// the change ends here.
void TMvSkinControl::leftChanged(int32_t picture, int32_t position)
{
    if (PositionLinked && OwnerWindow)
        OwnerWindow->OnControlLeftChanged(this, picture, position);
}

void TMvSkinControl::topChanged(int32_t picture, int32_t position)
{
    if (PositionLinked && OwnerWindow)
        OwnerWindow->OnControlTopChanged(this, picture, position);
}

// Sends the stored left and top once more, for the given picture. It is called when another
// picture becomes the control's first; a property the control does not have is not reported.
void TMvSkinControl::firePosition(uint16_t picture)
{
    for (int i = 0; i < PropertyCount; ++i) {
        const TMvSkinProperty &p = FProperties[size_t(i)];
        if (MvSameName(p.PropertyName, "left"))
            leftChanged(picture, p.ToIntDef(0));
        else if (MvSameName(p.PropertyName, "top"))
            topChanged(picture, p.ToIntDef(0));
    }
}

bool TMvSkinControl::AddPicIndex(uint16_t v)
{
    // The room is checked before anything is reported, so a refused index leaves the strip
    // untouched.
    if (PicIndexCount >= MvMaxPicIndexes)
        return false;
    // Only the first picture of a control carries its position, so just the first entry of an
    // empty list needs it.
    if (PicIndexCount == 0)
        firePosition(v);
    return addIndex(*this, v);
}

bool TMvSkinControl::InsertPicIndex(int index, uint16_t v)
{
    index = std::max(index, 0);
    if (PicIndexCount >= MvMaxPicIndexes)
        return false;
    // This path reports the position itself when the list is empty, so the test for index 0 below
    // does not do so a second time.
    if (index >= PicIndexCount)
        return AddPicIndex(v);
    if (index == 0)
        firePosition(v);
    insertIndex(*this, index, v);
    return true;
}

bool TMvSkinControl::OverwritePicIndex(int index, uint16_t v)
{
    if (index < 0 || index >= PicIndexCount)
        return false;
    if (index == 0)
        firePosition(v);
    PicIndexes[size_t(index)] = v;
    return true;
}

bool TMvSkinControl::DeletePicIndex(int index)
{
    if (index < 0 || index >= PicIndexCount)
        return false;
    // The second picture is about to become the first and takes over the position. This must
    // happen before the deletion, while it is still at index 1. After the last picture there is
    // none to receive it.
    if (index == 0 && PicIndexCount > 1)
        firePosition(PicIndexes[1]);
    deleteIndex(*this, index);
    return true;
}

void TMvSkinControl::OnPropertyChanged(TMvSkinObject *, const std::string &propName, int32_t value)
{
    // Without a picture there is no place in the strip to write to. Nothing is lost: AddPicIndex
    // reports the stored left and top when the first picture arrives, so position and picture can
    // be set in either order.
    if (PicIndexCount == 0)
        return;
    if (MvSameName(propName, "left"))
        leftChanged(PicIndexes[0], value);
    else if (MvSameName(propName, "top"))
        topChanged(PicIndexes[0], value);
}

void TMvSkinControl::OnEventChangeProperty(TMvSkinObject *, const std::string &fullPropName, const std::string &value)
{
    // The cast is allowed because IsWindow is checked first. A plain control uses the window it
    // lies in.
    TMvSkinWindow *w = IsWindow() ? static_cast<TMvSkinWindow *>(this) : OwnerWindow;
    std::string ctrlName = ControlName;
    std::string propName = fullPropName;
    const size_t dot = fullPropName.find('.');
    // "Button1.Picture" is split only if the window has a control called Button1; the change is
    // then meant for that control. With a prefix that names no control, such as "Font.Color", the
    // whole text stays the property's name.
    if (dot != std::string::npos && w) {
        const std::string prefix = fullPropName.substr(0, dot);
        for (int i = 0; i < w->ControlCount; ++i)
            if (w->ControlSlot(i).ControlName == prefix) { // the one case-sensitive comparison
                ctrlName = prefix;
                propName = fullPropName.substr(dot + 1);
                break;
            }
    }
    // A control leaves the decision to its window, where OnControlChangeProperty lets only valid
    // pictures through.
    if (!IsWindow()) {
        if (OwnerWindow)
            OwnerWindow->OnControlChangeProperty(this, ctrlName, propName, value);
        return;
    }
    // A window's own event may change any property; only pictures need the checks below.
    if (lower(propName) != "picture") {
        w->WindowChange(ctrlName, propName, value);
        return;
    }
    const int32_t n = MvStrToIntDef(value, -1);
    // Text that is no number was read as -1 and is dropped here, as is any index when the window
    // has no strip.
    if (n < 0 || n >= w->StripCount())
        return;
    // SetName leaves a window's own ControlName empty, so a different name here means that the
    // prefix picked one of its controls.
    if (ctrlName != ControlName) {
        w->WindowChange(ctrlName, propName, value);
        return;
    }
    // A picture meant for the window itself goes to its first control of class TMvSkin. If it has
    // none, nothing is changed.
    for (int i = 0; i < w->ControlCount; ++i)
        if (w->ControlSlot(i).ControlClass == "TMvSkin") {
            w->WindowChange(w->ControlSlot(i).ControlName, propName, value);
            return;
        }
}

// Copies the slots in use and reports nothing to the strip. OwnerWindow and PositionLinked are not
// copied, as they belong to the place and not to the content.
void TMvSkinControl::CopyControlFrom(const TMvSkinControl &o)
{
    ControlName = o.ControlName;
    ControlClass = o.ControlClass;
    PropertyCount = o.PropertyCount;
    EventCount = o.EventCount;
    FilePos = o.FilePos;
    PicIndexes = o.PicIndexes;
    PicIndexCount = o.PicIndexCount;
    for (int i = 0; i < PropertyCount; ++i)
        FProperties[size_t(i)].CopyFrom(o.FProperties[size_t(i)]);
    for (int i = 0; i < EventCount; ++i)
        FEvents[size_t(i)].CopyFrom(o.FEvents[size_t(i)]);
}

// ---- window

TMvSkinWindow::TMvSkinWindow() : FControls(new TMvSkinControl[MvMaxControls])
{
    // Done for all slots, used or not, so a control added later already knows its window.
    for (int i = 0; i < MvMaxControls; ++i)
        FControls[size_t(i)].OwnerWindow = this;
}

int TMvSkinWindow::StripCount() const
{
    // Zero without a strip makes every range check on a picture index fail, with no separate test
    // for null.
    return PicContainer ? PicContainer->PicCount : 0;
}

void TMvSkinWindow::SetName(const std::string &windowName, const std::string &cls)
{
    // The control part gets an empty name because windows are found by WindowName.
    // OnEventChangeProperty counts on that empty name.
    TMvSkinControl::SetName(std::string(), cls);
    WindowName = windowName;
    ControlCount = 0;
    PicDataAddr = BmpDataAddr = MskDataAddr = AlphaDataAddr = -1;
    PicDataSize = BmpDataSize = MskDataSize = AlphaDataSize = 0;
}

void TMvSkinWindow::SetPicContainer(TMvPicContainer *strip)
{
    // Covers the unused slots too, so controls added later are linked at once. Passing null cuts
    // the link for all of them.
    for (int i = 0; i < MvMaxControls; ++i)
        FControls[size_t(i)].PositionLinked = strip != nullptr;
    PicContainer = strip;
}

int32_t TMvSkinWindow::IndexOfControl(const std::string &name) const
{
    for (int i = 0; i < ControlCount; ++i)
        if (MvSameName(FControls[size_t(i)].ControlName, name))
            return i;
    return -1;
}

int32_t TMvSkinWindow::AddControl(const std::string &name, const std::string &cls)
{
    if (ControlCount >= MvMaxControls)
        return -1;
    const int32_t found = IndexOfControl(name);
    // A control that exists is returned unchanged, and the class passed in is ignored.
    if (found >= 0)
        return found;
    const int32_t index = ControlCount;
    FControls[size_t(index)].SetName(name, cls);
    ++ControlCount;
    return index;
}

bool TMvSkinWindow::DeleteControl(const std::string &name)
{
    const int32_t index = IndexOfControl(name);
    if (index < 0)
        return false;
    // Matters when the deleted control is the last one: no later slot is then copied over it.
    FControls[size_t(index)].PropertyCount = 0;
    FControls[size_t(index)].EventCount = 0;
    --ControlCount;
    for (int i = index; i < ControlCount; ++i)
        FControls[size_t(i)].CopyControlFrom(FControls[size_t(i + 1)]);
    return true;
}

void TMvSkinWindow::ClearControls()
{
    ControlCount = 0;
    for (int i = 0; i < MvMaxControls; ++i)
        FControls[size_t(i)].PropertyCount = 0;
}

// Expects the enclosing function to call its parameter "control" and must be its last statement,
// since it declares a variable and returns. "absent" is the result for an unknown control and is
// left empty in functions without one.
#define MV_ROUTE(call, absent)                                                                                    \
    const int32_t at = IndexOfControl(control);                                                                    \
    if (at < 0)                                                                                                    \
        return absent;                                                                                             \
    return FControls[size_t(at)].call

void TMvSkinWindow::ClearProperties(const std::string &control)
{
    MV_ROUTE(ClearProperties(), );
}
int32_t TMvSkinWindow::AddProperty(const std::string &control, const std::string &name, const std::string &type,
                                   const std::string &value)
{
    MV_ROUTE(AddProperty(name, type, value), -1);
}
bool TMvSkinWindow::DeleteProperty(const std::string &control, const std::string &name)
{
    MV_ROUTE(DeleteProperty(name), false);
}
int32_t TMvSkinWindow::IndexOfProperty(const std::string &control, const std::string &name) const
{
    MV_ROUTE(IndexOfProperty(name), -1);
}
void TMvSkinWindow::ClearEvents(const std::string &control)
{
    MV_ROUTE(ClearEvents(), );
}
int32_t TMvSkinWindow::AddEvent(const std::string &control, const std::string &name)
{
    MV_ROUTE(AddEvent(name), -1);
}
bool TMvSkinWindow::DeleteEvent(const std::string &control, const std::string &name)
{
    MV_ROUTE(DeleteEvent(name), false);
}
int32_t TMvSkinWindow::IndexOfEvent(const std::string &control, const std::string &name) const
{
    MV_ROUTE(IndexOfEvent(name), -1);
}
#undef MV_ROUTE

void TMvSkinWindow::OnControlLeftChanged(TMvSkinObject *, int32_t picIndex, int32_t position)
{
    // Controls accept any picture index, so one outside the strip is caught here and ignored.
    if (PicContainer && picIndex >= 0 && picIndex < PicContainer->PicCount)
        PicContainer->PicLeft[size_t(picIndex)] = position;
}

void TMvSkinWindow::OnControlTopChanged(TMvSkinObject *, int32_t picIndex, int32_t position)
{
    if (PicContainer && picIndex >= 0 && picIndex < PicContainer->PicCount)
        PicContainer->PicTop[size_t(picIndex)] = position;
}

void TMvSkinWindow::OnControlChangeProperty(TMvSkinObject *, const std::string &ctrlName,
                                            const std::string &propName, const std::string &value)
{
    // What a control's event may do is narrower than what a window's may: just pictures, and only
    // those that exist in the strip. Anything else is dropped without notice.
    if (lower(propName) != "picture" || !PicContainer)
        return;
    const int32_t n = MvStrToIntDef(value, -1);
    if (n >= 0 && n < PicContainer->PicCount)
        WindowChange(ctrlName, propName, value);
}

void TMvSkinWindow::WindowChange(const std::string &ctrlName, const std::string &propName, const std::string &value)
{
    if (Root)
        Root->OnWindowChangeProperty(this, ctrlName, propName, value);
}

void TMvSkinWindow::CopyWindowFrom(const TMvSkinWindow &o)
{
    WindowName = o.WindowName;
    ControlCount = o.ControlCount;
    // Goes through the setter so that the position links of this window's controls follow the
    // strip it takes over.
    SetPicContainer(o.PicContainer);
    Layer = o.Layer;
    PicDataAddr = o.PicDataAddr;
    PicDataSize = o.PicDataSize;
    BmpDataAddr = o.BmpDataAddr;
    BmpDataSize = o.BmpDataSize;
    MskDataAddr = o.MskDataAddr;
    MskDataSize = o.MskDataSize;
    AlphaDataAddr = o.AlphaDataAddr;
    AlphaDataSize = o.AlphaDataSize;
    for (int i = 0; i < ControlCount; ++i)
        FControls[size_t(i)].CopyControlFrom(o.FControls[size_t(i)]);
    // A window is a control as well; this brings over its own properties, events and pictures.
    CopyControlFrom(o);
}

// ---- root

TMvSkinStruct::TMvSkinStruct() : FWindows(new TMvSkinWindow[MvMaxWindows])
{
    // Done once for every slot. A window without a root would drop its changes in WindowChange.
    for (int i = 0; i < MvMaxWindows; ++i)
        FWindows[size_t(i)].Root = this;
}

int32_t TMvSkinStruct::IndexOfWindow(const std::string &name) const
{
    for (int i = 0; i < WindowCount; ++i)
        if (MvSameName(FWindows[size_t(i)].WindowName, name))
            return i;
    return -1;
}

int32_t TMvSkinStruct::AddWindow(const std::string &name, const std::string &cls)
{
    if (WindowCount >= MvMaxWindows)
        return -1;
    const int32_t found = IndexOfWindow(name);
    // An existing window is returned with its controls and class untouched, so adding by the same
    // name twice is harmless.
    if (found >= 0)
        return found;
    const int32_t index = WindowCount;
    FWindows[size_t(index)].SetName(name, cls);
    ++WindowCount;
    return index;
}

bool TMvSkinStruct::DeleteWindow(const std::string &name)
{
    const int32_t index = IndexOfWindow(name);
    if (index < 0)
        return false;
    FWindows[size_t(index)].PropertyCount = 0;
    FWindows[size_t(index)].ClearControls();
    --WindowCount;
    // With three windows, deleting the first copies 1 to 0 and 2 to 1, and WindowCount, now 2, is
    // the index of the slot left over. When the last window is deleted the loop does not run and
    // the slot left over is the deleted one.
    for (int i = index; i < WindowCount; ++i)
        FWindows[size_t(i)].CopyWindowFrom(FWindows[size_t(i + 1)]);
    // The vacated slot lends its strip and layer to nobody: a window added there later must not
    // share (and overwrite on loading) the strip of the window that moved down.
    TMvSkinWindow &vacated = FWindows[size_t(WindowCount)];
    // The setter also cuts the position links of the controls in that slot.
    vacated.SetPicContainer(nullptr);
    vacated.Layer = nullptr;
    return true;
}

void TMvSkinStruct::ClearWindows()
{
    WindowCount = 0;
    // Runs to the full capacity, since the count is already 0.
    for (int i = 0; i < MvMaxWindows; ++i)
        FWindows[size_t(i)].ClearControls();
}

// The pointer goes to a slot and not to a particular window: after DeleteWindow the same slot may
// hold the next window.
TMvSkinWindow *TMvSkinStruct::window(const std::string &name)
{
    const int32_t at = IndexOfWindow(name);
    return at < 0 ? nullptr : &FWindows[size_t(at)];
}

const TMvSkinWindow *TMvSkinStruct::window(const std::string &name) const
{
    const int32_t at = IndexOfWindow(name);
    return at < 0 ? nullptr : &FWindows[size_t(at)];
}

void TMvSkinStruct::ClearControls(const std::string &w)
{
    if (TMvSkinWindow *win = window(w))
        win->ClearControls();
}
// The result -1 stands for an unknown window as well as for a full one.
int32_t TMvSkinStruct::AddControl(const std::string &w, const std::string &name, const std::string &cls)
{
    TMvSkinWindow *win = window(w);
    return win ? win->AddControl(name, cls) : -1;
}
bool TMvSkinStruct::DeleteControl(const std::string &w, const std::string &name)
{
    TMvSkinWindow *win = window(w);
    return win && win->DeleteControl(name);
}
int32_t TMvSkinStruct::IndexOfControl(const std::string &w, const std::string &name) const
{
    const TMvSkinWindow *win = window(w);
    return win ? win->IndexOfControl(name) : -1;
}
int32_t TMvSkinStruct::AddProperty(const std::string &w, const std::string &name, const std::string &type,
                                   const std::string &value)
{
    TMvSkinWindow *win = window(w);
    // The qualifier picks the window's own list. TMvSkinWindow::AddProperty expects a control's
    // name first and works on that control.
    return win ? win->TMvSkinControl::AddProperty(name, type, value) : -1;
}
int32_t TMvSkinStruct::AddProperty(const std::string &w, const std::string &control, const std::string &name,
                                   const std::string &type, const std::string &value)
{
    TMvSkinWindow *win = window(w);
    // Two lookups by name, first the window here and then the control in MV_ROUTE; if either fails
    // the result is -1.
    return win ? win->AddProperty(control, name, type, value) : -1;
}
bool TMvSkinStruct::DeleteProperty(const std::string &w, const std::string &name)
{
    TMvSkinWindow *win = window(w);
    return win && win->TMvSkinControl::DeleteProperty(name);
}
bool TMvSkinStruct::DeleteProperty(const std::string &w, const std::string &control, const std::string &name)
{
    TMvSkinWindow *win = window(w);
    return win && win->DeleteProperty(control, name);
}
int32_t TMvSkinStruct::IndexOfProperty(const std::string &w, const std::string &name) const
{
    const TMvSkinWindow *win = window(w);
    return win ? win->TMvSkinControl::IndexOfProperty(name) : -1;
}
int32_t TMvSkinStruct::IndexOfProperty(const std::string &w, const std::string &control, const std::string &name) const
{
    const TMvSkinWindow *win = window(w);
    return win ? win->IndexOfProperty(control, name) : -1;
}
int32_t TMvSkinStruct::AddEvent(const std::string &w, const std::string &name)
{
    TMvSkinWindow *win = window(w);
    // Qualified for the same reason as with properties: this is an event of the window itself.
    return win ? win->TMvSkinControl::AddEvent(name) : -1;
}
int32_t TMvSkinStruct::AddEvent(const std::string &w, const std::string &control, const std::string &name)
{
    TMvSkinWindow *win = window(w);
    return win ? win->AddEvent(control, name) : -1;
}
bool TMvSkinStruct::DeleteEvent(const std::string &w, const std::string &name)
{
    TMvSkinWindow *win = window(w);
    return win && win->TMvSkinControl::DeleteEvent(name);
}
bool TMvSkinStruct::DeleteEvent(const std::string &w, const std::string &control, const std::string &name)
{
    TMvSkinWindow *win = window(w);
    return win && win->DeleteEvent(control, name);
}
int32_t TMvSkinStruct::IndexOfEvent(const std::string &w, const std::string &name) const
{
    const TMvSkinWindow *win = window(w);
    return win ? win->TMvSkinControl::IndexOfEvent(name) : -1;
}
int32_t TMvSkinStruct::IndexOfEvent(const std::string &w, const std::string &control, const std::string &name) const
{
    const TMvSkinWindow *win = window(w);
    return win ? win->IndexOfEvent(control, name) : -1;
}
void TMvSkinStruct::ClearProperties(const std::string &w)
{
    if (TMvSkinWindow *win = window(w))
        win->TMvSkinControl::ClearProperties();
}
void TMvSkinStruct::ClearProperties(const std::string &w, const std::string &control)
{
    // An unknown window or control is passed over in silence, as there is nothing to clear.
    if (TMvSkinWindow *win = window(w))
        win->ClearProperties(control);
}
void TMvSkinStruct::ClearEvents(const std::string &w)
{
    if (TMvSkinWindow *win = window(w))
        win->TMvSkinControl::ClearEvents();
}
void TMvSkinStruct::ClearEvents(const std::string &w, const std::string &control)
{
    if (TMvSkinWindow *win = window(w))
        win->ClearEvents(control);
}

void TMvSkinStruct::OnWindowChangeProperty(TMvSkinObject *, const std::string &ctrlName, const std::string &propName,
                                           const std::string &value)
{
    // The end of the climb, where the program's callback takes over; without one the change is
    // dropped. An empty ctrlName means the window itself, because a window's ControlName is empty.
    if (OnChangeProperty)
        OnChangeProperty(this, ctrlName, propName, value);
}
