// The skin image: the window region cut from a picture (transparent colour or alpha) checked
// against a pixel-by-pixel oracle, refused pictures, the region handed to the window as its mask,
// dragging, the property bridge and the tree's property store.
#include <gtest/gtest.h>

#include "dormant/MvBackgroundLayer.h"
#include "dormant/MvPicContainer.h"
#include "dormant/MvSkin.h"
#include "skins/ProControls.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {
// QRgb is laid out as 0xAARRGGBB, so this is opaque red plus blue. It is the colour shapePicture
// leaves in the bottom-left corner, which is what makes it the transparent one.
constexpr QRgb Magenta = 0xFFFF00FFu;

// A control whose settings are objects inside objects, as a property path walks them.
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Level MEMBER Level)
    Q_PROPERTY(QObject *Inner READ GetInner)
public:
    // MEMBER exposes the field directly for reading and writing, so a write through a path shows
    // up here without a setter.
    int Level = 0;
    // Not owned through this pointer. Null means the path ends here, so a further "Inner" step has
    // no object to go to.
    Settings *Nested = nullptr;
    QObject *GetInner() const { return Nested; }
};

// "Options" leads to Outer and from there "Inner" leads to the member Inner, so two nested objects
// exist from construction on; a test can hang a third one below Inner.
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QObject *Options READ GetOptions)
public:
    // Outer and Inner are already constructed when the body runs, although they are declared last,
    // so the address of Inner is valid here.
    explicit Gauge(QWidget *parent) : QWidget(parent) { Outer.Nested = &Inner; }
    QObject *GetOptions() { return &Outer; }
    Settings Outer, Inner;
};

// Every pixel that is not transparent is in the region, and no other point of the picture is.
void expectRegionMatches(const QImage &img, const QRegion &region, bool alpha)
{
    // The expected transparent colour is that of the bottom-left pixel, compared without its alpha
    // byte. It is read in alpha mode too but has no say there.
    const QRgb key = img.pixel(0, img.height() - 1) & 0xFFFFFFu;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            // In alpha mode an alpha of 1 already counts as part of the shape; only 0 is cut. In
            // colour mode the alpha bits are masked off on both sides.
            const bool opaque = alpha ? qAlpha(p) != 0 : (p & 0xFFFFFFu) != key;
            EXPECT_EQ(region.contains(QPoint(x, y)), opaque) << x << "," << y;
        }
    // The loop probes only points inside the picture, so this catches a region that spills over
    // its edges. An empty region is let through first, because QRect::contains is false for a null
    // rectangle.
    EXPECT_TRUE(region.boundingRect().isEmpty() || QRect(0, 0, img.width(), img.height()).contains(region.boundingRect()));
}

// A magenta border around a shape: a filled rectangle, a hole in it, and a run reaching the right edge.
QImage shapePicture()
{
    // Row 0 and row 6 stay magenta all the way across, so the bottom-left pixel (0, 6) yields
    // magenta as the transparent colour.
    QImage img(9, 7, QImage::Format_RGB32);
    img.fill(Magenta);
    // Columns 2 to 6 of rows 1 to 4 make 20 pixels. With the hole taken out and the four-pixel run
    // added, 23 pixels belong to the shape.
    for (int y = 1; y <= 4; ++y)
        for (int x = 2; x <= 6; ++x)
            img.setPixel(x, y, 0xFF203040u);
    img.setPixel(4, 2, Magenta);
    // Columns 5 to 8 of row 5: the run is ended by the picture's edge and not by a transparent
    // pixel, the case where a scan could drop the last run or its last column.
    for (int x = 5; x < 9; ++x)
        img.setPixel(x, 5, 0xFFFFFFFFu);
    return img;
}

// Sends the image through a file, whose format follows from the extension in the name. The
// returned image holds its own pixels, so it outlives the temporary directory. A failed save is
// only recorded, as a function that returns a value cannot use ASSERT; the caller may then get a
// null image.
QImage readBack(const QImage &img, const char *name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(img.save(path));
    return QImage(path);
}
} // namespace

// Uses a picture decoded from disk, so the region is built from what an image reader delivers and
// not from the bitmap drawn in memory. The oracle runs on that same decoded picture.
TEST(MvSkinRegion, TransparentColourGivesExactlyTheShape)
{
    const QImage img = readBack(shapePicture(), "shape.png");
    ASSERT_FALSE(img.isNull());
    QRegion region;
    ASSERT_TRUE(MvRegionFromImage(img, TMvRegionMode::TransparentColour, region));
    expectRegionMatches(img, region, false);
    EXPECT_TRUE(region.contains(QPoint(8, 5))) << "a run touching the right edge includes the last column";
    EXPECT_FALSE(region.contains(QPoint(4, 2))) << "the hole stays out";
}

TEST(MvSkinRegion, AlphaCutsFullyTransparentPixelsOnly)
{
    QImage img(6, 4, QImage::Format_ARGB32);
    // All pixels start with alpha 0, so only those set below can enter the region.
    img.fill(0x00000000u);
    img.setPixel(0, 0, 0x01FF0000u); // nearly transparent still counts
    for (int x = 2; x < 6; ++x)
        img.setPixel(x, 2, 0xFF00FF00u);
    // Half transparent black in the last column and row. Its colour bits are all zero, so only the
    // alpha can put it into the region.
    img.setPixel(5, 3, 0x80000000u);
    const QImage disk = readBack(img, "alpha.png");
    QRegion region;
    ASSERT_TRUE(MvRegionFromImage(disk, TMvRegionMode::Alpha, region));
    expectRegionMatches(disk, region, true);
    // The faint pixel at (0, 0) and the one at (5, 3) stretch the bounds over the full 6 x 4;
    // losing either would shrink the rectangle.
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 6, 4));
}

TEST(MvSkinRegion, EmptyOversizedAndAllTransparentPictures)
{
    // Starts out non-empty, so the emptiness checked below proves that a refused picture clears
    // the caller's region.
    QRegion region(0, 0, 5, 5);
    EXPECT_FALSE(MvRegionFromImage(QImage(), TMvRegionMode::TransparentColour, region));
    EXPECT_TRUE(region.isEmpty());
    // One column past the limit, and below one row past it: each side is checked by itself, while
    // the other side is only 1.
    EXPECT_FALSE(MvRegionFromImage(QImage(MvMaxRegionSide + 1, 1, QImage::Format_RGB32),
                                   TMvRegionMode::TransparentColour, region));
    EXPECT_FALSE(MvRegionFromImage(QImage(1, MvMaxRegionSide + 1, QImage::Format_ARGB32), TMvRegionMode::Alpha,
                                   region));
    QImage flat(4, 4, QImage::Format_RGB32);
    flat.fill(0xFF123456u);
    // Every pixel equals the bottom-left one, so nothing is left of the shape. That is a valid
    // result, told apart from a refused picture by the return value and not by the empty region.
    EXPECT_TRUE(MvRegionFromImage(flat, TMvRegionMode::TransparentColour, region));
    EXPECT_TRUE(region.isEmpty());
}

TEST(MvSkin, RefusesAParentThatIsNotAWindow)
{
    QWidget form;
    QWidget *inner = new QWidget(&form);
    // Written out as try and catch because the message is checked as well as the type. FAIL also
    // leaves the test, so a constructor that did not throw cannot pass.
    try {
        TMvSkin skin(inner);
        FAIL() << "no error";
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "Please Drop on a Form");
    }
    EXPECT_THROW(TMvSkin(nullptr), std::invalid_argument);
}

TEST(MvSkin, PictureSizesTheWindowAndCutsItsMask)
{
    QWidget form;
    form.setObjectName("MainForm");
    // The window is the parent and deletes the skin image with its other children, so the tests
    // allocate it with new and do not delete it.
    auto *skin = new TMvSkin(&form);
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    const QImage img = shapePicture();
    skin->SetPicture(img);
    EXPECT_EQ(form.size(), img.size());
    ASSERT_TRUE(skin->HasRegion());
    // The window must carry the very region the skin image computed; the oracle then checks that
    // mask against the pixels, so the two cannot agree on a wrong shape.
    EXPECT_EQ(form.mask(), skin->Region());
    expectRegionMatches(img, form.mask(), false);

    // An empty picture leaves size and mask alone.
    skin->SetPicture(QImage());
    EXPECT_EQ(form.size(), img.size());
    EXPECT_EQ(form.mask(), skin->Region());
}

// The image fills its window, also when the window is resized after it was placed or after a
// picture sized the window.
TEST(MvSkin, TheImageKeepsFillingItsWindowWhenTheWindowIsResized)
{
    QWidget form;
    form.resize(200, 100);
    auto *skin = new TMvSkin(&form);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(skin->geometry(), form.rect());
    // Resizes, lets pending events run, and only then reads the geometry, so that a skin image
    // that follows through a queued event would be seen in its new place too.
    const auto resized = [&](QSize size) {
        form.resize(size);
        QCoreApplication::processEvents();
        return skin->geometry();
    };
    EXPECT_EQ(resized(QSize(260, 140)), QRect(0, 0, 260, 140));
    // The picture shrinks the window to 9 x 7 and the skin image has to shrink with it. The last
    // resize to 310 x 90 then shows that the picture's size does not pin the image.
    skin->SetPicture(shapePicture());
    QCoreApplication::processEvents();
    EXPECT_EQ(skin->geometry(), QRect(QPoint(0, 0), shapePicture().size()));
    EXPECT_EQ(resized(QSize(310, 90)), QRect(0, 0, 310, 90));
}

// A skin image made on a window that is shown already shows at once, on the window still shown,
// as one made before the window was shown shows with it.
TEST(MvSkin, AnImageMadeOnAShownWindowShows)
{
    // The two orders differ in Qt: changing the window flags of a visible window hides it, and a
    // child made on a visible parent stays hidden until it is shown. With shownFirst the skin
    // image therefore has to bring back the window and show itself; otherwise the later show()
    // covers both.
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst);
        QWidget form;
        form.resize(200, 100);
        if (shownFirst) {
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        }
        auto *skin = new TMvSkin(&form);
        if (!shownFirst)
            form.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(skin->isVisible());
        EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    }
}

TEST(MvSkin, OneSkinImagePerWindow)
{
    QWidget form;
    auto *label = new QLabel(&form);
    new TMvSkin(&form, "SkinA");
    // The second skin image takes the place of the first during construction. No event loop runs
    // before the search below, so a removal put off with deleteLater would still leave SkinA in
    // the list.
    new TMvSkin(&form, "SkinB");
    QStringList skins;
    // Walks all child widgets and sorts them out with dynamic_cast, which works from the C++ type
    // and needs no meta-object for the skin class.
    for (auto *w : form.findChildren<QWidget *>())
        if (dynamic_cast<TMvSkin *>(w) != nullptr)
            skins << w->objectName();
    EXPECT_EQ(skins, QStringList{"SkinB"});
    EXPECT_EQ(form.findChildren<QLabel *>().value(0), label) << "other controls stay";
}

TEST(MvSkin, DragMovesTheWindowOnlyWithTheLeftButtonAloneAndWhenMoveable)
{
    QWidget form;
    auto *skin = new TMvSkin(&form);
    skin->SetPicture(shapePicture());
    form.move(100, 100);
    // Sends one press at (3, 3) and one move to (8, 5), a shift of 5 right and 2 down. sendEvent
    // delivers at once, so the position can be checked straight after. There is no release; each
    // drag begins with a fresh press.
    auto drag = [&](Qt::KeyboardModifiers mods) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                          mods);
        QCoreApplication::sendEvent(skin, &press);
        // A move event has no button that caused it, so NoButton comes first and the held left
        // button is given in the button state.
        QMouseEvent move(QEvent::MouseMove, QPointF(8, 5), QPointF(8, 5), Qt::NoButton, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(skin, &move);
    };
    drag(Qt::NoModifier);
    // From (100, 100) the shift of (5, 2) gives (105, 102). The later drags, with Shift held or
    // Moveable off, must leave exactly this position.
    EXPECT_EQ(form.pos(), QPoint(105, 102));
    drag(Qt::ShiftModifier);
    EXPECT_EQ(form.pos(), QPoint(105, 102));
    skin->Moveable = false;
    drag(Qt::NoModifier);
    EXPECT_EQ(form.pos(), QPoint(105, 102));
}

TEST(MvSkin, PropertyBridgeSetsKnownPropertiesAndRefusesTheRest)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto *label = new QLabel(&form);
    label->setObjectName("Title");
    auto *skin = new TMvSkin(&form);
    // The cases run in order on one label, so a refused value must read back what an earlier case
    // set: "abc" leaves Width at 40 and the empty text leaves Left at 12. Paths that do not exist
    // or may not be set read back as empty. "TOP" shows that case does not matter.
    struct Case {
        const char *path, *value;
        bool ok;
        const char *readBack;
    } cases[] = {
        {"Left", "12", true, "12"},      {"TOP", "7", true, "7"},          {"Width", "40", true, "40"},
        {"Caption", "Hello", true, "Hello"}, {"Hint", "tip", true, "tip"}, {"Enabled", "false", true, "false"},
        {"Font.Size", "14", true, "14"}, {"Width", "abc", false, "40"},    {"Left", "", false, "12"},
        {"Name", "Other", false, ""},    {"Missing.Size", "3", false, ""}, {"Font.Missing", "3", false, ""},
        {"Font.Size.X", "3", false, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(skin->SetProperty(std::string("Title"), c.path, std::string(c.value)), c.ok) << c.path;
        EXPECT_EQ(skin->GetProperty(std::string("Title"), c.path), c.readBack) << c.path;
    }
    // The bridge finds controls by object name, so a Name that could be changed would cut the
    // control off from later calls.
    EXPECT_EQ(label->objectName(), "Title");
    EXPECT_FALSE(skin->SetProperty(std::string("Nobody"), "Left", std::string("1")));
    // The window itself is reached by its own object name, and its Caption is the window title.
    EXPECT_TRUE(skin->SetProperty(std::string("MainForm"), "Caption", std::string("Skinned")));
    EXPECT_EQ(form.windowTitle(), "Skinned");
}

TEST(MvSkin, UpdateControlsAppliesValuesAndStripPictures)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto *label = new QLabel(&form);
    label->setObjectName("Logo");
    auto *other = new QLabel(&form);
    other->setObjectName("Far");
    auto *skin = new TMvSkin(&form);
    TMvPicContainer strip;
    QImage pic(3, 2, QImage::Format_RGB32);
    pic.fill(0xFF00FF00u);
    ASSERT_TRUE(strip.AddBitmap(pic));

    // The arguments are window, window class, control, control class, property, type and value.
    // The first call also creates the window and control entries that the later ones add to.
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Logo", "TImage", "Left", "Integer", "21"));
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Logo", "TImage", "Hint", "String", ""));
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Logo", "TImage", "Picture", "TPicture", ""));
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Far", "TImage", "Picture", "TPicture", ""));
    // Naming the window as the control stores the property on the window entry itself, which is
    // why no control called MainForm may appear below.
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "MainForm", "TForm", "Caption", "String", "Win"));
    TMvSkinStruct &tree = skin->SkinDefinition();
    TMvSkinWindow &win = tree.WindowSlot(tree.IndexOfWindow("MainForm"));
    EXPECT_LT(win.IndexOfControl("MainForm"), 0) << "the window's own property made no control";
    win.SetPicContainer(&strip);
    win.ControlSlot(win.IndexOfControl("Logo")).AddPicIndex(0);
    // The strip holds one picture, so index 0 is the only one that exists. The "Far" label must
    // stay without a pixmap and must not stop the rest from being applied.
    win.ControlSlot(win.IndexOfControl("Far")).AddPicIndex(1); // beyond the strip: ignored
    label->setToolTip("kept");

    skin->UpdateControls();
    EXPECT_EQ(label->x(), 21);
    EXPECT_EQ(label->toolTip(), "kept") << "an empty value sets nothing";
    EXPECT_EQ(form.windowTitle(), "Win");
    ASSERT_FALSE(label->pixmap().isNull());
    EXPECT_EQ(label->pixmap().toImage().pixel(1, 1), 0xFF00FF00u);
    EXPECT_TRUE(other->pixmap().isNull());

    // The return value says whether the property was found, not whether it converted: "abc" is no
    // number, so the call succeeds and v keeps its 5.
    int32_t v = 5;
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Logo", "TImage", "Tag", "Integer", "abc"));
    EXPECT_TRUE(skin->FetchProperty("MainForm", "Logo", "Tag", v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(skin->FetchProperty("MainForm", "Nobody", "Caption", v)) << "falls back to the window's own";
    // Falling back to the window's own properties needs a known window; for an unknown one there
    // is nothing to search.
    EXPECT_FALSE(skin->FetchProperty("Other", "Logo", "Tag", v));
    // The tree keeps a plain pointer to the strip. The strip is declared after the form and so is
    // destroyed before it, hence the pointer is taken out first.
    win.SetPicContainer(nullptr);
}

TEST(MvSkin, HitTestReadsTheMaskInsideTheControlOnly)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto *button = new QLabel(&form);
    button->setObjectName("Knob");
    // The control is 4 x 4 but its picture only 3 x 3, which leaves a last column and row inside
    // the control that no mask pixel covers.
    button->setGeometry(10, 20, 4, 4);
    auto *skin = new TMvSkin(&form);
    TMvPicContainer strip;
    QImage pic(3, 3, QImage::Format_RGB32);
    pic.fill(0xFF0000FFu);
    QImage mask(3, 3, QImage::Format_RGB32);
    mask.fill(0xFF000000u);
    mask.setPixel(1, 1, 0xFFFFFFFFu); // transparent centre
    ASSERT_TRUE(strip.AddBitmap(pic, mask));
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Knob", "TImage", "Picture", "TPicture", ""));
    TMvSkinWindow &win = skin->SkinDefinition().WindowSlot(0);
    // The Picture property alone is not enough to be hit: without a strip there is no mask to
    // read.
    EXPECT_FALSE(skin->HitTestAt(button, QPoint(10, 20))) << "no strip yet";
    win.SetPicContainer(&strip);
    win.ControlSlot(win.IndexOfControl("Knob")).AddPicIndex(0);

    // Points are in window coordinates and the control's corner is taken off first: (12, 22) reads
    // mask pixel (2, 2), which is black and hits, while (11, 21) reads the white centre (1, 1).
    // (13, 20) gives x = 3, past the mask's last column 2.
    struct Case {
        QPoint at;
        bool hit;
    } cases[] = {
        {{10, 20}, true}, {{12, 22}, true}, {{11, 21}, false}, // opaque corners, transparent centre
        {{9, 20}, false}, {{10, 19}, false},                   // left of and above the control
        {{13, 20}, false}, {{10, 23}, false},                  // inside the control, beyond the 3 x 3 mask
        {{14, 24}, false},                                     // at the control's width and height
    };
    for (const Case &c : cases)
        EXPECT_EQ(skin->HitTestAt(button, c.at), c.hit) << c.at.x() << "," << c.at.y();
    win.SetPicContainer(nullptr);
}

TEST(MvSkin, SkinSavedAndLoadedFromAFileShapesANewWindow)
{
    QTemporaryDir dir;
    const std::string skinPath = dir.filePath("look.skn").toStdString();
    const QString bmpPath = dir.filePath("back.bmp");
    // Converted to 24-bit pixels for the bitmap that the background layer loads.
    QImage back = shapePicture().convertToFormat(QImage::Format_RGB888);
    ASSERT_TRUE(back.save(bmpPath, "BMP"));
    {
        // The saving window lives in its own block and is gone before the loading one is made, so
        // only the file can carry the picture over.
        QWidget form;
        form.setObjectName("MainForm");
        auto *skin = new TMvSkin(&form);
        TMvBackgroundLayer layer;
        layer.LoadFromFile(bmpPath.toStdString());
        ASSERT_FALSE(layer.GetEmpty());
        ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "MvSkin1", "TMvSkin", "Picture", "TPicture", ""));
        TMvSkinWindow &win = skin->SkinDefinition().WindowSlot(0);
        win.Layer = &layer;
        skin->SaveSkin(skinPath);
        // The tree holds a plain pointer to the layer, a local of this block that is destroyed
        // before the form. It is needed for SaveSkin only and is taken out right after.
        win.Layer = nullptr;
    }
    QWidget form;
    form.setObjectName("MainForm");
    auto *skin = new TMvSkin(&form);
    EXPECT_TRUE(skin->GetSkin(skinPath));
    // The new window was given no size or picture of its own, so 9 x 7 and the mask can only come
    // from the loaded file.
    EXPECT_EQ(form.size(), back.size());
    expectRegionMatches(back.convertToFormat(QImage::Format_RGB32), form.mask(), false);

    QWidget stranger;
    stranger.setObjectName("OtherForm");
    auto *other = new TMvSkin(&stranger);
    // Entries are matched by the window's object name, so a file without that name reports failure
    // to the caller.
    EXPECT_FALSE(other->GetSkin(skinPath)) << "no window of that name in the file";
}

TEST(MvSkin, PropertyBridgeSetsAnyPropertyTheSkinFileNames)
{
    QTemporaryDir dir;
    const std::string skinPath = dir.filePath("look.skn").toStdString();
    const QString bmpPath = dir.filePath("back.bmp");
    ASSERT_TRUE(shapePicture().convertToFormat(QImage::Format_RGB888).save(bmpPath, "BMP"));
    {
        QWidget form;
        form.setObjectName("MainForm");
        auto *skin = new TMvSkin(&form);
        TMvBackgroundLayer layer;
        layer.LoadFromFile(bmpPath.toStdString());
        // An ASSERT inside a lambda leaves only the lambda; a failed store is reported, but the
        // test goes on with the next one.
        auto store = [&](const char *control, const char *cls, const char *prop, const char *type, const char *value) {
            ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", control, cls, prop, type, std::string(value)));
        };
        store("MvSkin1", "TMvSkin", "Picture", "TPicture", "");
        store("Box", "TCheckBox", "Checked", "Boolean", "true");
        store("Box", "TCheckBox", "Cursor", "TCursor", "crHandPoint");
        store("Box", "TCheckBox", "Tag", "Integer", "42");
        store("Field", "TEdit", "Text", "String", "typed");
        store("Field", "TEdit", "ReadOnly", "Boolean", "true");
        // The limit of 9 is above the five letters of "typed" and the seven of "caption" further
        // down, so neither text is cut short, whichever of the two properties is applied first.
        store("Field", "TEdit", "MaxLength", "Integer", "9");
        skin->SkinDefinition().WindowSlot(0).Layer = &layer;
        skin->SaveSkin(skinPath);
        skin->SkinDefinition().WindowSlot(0).Layer = nullptr;
    }
    QWidget form;
    form.setObjectName("MainForm");
    auto *box = new QCheckBox(&form);
    box->setObjectName("Box");
    auto *field = new QLineEdit(&form);
    field->setObjectName("Field");
    auto *skin = new TMvSkin(&form);
    ASSERT_TRUE(skin->GetSkin(skinPath));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(field->text(), "typed");
    EXPECT_TRUE(field->isReadOnly());
    EXPECT_EQ(field->maxLength(), 9);

    // The rows build on each other: "maybe" must leave the false set just before it, an unknown
    // cursor name leaves crIBeam, and "x" leaves the 9 loaded from the file.
    const struct {
        const char *control, *path, *value;
        bool ok;
        const char *readBack;
    } cases[] = {
        {"Box", "Checked", "false", true, "false"},
        {"Box", "Checked", "maybe", false, "false"},
        {"Box", "Tag", "-7", true, "-7"},
        {"Box", "Cursor", "crIBeam", true, "crIBeam"},
        {"Box", "Cursor", "crNoSuchCursor", false, "crIBeam"},
        {"Field", "Caption", "caption", true, "caption"},
        {"Field", "MaxLength", "x", false, "9"},
        {"Field", "ObjectName", "Renamed", false, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(skin->SetProperty(std::string(c.control), c.path, std::string(c.value)), c.ok) << c.path << c.value;
        EXPECT_EQ(skin->GetProperty(std::string(c.control), c.path), c.readBack) << c.path << c.value;
    }
    // A QCheckBox has no Tag of its own in Qt, so the bridge has to keep the value for it. Read
    // again here, it has survived the cursor writes made in between.
    EXPECT_EQ(skin->GetProperty(std::string("Box"), "Tag"), "-7");
    EXPECT_EQ(box->objectName(), "Box");
}

TEST(MvSkin, AWindows1252SkinFileShowsItsTextAndIsSavedInTheSameCodePage)
{
    // A skin file laid out by hand: the window "Fenêtre" whose label "Title" has the caption
    // "Café", both in Windows-1252.
    const QByteArray app = QCoreApplication::applicationName().toLatin1();
    // Strings are stored as one length byte followed by the characters, without a terminator;
    // "Title" becomes 05 and five letters. One byte of length suits the short names used here.
    auto str = [](const QByteArray &s) { return char(s.size()) + s; };
    const QByteArray zeros(16, '\0');
    const QByteArray none = QByteArray::fromHex("FFFFFFFF00000000");
    // The heading is 16 characters padded with 16 spaces to 32 bytes. Counts are 16 bits, low byte
    // first: the window's 0000 0000 0100 reads as no properties, no events and one control, and
    // the control's 0100 0000 0000 as one property and nothing else. The escape in "Fen\xEAtre"
    // ends before the t, which is no hex digit.
    const QByteArray bytes = QByteArray("MV Skin File 1.0") + QByteArray(16, ' ') + QByteArray::fromHex("FFFFFFFF") +
                             str(app) + QByteArray::fromHex("0100") +
                             // window: no own properties or events, one control, no blocks
                             '\x01' + str("Fen\xEAtre") + str("TForm") + QByteArray::fromHex("000000000100") + none +
                             QByteArray::fromHex("0000") + none + none + none + zeros +
                             // control with one property, no events, no picture indexes
                             '\x02' + str("Title") + str("TLabel") + QByteArray::fromHex("010000000000") + zeros +
                             '\x03' + str("Caption") + str("String") + str("Caf\xE9") + zeros;
    QTemporaryDir dir;
    const QString path = dir.filePath("skin.msk");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QWidget form;
    // The name is given in Unicode, so the window is found only if byte EA was decoded as
    // Windows-1252 before the names were compared.
    form.setObjectName(QStringLiteral("Fen\u00EAtre"));
    auto *label = new QLabel(&form);
    label->setObjectName("Title");
    auto *skin = new TMvSkin(&form);
    skin->GetSkin(path.toStdString());
    EXPECT_EQ(label->text(), QStringLiteral("Caf\u00E9"));

    // Saved again, the texts are in Windows-1252 as they came.
    const QString again = dir.filePath("again.msk");
    skin->SaveSkin(again.toStdString());
    QFile f(again);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // The search includes the length byte, so it also checks that the length counts Windows-1252
    // bytes: 7 for "Fenêtre", where UTF-8 would need 8.
    EXPECT_TRUE(saved.contains(str("Fen\xEAtre")));
    EXPECT_TRUE(saved.contains(str("Caf\xE9")));
    // C3 A9 is how UTF-8 writes the é.
    EXPECT_FALSE(saved.contains("Caf\xC3\xA9"));
}

TEST(MvSkin, PropertyBridgeSetsColoursFontStylesAndPicturesOfButtonsAndImages)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto *label = new QLabel(&form);
    label->setObjectName("Title");
    auto *button = new QPushButton(&form);
    button->setObjectName("Play");
    auto *pro = new TProImage(&form);
    pro->setObjectName("Logo");
    auto *skin = new TMvSkin(&form);
    // Colour numbers hold red in the low byte: clRed reads back as 255, and 16711680 is 255 x
    // 65536, pure blue. A style set replaces the previous one, so bold is gone after italic and
    // strike-out are set. Spaces in the set are accepted but not written back.
    const struct {
        const char *path, *value;
        bool ok;
        const char *readBack;
    } cases[] = {
        {"Color", "clRed", true, "255"},
        {"Color", "$00FF00", true, "65280"},
        {"Color", "16711680", true, "16711680"},
        {"Color", "clNoSuchColour", false, "16711680"},
        {"Font.Color", "clLime", true, "65280"},
        {"Font.Style", "[fsBold,fsUnderline]", true, "[fsBold,fsUnderline]"},
        {"Font.Style", "[fsItalic, fsStrikeOut]", true, "[fsItalic,fsStrikeOut]"},
        {"Font.Style", "[fsWide]", false, "[fsItalic,fsStrikeOut]"},
        {"Font.Style", "[]", true, "[]"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(skin->SetProperty(std::string("Title"), c.path, std::string(c.value)), c.ok) << c.path << c.value;
        EXPECT_EQ(skin->GetProperty(std::string("Title"), c.path), c.readBack) << c.path << c.value;
    }
    // Qt paints a label's background colour only when this flag is on, so setting Color has to
    // switch it on too.
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_EQ(label->palette().color(label->backgroundRole()), QColor(0, 0, 255));
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(0, 255, 0));

    QImage pic(5, 4, QImage::Format_RGB32);
    pic.fill(0xFF336699u);
    for (const char *name : {"Play", "Logo"})
        EXPECT_TRUE(skin->SetProperty(std::string(name), "Picture", pic)) << name;
    EXPECT_FALSE(button->icon().isNull());
    // The icon size has to follow the picture, or the button would show it at the style's default
    // icon size.
    EXPECT_EQ(button->iconSize(), QSize(5, 4));
    // Brought to the format of pic first, so that the comparison is about pixels and not about how
    // the control stores them.
    EXPECT_EQ(pro->Picture().Image().convertToFormat(QImage::Format_RGB32), pic);

    // Numbers and booleans are stored as text.
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Title", "TLabel", "Tag", "Integer", int32_t(-12)));
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Title", "TLabel", "Ratio", "Double", 2.5));
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Title", "TLabel", "Visible", "Boolean", false));
    // In C++ a string literal converts to bool more readily than to std::string, so an overload
    // set without a const char pointer version could store "true" here. The check below expects
    // "text".
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Title", "TLabel", "Hint", "String", "text"));
    EXPECT_EQ(skin->FetchProperty("MainForm", "Title", "Tag")->PropertyValue, "-12");
    double ratio = 0;
    EXPECT_TRUE(skin->FetchProperty("MainForm", "Title", "Ratio", ratio));
    // 2.5 is exact in binary, so the trip through text can be compared with plain equality.
    EXPECT_EQ(ratio, 2.5);
    EXPECT_EQ(skin->FetchProperty("MainForm", "Title", "Visible")->PropertyValue, "false");
    EXPECT_EQ(skin->FetchProperty("MainForm", "Title", "Hint")->PropertyValue, "text");
}

TEST(MvSkin, PropertyPathsWalkObjectsToAnyDepth)
{
    QWidget form;
    form.setObjectName("MainForm");
    auto *label = new QLabel(&form);
    label->setObjectName("Title");
    auto *gauge = new Gauge(&form);
    gauge->setObjectName("Gauge");
    gauge->Inner.Nested = new Settings;
    // Parented to Inner, the third object is deleted when the gauge's member Inner is destroyed.
    gauge->Inner.Nested->setParent(&gauge->Inner);
    auto *skin = new TMvSkin(&form);
    // Options is Outer, one Inner step reaches the member Inner, two reach the object made above,
    // and a third meets its null pointer and is refused. An empty step, as in "Options..Level", is
    // refused as well and not skipped.
    const struct {
        const char *control, *path, *value;
        bool ok;
        const char *readBack;
    } cases[] = {
        {"Title", "Constraints.MaxWidth", "120", true, "120"},
        {"Title", "Constraints.MinHeight", "15", true, "15"},
        {"Title", "Constraints.MaxWidth", "0", true, "0"}, // no limit
        {"Title", "Constraints.MaxWidth", "-4", false, "0"},
        {"Title", "Constraints.Nothing", "1", false, ""},
        {"Title", "Font.Style", "[fsBold]", true, "[fsBold]"},
        {"Title", "Font.Size", "14", true, "14"},
        {"Title", "Font.Size.Other", "14", false, ""},
        {"Title", "Nothing.Size", "14", false, ""},
        {"Gauge", "Options.Level", "3", true, "3"},
        {"Gauge", "Options.Inner.Level", "4", true, "4"},
        {"Gauge", "Options.Inner.Inner.Level", "5", true, "5"},
        {"Gauge", "Options.Inner.Inner.Inner.Level", "6", false, ""},
        {"Gauge", "Options.Inner.Missing", "7", false, ""},
        {"Gauge", "Options..Level", "8", false, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(skin->SetProperty(std::string(c.control), c.path, std::string(c.value)), c.ok) << c.path << c.value;
        EXPECT_EQ(skin->GetProperty(std::string(c.control), c.path), c.readBack) << c.path << c.value;
    }
    // A stored MaxWidth of 0 stands for no limit, which in Qt is the largest widget size and not a
    // width of 0. The refused -4 must not have changed that.
    EXPECT_EQ(label->maximumWidth(), QWIDGETSIZE_MAX);
    EXPECT_EQ(label->minimumHeight(), 15);
    EXPECT_TRUE(label->font().bold());
    // Each depth got a different number, so a write that stopped one object too early or went one
    // too far would show.
    EXPECT_EQ(gauge->Outer.Level, 3);
    EXPECT_EQ(gauge->Inner.Level, 4);
    EXPECT_EQ(gauge->Inner.Nested->Level, 5);
    EXPECT_TRUE(skin->SetProperty(std::string("Title"), "Constraints.MaxWidth", std::string("50")));
    EXPECT_EQ(label->maximumWidth(), 50);
    // Stored in the tree, a nested path reaches its control when the skin is applied.
    ASSERT_TRUE(skin->StoreProperty("MainForm", "TForm", "Gauge", "TGauge", "Options.Inner.Level", "Integer", "9"));
    skin->UpdateControls();
    // Was 4 from the table above, so the 9 can only come from the stored property applied by
    // UpdateControls.
    EXPECT_EQ(gauge->Inner.Level, 9);
}

#include "MvSkinTest.moc"
