// The skin definition tree: capacities, deleting with the later slots moving down, positions
// flowing into the strip, picture changes routed up to the root, and the value readers.
#include <gtest/gtest.h>

#include "dormant/MvPicContainer.h"
#include "dormant/MvSkinStruct.h"

#include <QImage>

namespace {
// The tests look only at picture counts and positions, so a plain grey picture of the wanted size
// is enough.
QImage solid(int w, int h)
{
    // QImage leaves new pixels uninitialised, so they are filled before use.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::gray);
    return image;
}
} // namespace

// Each list is filled to its limit, with the loop index doubling as the slot number the add must
// return. At the limit even a name already present answers -1, so the room check comes before the
// name lookup that would otherwise update the entry.
TEST(SkinStruct, FullListsRefuseEvenKnownNames)
{
    TMvSkinStruct tree;
    for (int i = 0; i < MvMaxWindows; ++i)
        ASSERT_EQ(tree.AddWindow("W" + std::to_string(i), "TForm"), i);
    EXPECT_EQ(tree.AddWindow("W0", "TForm"), -1);
    EXPECT_EQ(tree.AddWindow("new", "TForm"), -1);
    TMvSkinWindow &w = tree.WindowSlot(0);
    for (int i = 0; i < MvMaxControls; ++i)
        ASSERT_EQ(w.AddControl("C" + std::to_string(i), "TButton"), i);
    // "c0" would match "C0" if names were looked up, since they ignore case; the full list refuses
    // it all the same.
    EXPECT_EQ(w.AddControl("c0", "TButton"), -1);
    for (int i = 0; i < MvMaxProperties; ++i)
        ASSERT_EQ(w.ControlSlot(0).AddProperty("P" + std::to_string(i), "int", "1"), i);
    EXPECT_EQ(w.ControlSlot(0).AddProperty("P0", "int", "2"), -1);
    for (int i = 0; i < MvMaxEvents; ++i)
        ASSERT_EQ(w.ControlSlot(0).AddEvent("E" + std::to_string(i)), i);
    EXPECT_EQ(w.ControlSlot(0).AddEvent("E0"), -1);

    // A known name in another case updates the value and keeps the type.
    TMvSkinControl &c = w.ControlSlot(1);
    // Control C1 still has room, so here the lookup by name decides: the second add finds "left"
    // in slot 0 and returns that index instead of taking a new slot.
    c.AddProperty("left", "Integer", "1");
    EXPECT_EQ(c.AddProperty("Left", "String", "7"), 0);
    EXPECT_EQ(c.PropertySlot(0).PropertyType, "Integer");
    EXPECT_EQ(c.PropertySlot(0).PropertyValue, "7");
    // Routing to absent names.
    EXPECT_EQ(tree.AddControl("nowhere", "x", "y"), -1);
    // A path that breaks off at an unknown control gives false rather than an error, while a
    // complete path finds the property in any case.
    EXPECT_FALSE(tree.DeleteProperty("W0", "nobody", "left"));
    EXPECT_EQ(tree.IndexOfProperty("W0", "C1", "LEFT"), 0);
}

// Three controls get a property and an event each, so a slot that moves without its nested lists
// shows up as a wrong caption or a missing event.
TEST(SkinStruct, DeleteMovesLaterSlotsDownIntact)
{
    TMvSkinStruct tree;
    tree.AddWindow("Main", "TForm");
    for (const char *name : {"A", "B", "C"}) {
        tree.AddControl("Main", name, "TImage");
        tree.AddProperty("Main", name, "Caption", "str", std::string(name) + "!");
        tree.AddEvent("Main", name, "OnClick");
    }
    TMvSkinWindow &w = tree.WindowSlot(0);
    // Only C has a picture, which makes its picture list traceable from slot 2 to slot 1.
    w.ControlSlot(2).AddPicIndex(9);
    // "a" removes "A". B then moves from slot 1 to 0 and C from 2 to 1, and the count drops to 2.
    EXPECT_TRUE(tree.DeleteControl("Main", "a"));
    EXPECT_EQ(w.ControlCount, 2);
    EXPECT_EQ(w.ControlSlot(0).ControlName, "B");
    EXPECT_EQ(w.ControlSlot(1).ControlName, "C");
    EXPECT_EQ(w.ControlSlot(1).PropertySlot(0).PropertyValue, "C!");
    EXPECT_EQ(w.ControlSlot(1).EventSlot(0).EventName, "OnClick");
    EXPECT_EQ(w.ControlSlot(1).PicIndexCount, 1);
    EXPECT_EQ(w.ControlSlot(1).PicIndexes[0], 9);
    EXPECT_FALSE(tree.DeleteControl("Main", "a"));

    // Deleting a window moves the later ones down with their strips; the vacated slot keeps none.
    TMvPicContainer s1, s2;
    tree.AddWindow("Second", "TForm");
    tree.AddWindow("Third", "TForm");
    // Window 1 gets s1 and window 2 gets s2, so the pointer found in slot 1 after the delete tells
    // which window really moved there.
    tree.WindowSlot(1).SetPicContainer(&s1);
    tree.WindowSlot(2).SetPicContainer(&s2);
    tree.AddProperty("Third", "Color", "int", "5");
    EXPECT_TRUE(tree.DeleteWindow("Second"));
    EXPECT_EQ(tree.WindowSlot(1).WindowName, "Third");
    EXPECT_EQ(tree.WindowSlot(1).PicContainer, &s2);
    EXPECT_EQ(tree.WindowSlot(1).PropertySlot(0).PropertyValue, "5");
    EXPECT_EQ(tree.WindowSlot(2).PicContainer, nullptr);
    // Controls in the vacated slot must lose their link too, or a window added there later would
    // start out tied to the old strip.
    EXPECT_FALSE(tree.WindowSlot(2).ControlSlot(0).PositionLinked);
}

// A control's Left and Top reach the strip through the first entry of its picture list. Whatever
// changes the value or that first entry has to write the position again.
TEST(SkinStruct, PositionsFlowIntoTheStrip)
{
    TMvPicContainer strip;
    // Eight pictures make 0 to 7 the valid indexes; 7 is the last one and 99 lies outside.
    for (int i = 0; i < 8; ++i)
        strip.AddBitmap(solid(2, 2));
    TMvSkinStruct tree;
    tree.AddWindow("Main", "TForm");
    TMvSkinWindow &w = tree.WindowSlot(0);
    w.SetPicContainer(&strip);
    w.AddControl("Btn", "TButton");
    TMvSkinControl &c = w.ControlSlot(0);
    c.AddProperty("left", "int", "3"); // no picture yet: nothing stored
    EXPECT_EQ(strip.PicLeft[7], 0);
    // The picture arrives after the property, so adding it has to deliver the value already held:
    // PicLeft[7] goes from 0 to 3.
    c.AddPicIndex(7);
    EXPECT_EQ(strip.PicLeft[7], 3);
    c.AddProperty("Left", "int", "12");
    EXPECT_EQ(strip.PicLeft[7], 12);

    w.AddControl("Other", "TButton");
    TMvSkinControl &o = w.ControlSlot(1);
    o.AddProperty("Left", "int", "5");
    o.AddProperty("Top", "int", "9");
    o.AddPicIndex(3);
    EXPECT_EQ(strip.PicLeft[3], 5);
    EXPECT_EQ(strip.PicTop[3], 9);
    // A negative place counts as the front. The list becomes 1, 3 and picture 1, now first, takes
    // over Top 9.
    o.InsertPicIndex(-4, 1);
    EXPECT_EQ(o.PicIndexes[0], 1);
    EXPECT_EQ(strip.PicTop[1], 9);
    // A place past the end appends: with two entries, place 12 yields the list 1, 3, 2.
    o.InsertPicIndex(o.PicIndexCount + 10, 2);
    EXPECT_EQ(o.PicIndexes[2], 2);
    o.AddProperty("Top", "int", "20");
    o.DeletePicIndex(0); // the new first picture gets the position
    EXPECT_EQ(strip.PicTop[3], 20);
    // Only two entries are left, so place 5 is refused and the list stays as it is.
    EXPECT_FALSE(o.OverwritePicIndex(5, 1));
    o.AddProperty("Top", "int", "500"); // picture 3 is first; 99 would be outside the strip
    o.OverwritePicIndex(0, 99);
    EXPECT_EQ(strip.PicTop[3], 500);
}

TEST(SkinStruct, PictureChangesTravelUpToTheRoot)
{
    TMvPicContainer strip;
    TMvSkinStruct tree;
    std::vector<std::string> seen;
    // Each message that reaches the root is kept as "control|property|value", so both the number
    // of messages and their parts can be compared.
    tree.OnChangeProperty = [&](TMvSkinObject *, const std::string &c, const std::string &p, const std::string &v) {
        seen.push_back(c + "|" + p + "|" + v);
    };
    tree.AddWindow("Main", "TForm");
    TMvSkinWindow &w = tree.WindowSlot(0);
    w.SetPicContainer(&strip);
    w.AddControl("Skin1", "TMvSkin");
    w.AddControl("Btn", "TButton");
    const int e = w.AddEvent("OnShow");
    // The event lists pictures 4 and 9; the single message expected below shows that the first one
    // alone is used.
    w.EventSlot(e).AddPicIndex(4);
    w.EventSlot(e).AddPicIndex(9);

    int ran = 0;
    // The saved handler has to run even when the picture change is dropped, so its runs are
    // counted separately from the messages.
    w.EventSlot(e).SavedHandler = [&](void *) { ++ran; };
    w.EventSlot(e).PreEventFunc(nullptr); // strip holds no picture 4: dropped
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(JumpFunc);
    // Five pictures are just enough for index 4 to exist.
    for (int i = 0; i < 5; ++i)
        strip.AddBitmap(solid(1, 1));
    w.EventSlot(e).PreEventFunc(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Skin1|Picture|4");

    // "Btn.Caption" on a window event arrives with the control's name and stops at the window;
    // "btn.Caption" (other case) is not a control prefix.
    seen.clear();
    w.OnEventChangeProperty(&w, "Btn.Caption", "x");
    EXPECT_EQ(seen.size(), 1u); // non-picture changes of a window node pass up as they are
    // A control's own non-picture change stops at the window.
    seen.clear();
    w.ControlSlot(1).OnEventChangeProperty(nullptr, "Skin1.Caption", "y");
    EXPECT_TRUE(seen.empty());
    // The same control may pass a picture change. The name is split at the dot, so "Skin1.Picture"
    // arrives as control "Skin1" and property "Picture".
    w.ControlSlot(1).OnEventChangeProperty(nullptr, "Skin1.Picture", "2");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Skin1|Picture|2");
}

TEST(SkinStruct, ValueReaders)
{
    TMvSkinProperty p;
    // One row per text, giving the expected result of each reader. For "maybe", ToBool says true
    // while ToBoolDef returns its default. ToInt gives -1 for unreadable text, so "-1" and "maybe"
    // look alike there. 2147483648 is one above the largest 32-bit integer and counts as
    // unreadable.
    struct Case {
        const char *value;
        bool toBool;
        bool toBoolDefFalse;
        bool toBoolDefTrue;
        int toInt;
    } cases[] = {
        {"", true, false, true, -1},      {"0", false, false, false, 0}, {"-1", true, true, true, -1},
        {"No", false, false, false, -1},  {"ON", true, true, true, -1},  {"maybe", true, false, true, -1},
        {"2147483648", true, false, true, -1}, {"+12", true, true, true, 12},
    };
    for (const Case &c : cases) {
        p.PropertyValue = c.value;
        EXPECT_EQ(p.ToBool(), c.toBool) << c.value;
        EXPECT_EQ(p.ToBoolDef(false), c.toBoolDefFalse) << c.value;
        EXPECT_EQ(p.ToBoolDef(true), c.toBoolDefTrue) << c.value;
        EXPECT_EQ(p.ToInt(), c.toInt) << c.value;
    }
    p.PropertyValue = "x";
    // Without a default of the caller's own, unreadable text gives -1; ToIntDef returns the number
    // it was handed.
    EXPECT_EQ(p.ToFloat(), -1.0);
    EXPECT_EQ(p.ToIntDef(42), 42);
}
