#pragma once
// The skin definition tree: an application's skinned windows, their controls, and for each a list
// of named properties, named events and picture indexes into the window's picture strip. Capacity
// is fixed and made up front (10 windows of 150 controls; 50 properties, 20 events and 60 picture
// indexes per node); adding fills the next slot, deleting moves the later slots down. Changes of
// positions and pictures travel up the tree through the owner links to the root's callback.
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMvPicContainer;
class TMvBackgroundLayer;
class TMvSkinControl;
class TMvSkinWindow;
class TMvSkinStruct;

inline constexpr int MvMaxWindows = 10;
inline constexpr int MvMaxControls = 150;
inline constexpr int MvMaxProperties = 50;
inline constexpr int MvMaxEvents = 20;
inline constexpr int MvMaxPicIndexes = 60;

enum TMvEventDataType : uint8_t { dtPic = 0, dtWav = 1, dtAvi = 2 };

// The common base of the tree's nodes, passed as the sender of every change.
class TMvSkinObject {
protected:
    TMvSkinObject() = default;
};

// Name comparison of the tree: both sides lower-cased, then compared exactly.
bool MvSameName(const std::string &a, const std::string &b);
// The tree's one integer reader: optional sign and decimal digits within int32, else the default.
int32_t MvStrToIntDef(const std::string &text, int32_t defaultValue);

class TMvSkinProperty : public TMvSkinObject {
public:
    std::string PropertyName, PropertyValue, PropertyType;
    int32_t FilePos = -1;

    void SetNewProperty(const std::string &name, const std::string &type, const std::string &value);
    void SetProperty(const std::string &value);
    std::string ToString() const { return PropertyValue; }
    int32_t ToInt() const { return MvStrToIntDef(PropertyValue, -1); }
    int32_t ToIntDef(int32_t d) const { return MvStrToIntDef(PropertyValue, d); }
    double ToFloat() const { return ToFloatDef(-1.0); }
    double ToFloatDef(double d) const;
    bool ToBool() const;
    bool ToBoolDef(bool d) const;
    void CopyFrom(const TMvSkinProperty &other);

private:
    friend class TMvSkinControl;
    TMvSkinControl *FOwner = nullptr;
};

// A list of at most 60 picture indexes.
struct TMvPicIndexList {
    std::array<uint16_t, MvMaxPicIndexes> PicIndexes{};
    uint16_t PicIndexCount = 0;
};

class TMvSkinEvent : public TMvSkinObject, public TMvPicIndexList {
public:
    std::string EventName;
    TMvEventDataType DataType = dtPic;
    std::string EventFileName;
    int32_t FilePos = -1;
    int32_t EventTag1 = -1;
    int32_t EventTag2 = 0;
    std::function<void(void *sender)> SavedHandler;

    void SetEvent(const std::string &name);
    void SetDataType(TMvEventDataType) {}
    void SetEventFileName(const std::string &) {}
    bool AddPicIndex(uint16_t v);
    bool InsertPicIndex(int index, uint16_t v);
    bool OverwritePicIndex(int index, uint16_t v);
    bool DeletePicIndex(int index);
    void ClearPicIndexes() { PicIndexCount = 0; }
    // The handler installed on a form control's event: passes the first picture up as a "Picture"
    // change, then runs the control's own handler.
    void PreEventFunc(void *sender);
    void CopyFrom(const TMvSkinEvent &other);

private:
    friend class TMvSkinControl;
    TMvSkinControl *FOwner = nullptr;
};

// The saved handler PreEventFunc ran last.
extern std::function<void(void *sender)> JumpFunc;

class TMvSkinControl : public TMvSkinObject, public TMvPicIndexList {
public:
    TMvSkinControl();
    virtual ~TMvSkinControl();
    TMvSkinControl(const TMvSkinControl &) = delete;
    TMvSkinControl &operator=(const TMvSkinControl &) = delete;

    std::string ControlName, ControlClass;
    uint16_t PropertyCount = 0, EventCount = 0;
    int32_t FilePos = -1;
    TMvSkinWindow *OwnerWindow = nullptr;
    // Set by the window while it has a picture strip.
    bool PositionLinked = false;

    TMvSkinProperty &PropertySlot(int i) { return FProperties[size_t(i)]; }
    const TMvSkinProperty &PropertySlot(int i) const { return FProperties[size_t(i)]; }
    TMvSkinEvent &EventSlot(int i) { return FEvents[size_t(i)]; }
    const TMvSkinEvent &EventSlot(int i) const { return FEvents[size_t(i)]; }

    void SetName(const std::string &name, const std::string &cls);
    int32_t AddProperty(const std::string &name, const std::string &type, const std::string &value);
    bool DeleteProperty(const std::string &name);
    int32_t IndexOfProperty(const std::string &name) const;
    void ClearProperties() { PropertyCount = 0; }
    int32_t AddEvent(const std::string &name);
    bool DeleteEvent(const std::string &name);
    int32_t IndexOfEvent(const std::string &name) const;
    void ClearEvents() { EventCount = 0; }
    bool AddPicIndex(uint16_t v);
    bool InsertPicIndex(int index, uint16_t v);
    bool OverwritePicIndex(int index, uint16_t v);
    bool DeletePicIndex(int index);
    void ClearPicIndexes() { PicIndexCount = 0; }

    void OnPropertyChanged(TMvSkinObject *sender, const std::string &propName, int32_t value);
    void OnEventChangeProperty(TMvSkinObject *sender, const std::string &fullPropName, const std::string &value);
    // Copies the node's contents (not its slots' links) from another node.
    void CopyControlFrom(const TMvSkinControl &other);

protected:
    virtual bool IsWindow() const { return false; }

private:
    void firePosition(uint16_t picture);
    void leftChanged(int32_t picture, int32_t position);
    void topChanged(int32_t picture, int32_t position);
    std::unique_ptr<TMvSkinProperty[]> FProperties;
    std::unique_ptr<TMvSkinEvent[]> FEvents;
};

class TMvSkinWindow : public TMvSkinControl {
public:
    TMvSkinWindow();

    std::string WindowName;
    uint16_t ControlCount = 0;
    QPointer<TMvPicContainer> PicContainer;
    QPointer<TMvBackgroundLayer> Layer;
    int32_t PicDataAddr = -1, PicDataSize = 0;
    int32_t BmpDataAddr = -1, BmpDataSize = 0;
    int32_t MskDataAddr = -1, MskDataSize = 0;
    int32_t AlphaDataAddr = -1, AlphaDataSize = 0;
    TMvSkinStruct *Root = nullptr;

    TMvSkinControl &ControlSlot(int i) { return FControls[size_t(i)]; }
    const TMvSkinControl &ControlSlot(int i) const { return FControls[size_t(i)]; }

    void SetName(const std::string &windowName, const std::string &cls);
    void SetPicContainer(TMvPicContainer *strip);
    int32_t AddControl(const std::string &name, const std::string &cls);
    bool DeleteControl(const std::string &name);
    int32_t IndexOfControl(const std::string &name) const;
    void ClearControls();
    using TMvSkinControl::AddEvent;
    using TMvSkinControl::AddProperty;
    using TMvSkinControl::ClearEvents;
    using TMvSkinControl::ClearProperties;
    using TMvSkinControl::DeleteEvent;
    using TMvSkinControl::DeleteProperty;
    using TMvSkinControl::IndexOfEvent;
    using TMvSkinControl::IndexOfProperty;
    void ClearProperties(const std::string &control);
    int32_t AddProperty(const std::string &control, const std::string &name, const std::string &type,
                        const std::string &value);
    bool DeleteProperty(const std::string &control, const std::string &name);
    int32_t IndexOfProperty(const std::string &control, const std::string &name) const;
    void ClearEvents(const std::string &control);
    int32_t AddEvent(const std::string &control, const std::string &name);
    bool DeleteEvent(const std::string &control, const std::string &name);
    int32_t IndexOfEvent(const std::string &control, const std::string &name) const;

    void OnControlLeftChanged(TMvSkinObject *sender, int32_t picIndex, int32_t position);
    void OnControlTopChanged(TMvSkinObject *sender, int32_t picIndex, int32_t position);
    void OnControlChangeProperty(TMvSkinObject *sender, const std::string &ctrlName, const std::string &propName,
                                 const std::string &value);
    void WindowChange(const std::string &ctrlName, const std::string &propName, const std::string &value);
    void CopyWindowFrom(const TMvSkinWindow &other);
    int StripCount() const;

protected:
    bool IsWindow() const override { return true; }

private:
    std::unique_ptr<TMvSkinControl[]> FControls;
};

class TMvSkinStruct : public TMvSkinObject {
public:
    TMvSkinStruct();

    std::string AppName;
    uint16_t WindowCount = 0;
    int32_t AppTag = -1;
    // The skin file the windows' data-block addresses point into: the file the tree was last read
    // from or saved to with its blocks; empty while they point into none.
    std::string BlockFileName;
    std::function<void(TMvSkinObject *sender, const std::string &ctrlName, const std::string &propName,
                       const std::string &value)>
        OnChangeProperty;

    TMvSkinWindow &WindowSlot(int i) { return FWindows[size_t(i)]; }
    const TMvSkinWindow &WindowSlot(int i) const { return FWindows[size_t(i)]; }

    void SetName(const std::string &appName) { AppName = appName; }
    int32_t AddWindow(const std::string &name, const std::string &cls);
    bool DeleteWindow(const std::string &name);
    int32_t IndexOfWindow(const std::string &name) const;
    void ClearWindows();

    // Routed to a named window (its controls and its own lists) or a named control of it;
    // an absent window or control gives -1 or false.
    void ClearControls(const std::string &window);
    int32_t AddControl(const std::string &window, const std::string &name, const std::string &cls);
    bool DeleteControl(const std::string &window, const std::string &name);
    int32_t IndexOfControl(const std::string &window, const std::string &name) const;
    int32_t AddProperty(const std::string &window, const std::string &name, const std::string &type,
                        const std::string &value);
    int32_t AddProperty(const std::string &window, const std::string &control, const std::string &name,
                        const std::string &type, const std::string &value);
    bool DeleteProperty(const std::string &window, const std::string &name);
    bool DeleteProperty(const std::string &window, const std::string &control, const std::string &name);
    int32_t IndexOfProperty(const std::string &window, const std::string &name) const;
    int32_t IndexOfProperty(const std::string &window, const std::string &control, const std::string &name) const;
    int32_t AddEvent(const std::string &window, const std::string &name);
    int32_t AddEvent(const std::string &window, const std::string &control, const std::string &name);
    bool DeleteEvent(const std::string &window, const std::string &name);
    bool DeleteEvent(const std::string &window, const std::string &control, const std::string &name);
    int32_t IndexOfEvent(const std::string &window, const std::string &name) const;
    int32_t IndexOfEvent(const std::string &window, const std::string &control, const std::string &name) const;
    void ClearProperties(const std::string &window);
    void ClearProperties(const std::string &window, const std::string &control);
    void ClearEvents(const std::string &window);
    void ClearEvents(const std::string &window, const std::string &control);

    void OnWindowChangeProperty(TMvSkinObject *sender, const std::string &ctrlName, const std::string &propName,
                                const std::string &value);

private:
    TMvSkinWindow *window(const std::string &name);
    const TMvSkinWindow *window(const std::string &name) const;
    std::unique_ptr<TMvSkinWindow[]> FWindows;
};
