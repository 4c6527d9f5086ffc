// The audio editor used as a person would on a real X server: a 20 s section of four 5 s tones,
// Edit > "Audio Editor ...", the keys that mark 5 s to 10 s, Ctrl+X, OK and Save: the saved
// section is the first 5 s followed by the last 10 s, byte for byte; Ctrl+Z before OK brings the
// original back. Without a compositor the editor is a window shaped to its picture.
#include "../recorder/DocumentFixtures.h"
#include "app/AudioEditForm.h"
#include "app/FormFolders.h"
#include "app/KIVMainForm.h"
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
    const std::string lecture = docs.file("tones.kiv");
    fixture::write(lecture, fixture::lecture(audio + fixture::header(MakePcmFormatWord(2, 16, 22050)) +
                                                 fixture::entry(1, 0, static_cast<uint32_t>(audio.size())),
                                             "Physics\r\n39146\r\nOptics\r\nDr. Who\r\n", "", ""));
    form.OpenCassetteOrNew(lecture);
    ASSERT_EQ(form.Doc().GetMessageEnd(), 20 * kSecond);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    bool shaped = false, layered = true, undone = false;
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
        key(editor, Qt::Key_Down, Qt::AltModifier);
        key(editor, Qt::Key_B, Qt::ControlModifier);
        key(editor, Qt::Key_Down, Qt::AltModifier);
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
    const QString keep = qEnvironmentVariable("QUORVEL_SCREENSHOT");
    if (!keep.isEmpty())
        shot.save(keep);
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(form.Doc().GetMessageEnd(), 15 * kSecond);

    form.Save1Click();
    EXPECT_EQ(savedAudio(lecture), audio.substr(0, 5 * kSecond) + audio.substr(10 * kSecond));
    form.Doc().CloseCassetteStream();
}
