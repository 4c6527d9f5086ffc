// The skin image's editing side: the tree in a tree view (display, selection kept across a
// rebuild, removal after "Confirm?" of exactly the kind of item selected), every window's data
// saved and read back, the pilot file, Loaded, event pictures, and the typed property reads.
#include <gtest/gtest.h>

#include "dormant/LeBytes.h"
#include "dormant/MvBackgroundLayer.h"
#include "dormant/MvPicContainer.h"
#include "dormant/MvSkin.h"
#include "fakes/ScriptedDialogs.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

QImage solid(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A window "MainForm" with its own property "Logo" and event "OnShow", and a control "Logo" with a
// property "Left" and an event "OnClick".
void fillTree(TMvSkin &skin)
{
    // Naming the window again as the control makes the entry the window's own, not a control's.
    // ASSERT_TRUE returns from this helper only, so a failure here does not by itself stop the
    // calling test.
    ASSERT_TRUE(skin.StoreProperty("MainForm", "TForm", "MainForm", "TForm", "Logo", "String", "x"));
    ASSERT_TRUE(skin.StoreEvent("MainForm", "TForm", "MainForm", "TForm", "OnShow"));
    ASSERT_TRUE(skin.StoreProperty("MainForm", "TForm", "Logo", "TImage", "Left", "Integer", "4"));
    ASSERT_TRUE(skin.StoreEvent("MainForm", "TForm", "Logo", "TImage", "OnClick"));
    ASSERT_TRUE(skin.StoreProperty("Second", "TForm", "Knob", "TImage", "Top", "Integer", "9"));
}

// The item along the names: windows and controls on the way, the last of the given kind (any
// kind when -1).
QTreeWidgetItem *itemAt(QTreeWidget &view, const std::vector<const char *> &path, int kind = -1)
{
    // The root is the application item and is not part of the path, so an empty path returns the
    // root itself. An empty view gives null, which skips the loop.
    QTreeWidgetItem *item = view.topLevelItem(0);
    for (size_t level = 0; item != nullptr && level < path.size(); ++level) {
        const bool last = level + 1 == path.size();
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; next == nullptr && i < item->childCount(); ++i) {
            QTreeWidgetItem *child = item->child(i);
            const int k = child->data(0, Qt::UserRole).toInt();
            // Items on the way must be containers, or a property could hide a control of the same
            // name. For MainForm, Logo, Left the window's property Logo comes first among the
            // children, but its kind is refused at that level and the search goes on to the
            // control Logo.
            const bool kindOk = last ? kind < 0 || k == kind : k == skiWindow || k == skiControl;
            if (child->text(0) == QLatin1String(path[level]) && kindOk)
                next = child;
        }
        // A name that is not found makes item null, which ends the loop and returns null to the
        // caller.
        item = next;
    }
    return item;
}

} // namespace

TEST(MvSkinTreeView, ShowsTheTreeAndKeepsTheSelection)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto *skin = new TMvSkin(&form);
    skin->AppTitle = "Quorvel";
    fillTree(*skin);
    QTreeWidget view;
    skin->DisplaySkinStruct(&view);
    ASSERT_EQ(view.topLevelItemCount(), 1);
    QTreeWidgetItem *root = view.topLevelItem(0);
    EXPECT_EQ(root->text(0), "Quorvel");
    EXPECT_EQ(root->data(0, Qt::UserRole).toInt(), skiApplication);
    ASSERT_EQ(root->childCount(), 2);
    QTreeWidgetItem *win = root->child(0);
    ASSERT_EQ(win->childCount(), 3); // own property, own event, then the control
    EXPECT_EQ(win->child(0)->data(0, Qt::UserRole).toInt(), skiProperty);
    EXPECT_EQ(win->child(1)->data(0, Qt::UserRole).toInt(), skiEvent);
    EXPECT_EQ(win->child(2)->data(0, Qt::UserRole).toInt(), skiControl);
    // Below the control the same order holds: the property Left is child 0 and the event OnClick
    // is child 1.
    EXPECT_EQ(win->child(2)->child(1)->text(0), "OnClick");

    view.setCurrentItem(itemAt(view, {"MainForm", "Logo", "Left"}));
    std::string app, window, name2, name3;
    TMvSkin::GetSkinNamesFromView(&view, app, window, name2, name3);
    EXPECT_EQ(app + "/" + window + "/" + name2 + "/" + name3, "Quorvel/MainForm/Logo/Left");
    view.setCurrentItem(itemAt(view, {"Second"}));
    // The same strings are passed again on purpose: name2 still holds Logo from the call before,
    // so the empty result shows that unused levels are cleared.
    TMvSkin::GetSkinNamesFromView(&view, app, window, name2, name3);
    EXPECT_EQ(window, "Second");
    EXPECT_EQ(name2, "");

    // The selection falls back to the deepest level that matches. An unknown window selects the
    // root, an unknown control its window, and an unknown third name the control. Repeating the
    // window's name as name2 looks among the window's own items, as with OnShow.
    struct Case {
        const char *window, *name2, *name3, *selected;
    } cases[] = {
        {"Nowhere", "", "", "Quorvel"},       {"MainForm", "Logo", "Left", "Left"},
        {"MainForm", "Logo", "Missing", "Logo"}, {"MainForm", "Missing", "", "MainForm"},
        {"MainForm", "MainForm", "OnShow", "OnShow"}, {"MainForm", "MainForm", "Nope", "MainForm"},
    };
    for (const Case &c : cases) {
        TMvSkin::SelectItemInView(&view, c.window, c.name2, c.name3);
        ASSERT_NE(view.currentItem(), nullptr);
        EXPECT_EQ(view.currentItem()->text(0), c.selected) << c.window << "/" << c.name2 << "/" << c.name3;
    }

    // The kind is needed here: without it itemAt would return the property Logo, which precedes
    // the control. The rebuild must then restore the selection by kind as well as by name.
    view.setCurrentItem(itemAt(view, {"MainForm", "Logo"}, skiControl));
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Logo", "TImage", "Hint", "String", "h"));
    skin->UpdateSkinStructDisplay(&view);
    ASSERT_NE(view.currentItem(), nullptr);
    EXPECT_EQ(view.currentItem()->text(0), "Logo");
    EXPECT_TRUE(view.currentItem()->isExpanded());
    EXPECT_EQ(view.currentItem()->data(0, Qt::UserRole).toInt(), skiControl) << "not the property of that name";
    // The three children are the properties Left and Hint and the event OnClick.
    EXPECT_EQ(view.currentItem()->childCount(), 3) << "the rebuilt view shows the new property";
}

TEST(MvSkinTreeView, DeleteRemovesTheKindOfItemTheUserConfirmed)
{
    ScopedScriptedDialogs boxes;
    QWidget form;
    form.setObjectName("MainForm");
    auto *skin = new TMvSkin(&form);
    skin->AppTitle = "Quorvel";
    TMvSkinStruct &tree = skin->SkinDefinition();
    QTreeWidget view;

    // The window's own property "Logo" shares its name with a control: the property goes, the
    // control stays.
    fillTree(*skin);
    skin->DisplaySkinStruct(&view);
    view.setCurrentItem(itemAt(view, {"MainForm", "Logo"}, skiProperty));
    ASSERT_EQ(view.currentItem()->data(0, Qt::UserRole).toInt(), skiProperty);
    // The answer has to be in place before the call, because DeleteItemInView asks its question
    // and reads the reply within it.
    boxes->answers = {mrYes};
    EXPECT_TRUE(skin->DeleteItemInView(&view));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].caption, "Confirm?");
    EXPECT_EQ(boxes->shown[0].text, "Are You sure You want to remove Property: Logo?");
    EXPECT_EQ(boxes->shown[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(boxes->shown[0].buttons, mbYesNo);
    // With two names the index functions look among the window's own items or controls, with three
    // among those of a control. A negative index means absent.
    EXPECT_LT(tree.IndexOfProperty("MainForm", "Logo"), 0);
    EXPECT_GE(tree.IndexOfControl("MainForm", "Logo"), 0);

    // The order of the cases matters, since each one shrinks the same tree: the items of the
    // control Logo go before the control, and the application goes last. The path to the control
    // needs no kind, because the property of that name was already removed above.
    struct Case {
        std::vector<const char *> path;
        const char *question;
        std::function<bool()> gone;
    } cases[] = {
        {{"MainForm", "OnShow"}, "Are You sure You want to remove Event: OnShow?",
         [&] { return tree.IndexOfEvent("MainForm", "OnShow") < 0; }},
        {{"MainForm", "Logo", "Left"}, "Are You sure You want to remove Property: Left?",
         [&] { return tree.IndexOfProperty("MainForm", "Logo", "Left") < 0; }},
        {{"MainForm", "Logo", "OnClick"}, "Are You sure You want to remove Event: OnClick?",
         [&] { return tree.IndexOfEvent("MainForm", "Logo", "OnClick") < 0; }},
        {{"MainForm", "Logo"}, "Are You sure You want to remove all Skin elements for Control: Logo?",
         [&] { return tree.IndexOfControl("MainForm", "Logo") < 0; }},
        {{"Second"}, "Are You sure You want to remove all Skin elements for Window: Second?",
         [&] { return tree.IndexOfWindow("Second") < 0 && tree.IndexOfWindow("MainForm") >= 0; }},
        {{}, "Are You sure You want to remove all Skin elements for Application: Quorvel?",
         [&] { return tree.WindowCount == 0; }},
    };
    for (const Case &c : cases) {
        QTreeWidgetItem *item = itemAt(view, c.path);
        ASSERT_NE(item, nullptr) << c.question;
        view.setCurrentItem(item);
        // "No" changes nothing.
        boxes->shown.clear();
        boxes->answers = {mrNo};
        EXPECT_FALSE(skin->DeleteItemInView(&view));
        // This also proves that the item was still present, so the later check on gone cannot pass
        // merely because an earlier case had removed it.
        EXPECT_FALSE(c.gone()) << c.question;
        ASSERT_EQ(boxes->shown.size(), 1u);
        EXPECT_EQ(boxes->shown[0].text.toStdString(), c.question);
        boxes->answers = {mrYes};
        EXPECT_TRUE(skin->DeleteItemInView(&view)) << c.question;
        EXPECT_TRUE(c.gone()) << c.question;
        // The view shows the tree as it is now.
        view.setCurrentItem(nullptr);
        // Each pass looks its item up again after this call, so no item pointer is carried across
        // a redisplay.
        skin->DisplaySkinStruct(&view);
    }
    boxes->shown.clear();
    view.setCurrentItem(nullptr);
    EXPECT_FALSE(skin->DeleteItemInView(&view));
    EXPECT_TRUE(boxes->shown.empty()) << "no selection, no question";
}

TEST(MvSkin, EveryWindowsDataAndThePilotFileRoundTrip)
{
    QTemporaryDir dir;
    const std::string all = dir.filePath("all.skn").toStdString();
    const std::string pilot = dir.filePath("pilot.skn").toStdString();
    // Strips and layers are declared outside the inner scope because they serve twice: as the
    // source of the saved file and as the reference for the data read back at the end.
    TMvPicContainer strips[2];
    TMvBackgroundLayer layers[2];
    ASSERT_TRUE(strips[0].AddBitmap(solid(3, 2, 0xFF112233u)));
    ASSERT_TRUE(strips[1].AddBitmap(solid(4, 4, 0xFF445566u)));
    // The strips differ in the number, size and colour of their pictures, so data stored under the
    // wrong window or in the wrong order would show up.
    ASSERT_TRUE(strips[1].AddBitmap(solid(2, 5, 0xFF778899u)));
    for (int i = 0; i < 2; ++i) {
        const QString bmp = dir.filePath(QStringLiteral("b%1.bmp").arg(i));
        // The two backgrounds differ in width and colour: 5 x 3 in 0xFF102030 for i = 0, and 6 x 3
        // in 0xFF204060 for i = 1.
        QImage back = solid(5 + i, 3, 0xFF000000u + 0x102030u * uint32_t(i + 1)).convertToFormat(QImage::Format_RGB888);
        back.setPixel(1, 1, 0xFFFFFFFFu);
        ASSERT_TRUE(back.save(bmp, "BMP"));
        layers[i].LoadFromFile(bmp.toStdString());
        ASSERT_FALSE(layers[i].GetEmpty());
    }
    {
        QWidget form;
        form.setObjectName("MainForm");
        auto *skin = new TMvSkin(&form);
        ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Logo", "TImage", "Left", "Integer", "4"));
        ASSERT_TRUE(skin->StoreProperty("Second", "TForm", "Knob", "TImage", "Top", "Integer", "9"));
        // Slots follow the order in which the windows were stored: 0 is MainForm and 1 is Second.
        for (int w = 0; w < 2; ++w) {
            skin->SkinDefinition().WindowSlot(w).SetPicContainer(&strips[w]);
            skin->SkinDefinition().WindowSlot(w).Layer = &layers[w];
        }
        skin->SaveSkinWindows(all);
        skin->SavePilot(pilot);

        // A tree that cannot be written leaves the last good file as it was.
        const QByteArray before = [&] {
            QFile f(QString::fromStdString(all));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // The tree itself accepts the 300 characters; only writing them fails, so the error comes
        // from the save calls and not from StoreProperty.
        ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Logo", "TImage", "Caption", "String",
                                        std::string(300, 'x')));
        EXPECT_THROW(skin->SaveSkinWindows(all), EMvFormatError);
        EXPECT_THROW(skin->SavePilot(pilot), EMvFormatError);
        QFile f(QString::fromStdString(all));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        // The windows hold plain pointers to the local strips and layers, so these are detached
        // before the form and its skin go out of use.
        for (int w = 0; w < 2; ++w) {
            skin->SkinDefinition().WindowSlot(w).SetPicContainer(nullptr);
            skin->SkinDefinition().WindowSlot(w).Layer = nullptr;
        }
    }
    QWidget form;
    form.setObjectName("MainForm");
    auto *skin = new TMvSkin(&form);
    // This reads the tree and creates the window slots. LoadSkinWindows below takes no file name
    // and relies on this call having come first.
    skin->LoadSkin(all, "");
    TMvSkinStruct &tree = skin->SkinDefinition();
    ASSERT_EQ(tree.WindowCount, 2);
    EXPECT_EQ(tree.WindowSlot(1).ControlSlot(0).PropertySlot(0).PropertyValue, "9");
    EXPECT_FALSE(skin->LoadSkinWindows()) << "windows without a strip or layer have nothing to read into";
    TMvPicContainer backStrips[2];
    TMvBackgroundLayer backLayers[2];
    for (int w = 0; w < 2; ++w) {
        tree.WindowSlot(w).SetPicContainer(&backStrips[w]);
        tree.WindowSlot(w).Layer = &backLayers[w];
    }
    EXPECT_TRUE(skin->LoadSkinWindows());
    for (int w = 0; w < 2; ++w) {
        // The counts must agree before the loop uses one index for both strips, hence the fatal
        // check.
        ASSERT_EQ(backStrips[w].PicCount, strips[w].PicCount) << w;
        for (int p = 0; p < strips[w].PicCount; ++p) {
            QImage a, b;
            strips[w].GetBitmap(p, a);
            backStrips[w].GetBitmap(p, b);
            // QImage compares formats as well as pixels, so both sides are converted to the same
            // format first. RGB32 also leaves alpha out of the comparison.
            EXPECT_EQ(a.convertToFormat(QImage::Format_RGB32), b.convertToFormat(QImage::Format_RGB32)) << w << p;
        }
        EXPECT_EQ(backLayers[w].ColorBitmap.convertToFormat(QImage::Format_RGB32),
                  layers[w].ColorBitmap.convertToFormat(QImage::Format_RGB32))
            << w;
    }
    // The second LoadSkin refills the same tree, so the local objects are detached before it runs.
    for (int w = 0; w < 2; ++w) {
        tree.WindowSlot(w).SetPicContainer(nullptr);
        tree.WindowSlot(w).Layer = nullptr;
    }

    // The pilot file holds the tree only.
    skin->LoadSkin(pilot, "");
    // The reference taken before the first load is still used here: the skin loads into its
    // existing tree object. Two windows, not four, show that a load replaces the old content and
    // does not add to it.
    ASSERT_EQ(tree.WindowCount, 2);
    EXPECT_EQ(tree.WindowSlot(0).ControlSlot(0).ControlName, "Logo");
    EXPECT_LT(QFile(QString::fromStdString(pilot)).size(), QFile(QString::fromStdString(all)).size());
}

TEST(MvSkin, LoadedAppliesTheSkinAndEventPicturesShowOnTheirControl)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto *label = new QLabel(&form);
    // The object name is what ties the widget to the skin's control Logo. The class does not have
    // to match: the tree says TImage, the widget is a QLabel.
    label->setObjectName("Logo");
    auto *skin = new TMvSkin(&form);
    TMvPicContainer strip;
    // Picture 0 is green and picture 1 is red, so a single pixel tells which one is shown.
    ASSERT_TRUE(strip.AddBitmap(solid(3, 2, 0xFF00FF00u)));
    ASSERT_TRUE(strip.AddBitmap(solid(3, 2, 0xFFFF0000u)));
    TMvBackgroundLayer layer;
    QTemporaryDir dir;
    QImage back = solid(8, 6, 0xFF203040u).convertToFormat(QImage::Format_RGB888);
    back.setPixel(0, 5, 0xFFFF00FFu); // the transparent corner
    ASSERT_TRUE(back.save(dir.filePath("b.bmp"), "BMP"));
    layer.LoadFromFile(dir.filePath("b.bmp").toStdString());
    // The first entry also creates its window, which is why slot 0 below is MainForm.
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "MvSkin1", "TMvSkin", "Picture", "TPicture", ""));
    ASSERT_TRUE(skin->StoreEvent("MainForm", "TForm", "Logo", "TImage", "OnClick"));
    TMvSkinWindow &win = skin->SkinDefinition().WindowSlot(0);
    win.SetPicContainer(&strip);
    win.Layer = &layer;
    TMvSkinControl &logo = win.ControlSlot(win.IndexOfControl("Logo"));
    TMvSkinEvent &click = logo.EventSlot(logo.IndexOfEvent("OnClick"));
    // The list maps a position to a picture in the strip: positions 0, 1 and 2 hold pictures 0, 1
    // and 7. RealiseEventPicture takes the position, not the picture number.
    click.AddPicIndex(0);
    click.AddPicIndex(1);
    click.AddPicIndex(7); // beyond the strip

    // Loaded needs the layer to be attached already, since the form takes its 8 x 6 size and its
    // region from it.
    skin->Loaded();
    EXPECT_EQ(form.size(), QSize(8, 6));
    ASSERT_TRUE(skin->HasRegion());
    EXPECT_FALSE(form.mask().contains(QPoint(0, 5)));
    // The neighbour of the corner stays in the region, so only the transparent colour is cut out
    // and not the whole row.
    EXPECT_TRUE(form.mask().contains(QPoint(1, 5)));

    skin->RealiseEventPicture("Logo", "OnClick", 1);
    EXPECT_EQ(label->pixmap().toImage().pixel(1, 1), 0xFFFF0000u);
    skin->RealiseEventPicture("Logo", "OnClick", 2); // picture 7 is not in the strip
    skin->RealiseEventPicture("Logo", "OnClick", 3); // no fourth index
    skin->RealiseEventPicture("Logo", "OnMissing", 0);
    // The label still shows red from position 1, so the three failed requests neither cleared nor
    // changed it.
    EXPECT_EQ(label->pixmap().toImage().pixel(1, 1), 0xFFFF0000u);
    // Going back to green shows that the label still accepts pictures after the failed requests.
    skin->RealiseEventPicture("Logo", "OnClick", 0);
    EXPECT_EQ(label->pixmap().toImage().pixel(1, 1), 0xFF00FF00u);

    EXPECT_NE(skin->FetchEvent("MainForm", "Logo", "OnClick"), nullptr);
    // The window gets its own OnShow first; otherwise the null result below would prove nothing
    // about a fallback.
    ASSERT_TRUE(skin->StoreEvent("MainForm", "TForm", "MainForm", "TForm", "OnShow"));
    EXPECT_EQ(skin->FetchEvent("MainForm", "Nobody", "OnShow"), nullptr) << "no fallback to the window's events";
    win.SetPicContainer(nullptr);
    win.Layer = nullptr;
}

TEST(MvSkin, FetchPropertyInEveryForm)
{
    QWidget form;
    auto *skin = new TMvSkin(&form);
    // The window W matches no widget: these reads work on the tree alone, without Loaded or a form
    // of that name.
    ASSERT_TRUE(skin->StoreProperty("W", "TForm", "C", "TImage", "Text", "String", "hello"));
    ASSERT_TRUE(skin->StoreProperty("W", "TForm", "C", "TImage", "Ratio", "Double", "1.5"));
    ASSERT_TRUE(skin->StoreProperty("W", "TForm", "C", "TImage", "Flag", "Boolean", "yes"));
    ASSERT_TRUE(skin->StoreProperty("W", "TForm", "C", "TImage", "Junk", "String", "abc"));
    // The start values differ from the stored ones, so each successful read is visible as a
    // change.
    std::string text = "old";
    double ratio = 7;
    bool flag = false;
    EXPECT_TRUE(skin->FetchProperty("W", "C", "Text", text));
    EXPECT_EQ(text, "hello");
    EXPECT_TRUE(skin->FetchProperty("W", "C", "Ratio", ratio));
    EXPECT_DOUBLE_EQ(ratio, 1.5);
    EXPECT_TRUE(skin->FetchProperty("W", "C", "Flag", flag));
    EXPECT_TRUE(flag);
    // The result tells whether the property exists, not whether its text could be converted. The
    // variable still holds 1.5 from the read of Ratio.
    EXPECT_TRUE(skin->FetchProperty("W", "C", "Junk", ratio));
    EXPECT_DOUBLE_EQ(ratio, 1.5) << "a value that is no number keeps the variable";
    // The flag is true from the read above and is reset so that the next check means something:
    // the text abc must not turn it on.
    flag = false;
    EXPECT_TRUE(skin->FetchProperty("W", "C", "Junk", flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(skin->FetchProperty("W", "C", "Missing", text));
    // A missing property returns false and leaves the caller's variable alone, so a default set
    // beforehand survives.
    EXPECT_EQ(text, "hello");
}
