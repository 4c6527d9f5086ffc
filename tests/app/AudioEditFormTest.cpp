// The audio editor window over a document of its own (no main window): its skin and shape, the
// double-click setting, the keys, playing and the popup, and cut and undo through its commands.
#include <gtest/gtest.h>

#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "base/SysUtils.h"
#include "app/AudioEditForm.h"
#include "app/AudioEditHost.h"
#include "app/AudioEditSkin.h"
#include "app/DblClickActionForm.h"
#include "FormFolders.h"
#include "app/KIVMainForm.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "recorder/DocumentAudio.h"
#include "recorder/LectureDocument.h"
#include "recorder/OggPlaySource.h"
#include "recorder/WorkingFiles.h"
#include "skins/TgaImage.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>

namespace {

constexpr int64_t kSecond = 88200; // 22050 Hz, 16-bit stereo

class FakeHost : public IAudioEditHost {
public:
    LectureDocument doc;
    bool playing = false, paused = false, autoRewind = true;
    int plays = 0, stops = 0, sectionChanges = 0;
    int64_t playedFrom = -1;
    std::map<std::string, std::string> settings;
    std::string skin;

    LectureDocument &Document() override { return doc; }
    bool Playing() override { return playing; }
    bool PlayPaused() override { return paused; }
    void Play() override
    {
        ++plays;
        playing = true;
        playedFrom = doc.GetCurrentPos();
    }
    void Stop() override
    {
        ++stops;
        playing = false;
    }
    bool DecodeOpen() override { return false; }
    bool AutoRewind() override { return autoRewind; }
    void SetAutoRewind(bool on) override { autoRewind = on; }
    std::string ReadSetting(const std::string &name) override { return settings[name]; }
    void WriteSetting(const std::string &name, const std::string &value) override { settings[name] = value; }
    std::string SkinFile() override { return skin; }
    void SectionChanged() override { ++sectionChanges; }
};

// A PCM document of 20 s at 22050 Hz, 16-bit stereo: section 1 from byte 0.
struct PcmDocument {
    TempDir dir;
    std::string folder = dir.path() + "/";
    std::string audio = fixture::audio(static_cast<size_t>(20 * kSecond), 5);
    std::string original;
    FakeHost host;

    PcmDocument()
    {
        original = audio + fixture::header(MakePcmFormatWord(2, 16, 22050)) + fixture::entry(1, 0, 20 * kSecond);
        fixture::write(WorkingFiles::Cassette(folder), original);
        LectureDocument &d = host.doc;
        d.FCassType = ctPCM;
        d.FCassetteIn = true;
        d.FTempFolder = folder;
        d.NameWorkingFiles();
        d.SetFormat({2, 22050, 16});
        d.FSectionCount = 1;
        d.SetSection(1, 0, 20 * kSecond);
        host.skin = std::string(QUORVEL_BIN_DIR) + "/Skin/Default/Editor.tga";
    }
    std::string cassette() const { return fixture::read(WorkingFiles::Cassette(folder)); }
};

void press(QWidget &w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&w, static_cast<Qt::Key>(key), modifiers);
}

} // namespace

TEST(AudioEditSkin, ItsPictureIsReadOrRefusedWithTheMessage)
{
    TempDir dir;
    int told = 0;
    auto tell = [&told](const QString &text) {
        EXPECT_EQ(text.toStdString(), "Only 32-bpp Uncompressed TGA files are supported!");
        ++told;
    };
    // The Default skin's picture: 420 x 120, with a transparent rounded edge.
    const QImage skin = AudioEditSkin::Load(QString::fromLatin1(QUORVEL_BIN_DIR "/Skin/Default/Editor.tga"), tell);
    ASSERT_FALSE(skin.isNull());
    EXPECT_EQ(skin.size(), QSize(420, 120));
    EXPECT_EQ(told, 0);
    const QRegion shape = AudioEditSkin::Shape(skin);
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(419, 119)));
    EXPECT_TRUE(shape.contains(QPoint(200, 60)));
    EXPECT_FALSE(shape.contains(QPoint(419, 60))); // a run to the last column stops short of it

    // A 24-bit picture: the message, no picture. A missing file: silent.
    std::string file = fixture::read(QUORVEL_BIN_DIR "/Skin/Default/Editor.tga");
    file[16] = 24;
    fixture::write(dir.file("24.tga"), file);
    EXPECT_TRUE(AudioEditSkin::Load(QString::fromStdString(dir.file("24.tga")), tell).isNull());
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(AudioEditSkin::Load(QString::fromStdString(dir.file("none.tga")), tell).isNull());
    EXPECT_EQ(told, 1);
    // Header and size disagree, or another size: refused without a message.
    file[16] = 32;
    fixture::write(dir.file("short.tga"), file.substr(0, file.size() / 2));
    EXPECT_TRUE(AudioEditSkin::Load(QString::fromStdString(dir.file("short.tga")), tell).isNull());
    QImage small(10, 10, QImage::Format_ARGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(TgaImage::SaveFile(small, QString::fromStdString(dir.file("small.tga"))));
    EXPECT_TRUE(AudioEditSkin::Load(QString::fromStdString(dir.file("small.tga")), tell).isNull());
    EXPECT_EQ(told, 1);
}

TEST(AudioEditForm, WithoutItsPictureItDrawsPlainlyAndOffscreenIsShaped)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    {
        TAudioEditForm editor(doc.host);
        EXPECT_TRUE(editor.SkinLoaded());
        EXPECT_FALSE(editor.Layered()); // no compositor here
        EXPECT_FALSE(editor.ShapeRegion().isEmpty());
        EXPECT_EQ(editor.size(), QSize(420, 120));
    }
    doc.host.skin = doc.folder + "missing.tga";
    TAudioEditForm editor(doc.host);
    EXPECT_FALSE(editor.SkinLoaded());
    EXPECT_TRUE(editor.ShapeRegion().isEmpty());
    editor.SetTotalTime(20);
    EXPECT_FALSE(editor.grab().isNull());
    EXPECT_TRUE(boxes->shown.empty());
}

namespace {

void sendMouse(QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

QImage skinPicture(const char *name)
{
    return QImage(QString::fromLatin1(QUORVEL_BIN_DIR "/Skin/Default/") + QLatin1String(name))
        .convertToFormat(QImage::Format_ARGB32);
}

// Pixels of the window at (x, y) that differ from the opaque pixels of the picture.
int differing(const QImage &shot, const QImage &picture, int x, int y, QRect part = {})
{
    if (part.isNull())
        part = picture.rect();
    int count = 0;
    for (int py = part.top(); py <= part.bottom(); ++py)
        for (int px = part.left(); px <= part.right(); ++px)
            if (qAlpha(picture.pixel(px, py)) == 255
                && (shot.pixel(x + px, y + py) & 0xFFFFFF) != (picture.pixel(px, py) & 0xFFFFFF))
                ++count;
    return count;
}

} // namespace

TEST(AudioEditForm, APressedButtonShowsItsPressedPicture)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    TAudioEditForm editor(doc.host);
    editor.SetTotalTime(20);
    editor.Model().MarkBegin(); // the cut button presses only with a marker placed
    const struct {
        const char *picture;
        QRect place;
    } buttons[] = {{"Editor5sMinusDown.png", {8, 0, 56, 32}},     {"Editor5sPlusDown.png", {64, 0, 56, 32}},
                   {"EditorPlayDown.png", {125, 8, 40, 28}},      {"EditorStopDown.png", {165, 8, 40, 28}},
                   {"EditorRewindDown.png", {205, 8, 40, 28}},    {"EditorForwardDown.png", {245, 8, 40, 28}},
                   {"EditorMarkBeginDown.png", {125, 41, 60, 28}}, {"EditorMarkEndDown.png", {185, 41, 60, 28}},
                   {"EditorCutDown.png", {245, 41, 60, 28}},      {"EditorUndoDown.png", {305, 41, 60, 28}}};
    const QPoint away(3, 60);
    for (const auto &b : buttons) {
        SCOPED_TRACE(b.picture);
        const QImage picture = skinPicture(b.picture);
        ASSERT_EQ(picture.size(), b.place.size());
        const QImage up = editor.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(differing(up, picture, b.place.x(), b.place.y()), 50);
        sendMouse(editor, QEvent::MouseButtonPress, b.place.center(), Qt::LeftButton);
        const QImage down = editor.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(differing(down, picture, b.place.x(), b.place.y()), 0);
        sendMouse(editor, QEvent::MouseButtonRelease, away, Qt::NoButton);
        const QImage again = editor.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_GT(differing(again, picture, b.place.x(), b.place.y()), 50);
    }
    // The OK button shows its lit picture while the mouse is over it, and not after it leaves.
    const QImage ok = skinPicture("EditorOKOver.png");
    const QRect okPlace(365, 41, 47, 28);
    sendMouse(editor, QEvent::MouseMove, okPlace.center(), Qt::NoButton);
    EXPECT_EQ(differing(editor.grab().toImage().convertToFormat(QImage::Format_ARGB32), ok, 365, 41), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&editor, &leave);
    EXPECT_GT(differing(editor.grab().toImage().convertToFormat(QImage::Format_ARGB32), ok, 365, 41), 50);
    EXPECT_TRUE(boxes->shown.empty());
}

TEST(AudioEditForm, TheBarIsDrawnFromItsPicturesWithTheSelectionInTheSelectedOne)
{
    PcmDocument doc;
    TAudioEditForm editor(doc.host);
    editor.SetTotalTime(38.7); // 10 pixels a second
    editor.Model().PlaceBegin(100, 10);
    editor.Model().PlaceEnd(250, 25);
    const QImage bar = skinPicture("EditorBar.png");
    const QImage selected = skinPicture("EditorBarSelected.png");
    ASSERT_EQ(bar.size(), QSize(386, 11));
    ASSERT_EQ(selected.size(), QSize(386, 11));
    const QImage shot = editor.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The position mark covers the bar from its third row, the markers' lines its columns 100 and
    // 250: compare the two rows above the mark, beside the lines.
    EXPECT_EQ(differing(shot, selected, 16, 101, QRect(102, 0, 146, 2)), 0);
    EXPECT_EQ(differing(shot, bar, 16, 101, QRect(0, 0, 98, 2)), 0);
    EXPECT_EQ(differing(shot, bar, 16, 101, QRect(253, 0, 133, 2)), 0);
    EXPECT_GT(differing(shot, bar, 16, 101, QRect(102, 0, 146, 2)), 250);
}

TEST(AudioEditSkin, TheTranslucentBarTakesTheSkinsAlpha)
{
    QImage skin(420, 120, QImage::Format_ARGB32);
    skin.fill(qRgba(0, 0, 0, 255));
    skin.setPixel(20, 101, qRgba(0, 0, 0, 128));
    skin.setPixel(21, 101, qRgba(0, 0, 0, 0));
    QImage picture(386, 11, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 100, 50));
    const QImage out = AudioEditSkin::WithSkinAlpha(picture, skin, 16, 101);
    ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    const auto raw = [&out](int x, int y) { return reinterpret_cast<const QRgb *>(out.constScanLine(y))[x]; };
    EXPECT_EQ(raw(0, 0), qRgba(200, 100, 50, 255));
    EXPECT_EQ(qAlpha(raw(4, 0)), 128);
    EXPECT_NEAR(qRed(raw(4, 0)), 100, 1);
    EXPECT_NEAR(qGreen(raw(4, 0)), 50, 1);
    EXPECT_EQ(raw(5, 0), 0u);
}

TEST(AudioEditForm, DoubleClickActionSettingAndAutoRewind)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    const struct {
        const char *stored;
        int action;
        const char *written;
    } cases[] = {{"None", 0, "None"}, {"Play", 1, "Play"}, {"", 2, "Clear"}, {"Other", 2, "Clear"}};
    for (const auto &c : cases) {
        doc.host.settings["DoubleClickAction"] = c.stored;
        doc.host.autoRewind = true;
        {
            TAudioEditForm editor(doc.host);
            EXPECT_EQ(editor.DoubleClickAction(), c.action);
            EXPECT_FALSE(doc.host.autoRewind); // off while the editor is open
        }
        EXPECT_TRUE(doc.host.autoRewind);
        EXPECT_EQ(doc.host.settings["DoubleClickAction"], c.written);
    }
    // The dialog takes the checked choice whether it is closed with Ok or with Esc.
    TAudioEditForm editor(doc.host);
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        editor.SetDoubleClickAction(2);
        QTimer::singleShot(0, [key] {
            auto *dialog = qobject_cast<TDblClickActionForm *>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            dialog->rbPlay->setChecked(true);
            QTest::keyClick(dialog, static_cast<Qt::Key>(key));
        });
        editor.DoubleClickAction1Click();
        EXPECT_EQ(editor.DoubleClickAction(), 1);
    }
}

TEST(AudioEditForm, KeysMoveThePositionAndTheSelection)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    TAudioEditForm editor(doc.host);
    editor.SetTotalTime(20);
    editor.show();
    AudioEditModel &m = editor.Model();
    press(editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(m.CurTime(), 5);
    EXPECT_EQ(doc.host.doc.GetCurrentPos(), 5 * kSecond);
    press(editor, Qt::Key_Down, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(m.CurTime(), 15);
    press(editor, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(m.CurTime(), 14);
    const int pixel = m.CurPos();
    press(editor, Qt::Key_Up);
    EXPECT_EQ(m.CurPos(), pixel - 1);
    press(editor, Qt::Key_PageUp);
    EXPECT_DOUBLE_EQ(m.CurTime(), 0);
    // Shift with Down: the selection end moves a pixel at a time; releasing Shift finishes it.
    QTest::keyPress(&editor, Qt::Key_Shift);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
        QApplication::sendEvent(&editor, &down);
    }
    EXPECT_EQ(m.UserEndPos(), 3);
    QTest::keyRelease(&editor, Qt::Key_Shift);
    EXPECT_TRUE(m.InIsMarked());
    EXPECT_TRUE(m.OutIsMarked());
    EXPECT_EQ(m.EndPixel(), 3);
    press(editor, Qt::Key_Escape);
    EXPECT_FALSE(m.InIsSelected());
    // Typing a time beyond the section shows the section's length.
    editor.mskEdPosition->setFocus();
    editor.mskEdPosition->selectAll();
    QTest::keyClicks(editor.mskEdPosition, "99999999");
    EXPECT_EQ(editor.mskEdPosition->text().toStdString(), "00:00:20.0");
    EXPECT_DOUBLE_EQ(m.CurTime(), 20);
}

// While a selection is being made the position mark stops blinking and stays shown, whether the
// selection began with the mouse, with Shift, or with Shift and an arrow or Page Up/Down (in the
// window or in the position field); once it is finished the mark blinks again.
TEST(AudioEditForm, TheMarkStandsShownWhileASelectionIsMade)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    TAudioEditForm editor(doc.host);
    editor.SetTotalTime(38.7); // 10 pixels a second
    editor.show();
    // Mouse events on the ruler, x pixels from its start.
    const auto mouse = [&editor](QEvent::Type type, int x) {
        sendMouse(editor, type, QPoint(16 + x, 100), type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
    };
    const auto shiftKey = [&editor](QWidget *target, int key) {
        return [&editor, target, key] {
            QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
            QApplication::sendEvent(target ? target : &editor, &shift);
            if (key != Qt::Key_Shift) {
                QKeyEvent step(QEvent::KeyPress, key, Qt::ShiftModifier);
                QApplication::sendEvent(target ? target : &editor, &step);
            }
        };
    };
    const auto releaseShift = [&editor](QWidget *target) {
        return [&editor, target] {
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
            QApplication::sendEvent(target ? target : &editor, &up);
        };
    };
    const struct {
        const char *what;
        std::function<void()> start, finish;
    } cases[] = {
        {"the mouse", [&] { mouse(QEvent::MouseButtonPress, 100); }, [&] { mouse(QEvent::MouseButtonRelease, 150); }},
        {"Shift", shiftKey(nullptr, Qt::Key_Shift), releaseShift(nullptr)},
        {"Shift with Down", shiftKey(nullptr, Qt::Key_Down), releaseShift(nullptr)},
        {"Shift with Up", shiftKey(nullptr, Qt::Key_Up), releaseShift(nullptr)},
        {"Shift with Page Down", shiftKey(nullptr, Qt::Key_PageDown), releaseShift(nullptr)},
        {"Shift with Page Up", shiftKey(nullptr, Qt::Key_PageUp), releaseShift(nullptr)},
        {"Shift with Down in the position field", shiftKey(editor.mskEdPosition, Qt::Key_Down),
         releaseShift(editor.mskEdPosition)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        editor.Model().GoToTime(20);
        // A blink has hidden the mark.
        if (editor.PositionMarkVisible())
            editor.AudioPosTimerTimer();
        ASSERT_FALSE(editor.PositionMarkVisible());
        ASSERT_TRUE(editor.AudioPosTimer->isActive());
        c.start();
        EXPECT_TRUE(editor.PositionMarkVisible());
        EXPECT_FALSE(editor.AudioPosTimer->isActive()) << "the mark still blinks";
        c.finish();
        EXPECT_TRUE(editor.AudioPosTimer->isActive()) << "the mark does not blink again";
        EXPECT_EQ(editor.AudioPosTimer->interval(), 500);
    }
}

TEST(AudioEditForm, PlayingFromThePositionAndPlayingTheSelection)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    TAudioEditForm editor(doc.host);
    editor.SetTotalTime(20);
    editor.show();
    AudioEditModel &m = editor.Model();
    // At the end, Play starts from the beginning.
    press(editor, Qt::Key_PageDown);
    press(editor, Qt::Key_Space);
    EXPECT_EQ(doc.host.plays, 1);
    EXPECT_EQ(doc.host.playedFrom, 0);
    // While playing, keys other than Enter and Space are ignored; Space stops.
    press(editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(m.CurTime(), 0);
    press(editor, Qt::Key_Space);
    EXPECT_EQ(doc.host.stops, 1);
    // A selection with only a begin marker plays to the end and stops there.
    doc.host.doc.SetCurrentPos(0);
    m.GoToTime(15);
    m.MarkBegin();
    // A selection begun with Shift and not finished gives way, as it does to Play: anchor and
    // end stand at the position.
    QTest::keyPress(&editor, Qt::Key_Shift);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::ShiftModifier);
        QApplication::sendEvent(&editor, &down);
    }
    editor.PopupMenu1Popup();
    EXPECT_TRUE(editor.PlaySelection1->isEnabled());
    editor.PlaySelection1Click();
    EXPECT_EQ(doc.host.playedFrom, 15 * kSecond);
    EXPECT_TRUE(editor.PlaySelectionRunning());
    EXPECT_EQ(m.UserStartPos(), m.CurPos());
    EXPECT_EQ(m.UserEndPos(), m.CurPos());
    EXPECT_EQ(m.MarkWidth(), 2);
    QTest::keyRelease(&editor, Qt::Key_Shift);
    doc.host.doc.SetCurrentPos(20 * kSecond);
    editor.AudioPosTimerTimer();
    EXPECT_EQ(doc.host.stops, 2);
    EXPECT_FALSE(editor.PlaySelectionRunning());
    EXPECT_DOUBLE_EQ(m.CurTime(), 20);
    // The main window does not stay at the section's end: it goes back to where playing began.
    EXPECT_EQ(doc.host.doc.GetCurrentPos(), 15 * kSecond);
}

TEST(AudioEditForm, PopupItemsFollowTheMarkers)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    TAudioEditForm editor(doc.host);
    editor.SetTotalTime(20);
    auto states = [&editor] {
        editor.PopupMenu1Popup();
        std::string s;
        for (QAction *a : {editor.PlaySelection1, editor.MarkBeginPosition1, editor.MarkEndPosition1,
                           editor.ClearBeginMarker1, editor.ClearEndMarker1, editor.ClearMarkers1,
                           editor.ActivateBeginMarker1, editor.ActivateEndMarker1, editor.DeselectMarker1,
                           editor.DoubleClickAction1})
            s += a->isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(states(), "0110000001");
    editor.Model().GoToTime(2);
    editor.Model().MarkBegin(); // placed and selected
    EXPECT_EQ(states(), "1111010011");
    editor.Model().DeselectMarkers();
    EXPECT_EQ(states(), "1111011001");
    editor.Model().SetInIsSelected(true);
    EXPECT_EQ(states(), "1111010011");
    doc.host.playing = true; // playing: no play selection, no selecting
    EXPECT_EQ(states(), "0111010011");
    EXPECT_EQ(editor.PopupMenu1->defaultAction(), editor.ClearMarkers1);
}

TEST(AudioEditForm, CutAndUndoThroughTheKeys)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    TAudioEditForm editor(doc.host);
    editor.SetTotalTime(20);
    editor.show();
    // Alt+Down, Ctrl+B, Esc, Alt+Down, Ctrl+E, Ctrl+X: 5 s to 10 s go.
    press(editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(editor.ShortCut(Qt::Key_B, Qt::ControlModifier));
    press(editor, Qt::Key_Escape);
    press(editor, Qt::Key_Down, Qt::AltModifier);
    press(editor, Qt::Key_E, Qt::ControlModifier);
    press(editor, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(editor.CutDone());
    std::string expected = doc.audio;
    expected.erase(5 * kSecond, 5 * kSecond);
    EXPECT_EQ(doc.cassette(), expected + fixture::header(MakePcmFormatWord(2, 16, 22050)) + fixture::entry(1, 0, 15 * kSecond));
    EXPECT_EQ(doc.host.doc.GetMessageEnd(), 15 * kSecond);
    EXPECT_DOUBLE_EQ(editor.Model().TotalTime(), 15);
    EXPECT_FALSE(editor.Model().AnyMarked());
    EXPECT_EQ(doc.host.sectionChanges, 1);
    // Ctrl+Z brings the section back byte for byte, with its markers; a second Ctrl+Z does nothing.
    press(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.cassette(), doc.original);
    EXPECT_EQ(doc.host.doc.GetMessageEnd(), 20 * kSecond);
    EXPECT_TRUE(editor.Model().InIsMarked());
    EXPECT_DOUBLE_EQ(editor.Model().BeginTime(), 5);
    EXPECT_DOUBLE_EQ(editor.Model().EndTime(), 10);
    press(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc.cassette(), doc.original);
    // Closing after a cut puts the position at the section start and marks the document changed.
    press(editor, Qt::Key_X, Qt::ControlModifier);
    doc.host.doc.SetCurrentPos(3 * kSecond);
    editor.mRegOkClick();
    EXPECT_EQ(doc.host.doc.GetCurrentPos(), 0);
    EXPECT_TRUE(doc.host.doc.FModified);
    EXPECT_TRUE(boxes->shown.empty());
}

class AudioEditorCommand : public WindowInTestFolders {};

TEST_F(AudioEditorCommand, AnEmptySectionOpensNoEditor)
{
    // A new document has no audio: the command returns at once (a window would wait here).
    ASSERT_EQ(form->Doc().GetMessageEnd(), form->Doc().GetMessageStart());
    bool opened = false;
    QTimer::singleShot(500, [&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    form->AudioEditor1Click();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(form->FAudioEditForm);
    EXPECT_FALSE(form->AudioEditorShortCut(Qt::Key_X, Qt::ControlModifier));
}

TEST(AudioEditForm, DraggingOnTheRulerSelectsAndADoubleClickClears)
{
    ScopedScriptedDialogs boxes;
    PcmDocument doc;
    TAudioEditForm editor(doc.host);
    editor.SetTotalTime(38.7); // 10 pixels a second
    editor.show();
    auto send = [&editor](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF at(x, 100);
        QMouseEvent event(type, at, editor.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(&editor, &event);
    };
    AudioEditModel &m = editor.Model();
    // Two pixels: no markers; the position goes to where the drag began.
    send(QEvent::MouseButtonPress, 16 + 50, Qt::LeftButton);
    send(QEvent::MouseMove, 16 + 52, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 16 + 52, Qt::NoButton);
    EXPECT_FALSE(m.AnyMarked());
    EXPECT_EQ(m.CurPos(), 50);
    EXPECT_EQ(doc.host.doc.GetCurrentPos(), 5 * kSecond);
    // Dragged leftwards from 10 s to 5 s: both markers, the range 5 s .. 10 s.
    send(QEvent::MouseButtonPress, 16 + 100, Qt::LeftButton);
    send(QEvent::MouseMove, 16 + 70, Qt::LeftButton);
    send(QEvent::MouseMove, 16 + 50, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 16 + 50, Qt::NoButton);
    EXPECT_TRUE(m.InIsMarked());
    EXPECT_TRUE(m.OutIsMarked());
    EXPECT_NEAR(m.BeginTime(), 5, 1e-9);
    EXPECT_NEAR(m.EndTime(), 10, 1e-9);
    // The default double-click action clears the markers.
    send(QEvent::MouseButtonDblClick, 16 + 80, Qt::LeftButton);
    EXPECT_FALSE(m.AnyMarked());
}

// Play Selection, from the menu or by a double click whose action is Play, runs to the section's
// end and the transport stops by itself: the next drag on the ruler selects, as any drag does,
// instead of playing the old selection again.
TEST(AudioEditForm, APlayedSelectionThatRanToTheEndLeavesTheNextDragToSelect)
{
    ScopedScriptedDialogs boxes;
    for (const bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double click" : "menu");
        PcmDocument doc;
        TAudioEditForm editor(doc.host);
        editor.SetTotalTime(20);
        editor.show();
        auto send = [&editor](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            const QPointF at(16 + x, 100);
            QMouseEvent event(type, at, editor.mapToGlobal(at),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(&editor, &event);
        };
        AudioEditModel &m = editor.Model();
        m.GoToTime(15);
        m.MarkBegin(); // a selection from 15 s to the end
        if (doubleClick) {
            editor.SetDoubleClickAction(1);
            send(QEvent::MouseButtonPress, 40, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, 40, Qt::NoButton);
            send(QEvent::MouseButtonDblClick, 40, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, 40, Qt::NoButton);
        } else {
            editor.PlaySelection1Click();
        }
        ASSERT_EQ(doc.host.plays, 1);
        EXPECT_EQ(doc.host.playedFrom, 15 * kSecond);
        // The transport runs out at the section's end.
        doc.host.playing = false;
        doc.host.doc.SetCurrentPos(20 * kSecond);
        editor.AudioPosTimerTimer();
        EXPECT_FALSE(editor.PlaySelectionRunning());

        send(QEvent::MouseButtonPress, 50, Qt::LeftButton);
        send(QEvent::MouseMove, 80, Qt::LeftButton);
        send(QEvent::MouseMove, 100, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, 100, Qt::NoButton);
        EXPECT_EQ(doc.host.plays, 1);
        EXPECT_TRUE(m.InIsMarked());
        EXPECT_TRUE(m.OutIsMarked());
        EXPECT_NEAR(m.BeginTime(), 50 / m.PixelsPerSecond(), 1e-9);
        EXPECT_NEAR(m.EndTime(), 100 / m.PixelsPerSecond(), 1e-9);
    }
    EXPECT_TRUE(boxes->shown.empty());
}

// A 7.66 s section of three audio pages (oggenc -q -1, mono 8 kHz, 12 kbit/s): 2.0 s to 4.0 s
// are marked with the keys, played and cut. The player starts at the begin marker's sample, and
// the cut keeps the audio before 2.0 s and after 4.0 s, each within one packet of its marker.
TEST(AudioEditForm, CutAndUndoInACompressedSection)
{
    ScopedScriptedDialogs boxes;
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string section = WorkingFiles::SectionFile(folder, 1);
    const std::string original = fixture::read(QUORVEL_FIXTURES_DIR "/audioedit/q-1_mono_8k.ogg");
    fixture::write(section, original);
    const auto decoded = oggtest::DecodeFile(section);
    ASSERT_EQ(decoded.Frames, 61280);
    const uint32_t word = MakeOggFormatWord(0, 8000);
    WriteFooterFileEntry(WorkingFiles::Footer(folder), 1, 0, static_cast<int64_t>(original.size()), word, "1%a");
    FakeHost host;
    LectureDocument &d = host.doc;
    d.FCassType = ctOgg;
    d.FCassetteIn = true;
    d.FTempFolder = folder;
    d.NameWorkingFiles();
    d.SetFormat({1, 8000, 16});
    d.FSectionCount = 1;
    d.SetSection(1, 0, static_cast<int64_t>(original.size()));
    host.skin = std::string(QUORVEL_BIN_DIR) + "/Skin/Default/Editor.tga";
    TAudioEditForm editor(host);
    editor.SetTotalTime(d.VorbisRawBytesToSeconds(d.GetMessageEnd()));
    editor.show();
    EXPECT_NEAR(editor.Model().TotalTime(), 7.66, 0.01);
    for (const int key : {0, 0, int('B'), 27, 0, 0, int('E')}) {
        if (key == 0)
            press(editor, Qt::Key_Down, Qt::ControlModifier);
        else if (key == 27)
            press(editor, Qt::Key_Escape);
        else
            press(editor, key, Qt::ControlModifier);
    }
    ASSERT_DOUBLE_EQ(editor.Model().BeginTime(), 2.0);
    ASSERT_DOUBLE_EQ(editor.Model().EndTime(), 4.0);

    // Play Selection: the player's first samples are those at 2.0 s.
    editor.PlaySelection1Click();
    ASSERT_EQ(host.plays, 1);
    {
        OggPlaySource source;
        TWaveFormat format = d.Format();
        ASSERT_TRUE(source.Open(section, format));
        int64_t readPos = host.playedFrom;
        bool last = false;
        const auto block = source.NextBlock(readPos, last);
        ASSERT_TRUE(block);
        ASSERT_GE(block->Data.size(), 800u);
        EXPECT_TRUE(std::equal(block->Data.begin(), block->Data.begin() + 800, decoded.Pcm16.begin() + 2 * 16000));
    }
    editor.mRegPauseClick();
    d.SetCurrentPos(0);

    press(editor, Qt::Key_X, Qt::ControlModifier);
    ASSERT_TRUE(editor.CutDone()) << (boxes->shown.empty() ? "" : boxes->shown.back().text.toStdString());
    // The cut's gauge is blue, as every gauge of a job on compressed audio.
    EXPECT_EQ(boxes->progressCaptions, std::vector<std::string>{"Cutting..."});
    EXPECT_EQ(boxes->progressColours, std::vector<uint32_t>{ProgressBlue});
    EXPECT_EQ(d.GetMessageEnd(), FileSizeOf(section));
    const auto after = oggtest::DecodeFile(section);
    auto matching = [&](bool fromEnd) {
        int64_t n = 0;
        while (n < after.Frames && n < decoded.Frames) {
            const int64_t i = fromEnd ? after.Frames - 1 - n : n, j = fromEnd ? decoded.Frames - 1 - n : n;
            if (std::memcmp(&after.Pcm16[static_cast<size_t>(2 * i)], &decoded.Pcm16[static_cast<size_t>(2 * j)], 2)
                != 0)
                break;
            ++n;
        }
        return n;
    };
    // One packet here is at most 256 samples (half a long block of 512).
    EXPECT_NEAR(static_cast<double>(matching(false)), 16000.0, 256.0);
    EXPECT_NEAR(static_cast<double>(decoded.Frames - matching(true)), 32000.0, 256.0);
    EXPECT_NEAR(editor.Model().TotalTime(), static_cast<double>(after.Frames) / 8000, 0.01);
    EXPECT_NEAR(editor.Model().TotalTime(), 5.66, 0.1);
    press(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(fixture::read(section), original);
    EXPECT_EQ(d.GetMessageEnd(), static_cast<int64_t>(original.size()));
    EXPECT_TRUE(boxes->shown.empty());
}

// A compressed section whose byte rate cannot be measured: while playing, the editor's position is
// the main window's share of the section's bytes on the ruler; Stop takes the edit's time.
TEST(AudioEditForm, ACompressedSectionWithoutAByteRateFollowsTheShareOfItsBytes)
{
    struct NoProbe : IOggSectionProbe {
        bool Available() const override { return false; }
        bool Totals(const std::string &, int64_t &, double &) override { return false; }
    } probe;
    OggSectionProbe::Install(&probe);
    struct Restore {
        ~Restore() { OggSectionProbe::Install(nullptr); }
    } restore;
    ScopedScriptedDialogs boxes;
    TempDir dir;
    const std::string folder = dir.path() + "/";
    const std::string original = fixture::read(QUORVEL_FIXTURES_DIR "/audioedit/q-1_mono_8k.ogg");
    fixture::write(WorkingFiles::SectionFile(folder, 1), original);
    const auto size = static_cast<int64_t>(original.size());
    WriteFooterFileEntry(WorkingFiles::Footer(folder), 1, 0, size, MakeOggFormatWord(0, 8000), "1%a");
    FakeHost host;
    LectureDocument &d = host.doc;
    d.FCassType = ctOgg;
    d.FCassetteIn = true;
    d.FTempFolder = folder;
    d.NameWorkingFiles();
    d.SetFormat({1, 8000, 16});
    d.FSectionCount = 1;
    d.SetSection(1, 0, size);
    TAudioEditForm editor(host);
    editor.SetTotalTime(7.66);
    editor.show();
    host.playing = true;
    d.SetCurrentPos(size / 2);
    editor.AudioPosTimerTimer();
    EXPECT_EQ(editor.Model().CurPos(), static_cast<int>(size / 2 * 387 / size));
    const std::string shown = editor.mskEdPosition->text().toStdString();
    editor.mRegPauseClick();
    EXPECT_DOUBLE_EQ(editor.Model().CurTime(), AudioEditTime::Parse(shown));
}
