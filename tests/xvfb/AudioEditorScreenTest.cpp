// The audio editor used as a person would on a real X server: a 20 s section of four 5 s tones,
// Edit > "Audio Editor ...", the keys that mark 5 s to 10 s (a marker placed with Ctrl+B or Ctrl+E
// is selected and follows the position keys until Esc), Ctrl+X, OK and Save: the saved
// section is the first 5 s followed by the last 10 s, byte for byte; Ctrl+Z before OK brings the
// original back. Without a compositor the editor is a window shaped to its picture. A section of
// compressed audio is cut at the marked times.
#include "../conversion/OggTestSupport.h"
#include "../recorder/DocumentFixtures.h"
#include "ScreenTestSupport.h"
#include "XTestKeyboard.h"
#include "app/AudioEditForm.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/LectureFile.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int64_t kSecond = 88200; // 22050 Hz, 16-bit stereo

std::string tones()
{
    std::string audio;
    for (const double frequency : {440.0, 550.0, 660.0, 880.0})
        for (int i = 0; i < 5 * 22050; ++i) {
            const auto v = static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * frequency * i / 22050)));
            for (int channel = 0; channel < 2; ++channel) {
                audio.push_back(static_cast<char>(v & 0xFF));
                audio.push_back(static_cast<char>((v >> 8) & 0xFF));
            }
        }
    return audio;
}

// The audio part of a lecture file up to its directory.
std::string savedAudio(const std::string &file)
{
    const std::string bytes = fixture::read(file);
    if (bytes.size() < 16)
        return {};
    uint32_t audioEnd = 0;
    std::memcpy(&audioEnd, bytes.data() + bytes.size() - 12, 4);
    const std::string audioPart = bytes.substr(0, audioEnd);
    return audioPart.substr(0, audioPart.size() - 8 - 140);
}

void key(QWidget *w, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QTest::keyClick(w, static_cast<Qt::Key>(k), m, 80);
}

// A lecture file of one section, the four tones, written to docs and opened; its path.
std::string OpenTones(TKIVForm &form, const TempDir &docs)
{
    const std::string audio = tones();
    const std::string lecture = docs.file("tones.kiv");
    fixture::write(lecture, fixture::lecture(audio + fixture::header(MakePcmFormatWord(2, 16, 22050)) +
                                                 fixture::entry(1, 0, static_cast<uint32_t>(audio.size())),
                                             "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "", ""));
    form.OpenCassetteOrNew(lecture);
    return lecture;
}

} // namespace

TEST(AudioEditorScreen, CutFiveToTenSecondsSavesTheRestByteForByte)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    TempDir work, docs;
    ScopedScriptedDialogs boxes;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    OpenInTestFolders(form, docs.path(), work.path());
    const std::string audio = tones();
    const std::string lecture = OpenTones(form, docs);
    ASSERT_EQ(form.Doc().GetMessageEnd(), 20 * kSecond);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    bool shaped = false, layered = true, undone = false;
    std::vector<std::pair<bool, double>> markers;
    QImage shot;
    QTimer::singleShot(300, [&] {
        TAudioEditForm *editor = form.FAudioEditForm;
        if (!editor) {
            ADD_FAILURE() << "the editor is not open";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        layered = editor->Layered();
        shaped = !editor->mask().isEmpty();
        // Ctrl+B places the begin marker selected: it follows Alt+Down and Alt+Up until Esc.
        key(editor, Qt::Key_Down, Qt::AltModifier);
        key(editor, Qt::Key_B, Qt::ControlModifier);
        const AudioEditModel &m = editor->Model();
        markers.push_back({m.InIsSelected(), m.BeginTime()});
        key(editor, Qt::Key_Down, Qt::AltModifier);
        markers.push_back({m.InIsSelected(), m.BeginTime()});
        key(editor, Qt::Key_Up, Qt::AltModifier);
        markers.push_back({m.InIsSelected(), m.BeginTime()});
        key(editor, Qt::Key_Escape);
        key(editor, Qt::Key_Down, Qt::AltModifier);
        markers.push_back({m.InIsSelected(), m.BeginTime()});
        // Ctrl+E places the end marker selected; a second Ctrl+E clears it, a third places it again.
        key(editor, Qt::Key_E, Qt::ControlModifier);
        markers.push_back({m.OutIsSelected(), m.EndTime()});
        key(editor, Qt::Key_E, Qt::ControlModifier);
        markers.push_back({m.OutIsMarked(), m.EndTime()});
        key(editor, Qt::Key_E, Qt::ControlModifier);
        QTest::qWait(200);
        shot = editor->screen()->grabWindow(0, form.x(), form.y(), std::max(form.width(), editor->x() + 420 - form.x()),
                                            std::max(form.height(), editor->y() + 120 - form.y())).toImage();
        // Ctrl+Z after a cut gives the original back; the cut again, then OK.
        key(editor, Qt::Key_X, Qt::ControlModifier);
        key(editor, Qt::Key_Z, Qt::ControlModifier);
        undone = fixture::read(form.Doc().FTmpCassetteFileName).substr(0, audio.size()) == audio;
        key(editor, Qt::Key_X, Qt::ControlModifier);
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(388, 55), 80);
    });
    // Edit > "Audio Editor ..." as the menu item runs it.
    QAction *item = form.findChild<QAction *>(QStringLiteral("AudioEditor1"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_FALSE(form.FAudioEditForm);
    EXPECT_FALSE(layered);
    EXPECT_TRUE(shaped);
    EXPECT_TRUE(undone);
    const std::vector<std::pair<bool, double>> expected = {{true, 5},  {true, 10}, {true, 5},
                                                           {false, 5}, {true, 10}, {false, 20}};
    EXPECT_EQ(markers, expected);
    const QString keep = qEnvironmentVariable("QUORVEL_SCREENSHOT");
    if (!keep.isEmpty())
        shot.save(keep);
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(form.Doc().GetMessageEnd(), 15 * kSecond);

    form.Save1Click();
    EXPECT_EQ(savedAudio(lecture), audio.substr(0, 5 * kSecond) + audio.substr(10 * kSecond));
    form.Doc().CloseCassetteStream();
}

// Play Selection from the ruler's popup menu with only a begin marker at 18 s: the selection plays
// to the section's end and the transport stops there by itself. A drag on the ruler with the
// pointer then selects, as always, and plays nothing.
TEST(AudioEditorScreen, ADragAfterAPlayedSelectionRanToTheEndSelects)
{
    XTestKeyboard x;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x.Ok())
        GTEST_SKIP() << "needs an X server with XTest";
    TempDir work, docs;
    ScopedScriptedDialogs boxes;
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    OpenInTestFolders(form, docs.path(), work.path());
    const std::string lecture = OpenTones(form, docs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    bool playing = false, ranOut = false, selectionRunning = true;
    size_t opensBeforeDrag = 0, opensAfterDrag = 0;
    bool in = false, out = false;
    double begin = 0, end = 0, pixelsPerSecond = 0;
    QImage shot;
    QTimer::singleShot(300, [&] {
        TAudioEditForm *editor = form.FAudioEditForm;
        if (!editor) {
            ADD_FAILURE() << "the editor is not open";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        for (int i = 0; i < 3; ++i)
            key(editor, Qt::Key_Down, Qt::AltModifier);
        for (int i = 0; i < 3; ++i)
            key(editor, Qt::Key_Down, Qt::ControlModifier);
        key(editor, Qt::Key_B, Qt::ControlModifier);
        key(editor, Qt::Key_Escape);
        // A right click on the ruler, then "Play Selection" in the popup menu.
        const QPoint ruler = editor->mapToGlobal(QPoint(16 + 200, 100));
        x.Click(ruler.x(), ruler.y(), 3);
        if (!WaitFor([&] { return editor->PopupMenu1->isVisible(); })) {
            ADD_FAILURE() << "no popup menu";
            return;
        }
        QTest::qWait(150);
        const QPoint item =
            editor->PopupMenu1->mapToGlobal(editor->PopupMenu1->actionGeometry(editor->PlaySelection1).center());
        x.Click(item.x(), item.y());
        playing = WaitFor([&] { return form.FPlaying; });
        // The two seconds to the end play; the transport stops there.
        card.RunFor(2500);
        ranOut = WaitFor([&] { return !form.FPlaying; });
        QTest::qWait(700);
        selectionRunning = editor->PlaySelectionRunning();
        opensBeforeDrag = card.OutputOpens.size();
        // A drag from 50 to 150 pixels on the ruler, the button held ~80 ms at each end.
        const QPoint from = editor->mapToGlobal(QPoint(16 + 50, 100)), to = editor->mapToGlobal(QPoint(16 + 150, 100));
        x.MoveTo(from.x(), from.y());
        x.Button(true);
        QTest::qWait(80);
        for (int step = 1; step <= 10; ++step) {
            x.MoveTo(from.x() + (to.x() - from.x()) * step / 10, from.y());
            QTest::qWait(20);
        }
        QTest::qWait(80);
        x.Button(false);
        QTest::qWait(300);
        opensAfterDrag = card.OutputOpens.size();
        const AudioEditModel &m = editor->Model();
        in = m.InIsMarked();
        out = m.OutIsMarked();
        begin = m.BeginTime();
        end = m.EndTime();
        pixelsPerSecond = m.PixelsPerSecond();
        shot = editor->screen()->grabWindow(0, editor->x(), editor->y(), 420, 120).toImage();
        if (form.FPlaying)
            form.stopButtonClick();
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(388, 55), 80);
    });
    QAction *editorItem = form.findChild<QAction *>(QStringLiteral("AudioEditor1"));
    ASSERT_TRUE(editorItem);
    editorItem->trigger();
    const QString keep = qEnvironmentVariable("QUORVEL_SCREENSHOT");
    if (!keep.isEmpty())
        shot.save(keep);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(ranOut);
    EXPECT_FALSE(selectionRunning);
    EXPECT_EQ(opensAfterDrag, opensBeforeDrag) << "the drag played again";
    EXPECT_TRUE(in);
    EXPECT_TRUE(out);
    ASSERT_GT(pixelsPerSecond, 0);
    EXPECT_NEAR(begin * pixelsPerSecond, 50, 1.5);
    EXPECT_NEAR(end * pixelsPerSecond, 150, 1.5);
    EXPECT_TRUE(boxes->shown.empty());
    Audio::DeliverPending();
    form.Doc().CloseCassetteStream();
    card.Reset();
}

// A lecture file whose section is Ogg Vorbis (oggenc -q 3, mono 22.05 kHz, 6 s): Ctrl+Down
// twice, Ctrl+B, Esc, Ctrl+Down twice, Ctrl+E mark 2.0 s to 4.0 s; Ctrl+X, OK and Save. The saved
// section decodes to the audio before 2.0 s and after 4.0 s.
TEST(AudioEditorScreen, CutInACompressedSectionKeepsTheAudioOutsideTheSelection)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    TempDir work, docs;
    ScopedScriptedDialogs boxes;
    TKIVForm form;
    ASSERT_FALSE(form.Window.FStartFailed);
    OpenInTestFolders(form, docs.path(), work.path());
    const std::string ogg = fixture::read(QUORVEL_FIXTURES_DIR "/audioedit/q3_mono_22k.ogg");
    fixture::write(docs.file("original.ogg"), ogg);
    const auto original = oggtest::DecodeFile(docs.file("original.ogg"));
    ASSERT_EQ(original.Frames, 132300);
    const std::string lecture = docs.file("sweep.kiv");
    fixture::write(lecture, fixture::lecture(ogg + fixture::header(MakeOggFormatWord(3, 22050)) +
                                                 fixture::entry(1, 0, static_cast<uint32_t>(ogg.size())),
                                             "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "", ""));
    form.OpenCassetteOrNew(lecture);
    ASSERT_TRUE(form.Doc().CassTypeIsVorbis());
    ASSERT_EQ(form.Doc().GetMessageEnd(), static_cast<int64_t>(ogg.size()));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    double begin = 0, end = 0;
    QTimer::singleShot(300, [&] {
        TAudioEditForm *editor = form.FAudioEditForm;
        if (!editor) {
            ADD_FAILURE() << "the editor is not open";
            return;
        }
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
        for (int i = 0; i < 2; ++i)
            key(editor, Qt::Key_Down, Qt::ControlModifier);
        key(editor, Qt::Key_B, Qt::ControlModifier);
        key(editor, Qt::Key_Escape);
        for (int i = 0; i < 2; ++i)
            key(editor, Qt::Key_Down, Qt::ControlModifier);
        key(editor, Qt::Key_E, Qt::ControlModifier);
        begin = editor->Model().BeginTime();
        end = editor->Model().EndTime();
        key(editor, Qt::Key_X, Qt::ControlModifier);
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(388, 55), 80);
    });
    QAction *item = form.findChild<QAction *>(QStringLiteral("AudioEditor1"));
    ASSERT_TRUE(item);
    item->trigger();
    EXPECT_FALSE(form.FAudioEditForm);
    EXPECT_DOUBLE_EQ(begin, 2.0);
    EXPECT_DOUBLE_EQ(end, 4.0);
    EXPECT_TRUE(boxes->shown.empty());

    form.Save1Click();
    form.Doc().CloseCassetteStream();
    fixture::write(docs.file("saved.ogg"), savedAudio(lecture));
    const auto saved = oggtest::DecodeFile(docs.file("saved.ogg"));
    ASSERT_TRUE(saved.Ok);
    // The head matches the original up to 2.0 s and the tail from 4.0 s, each within a packet
    // (at most 512 samples here).
    auto matching = [&](bool fromEnd) {
        int64_t n = 0;
        while (n < saved.Frames && n < original.Frames) {
            const int64_t i = fromEnd ? saved.Frames - 1 - n : n, j = fromEnd ? original.Frames - 1 - n : n;
            if (std::memcmp(&saved.Pcm16[static_cast<size_t>(2 * i)], &original.Pcm16[static_cast<size_t>(2 * j)], 2)
                != 0)
                break;
            ++n;
        }
        return n;
    };
    EXPECT_NEAR(static_cast<double>(matching(false)), 44100.0, 512.0);
    EXPECT_NEAR(static_cast<double>(original.Frames - matching(true)), 88200.0, 512.0);
    EXPECT_NEAR(static_cast<double>(saved.Frames), 132300.0 - 44100.0, 3 * 512.0);
}
