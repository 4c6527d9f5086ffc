// Skin pictures that are missing or cannot be read, as found on disk: a button whose picture is
// gone says so and the window goes on with its notes; a skin with a truncated, falsely sized or
// over-large picture gives way to the Default skin at start-up.
#include <QDir>
#include <QDirIterator>
#include <QEnterEvent>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "FormFolders.h"
#include "app/EventErrors.h"
#include "controls/LrRichEdit.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "skins/Picture.h"
#include "skins/ProControls.h"
#include "skins/SkinErrors.h"

namespace {

// Copies the program's skins (the Default set and its definition) into folder + "/Skin".
void copySkins(const std::string &folder)
{
    const QString from = QStringLiteral(QUORVEL_BIN_DIR "/Skin");
    const QString to = QString::fromStdString(folder) + "/Skin";
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
    }
}

// A copy of the Default set named name.
void copySkinSet(const std::string &folder, const std::string &name)
{
    const QString skins = QString::fromStdString(folder) + "/Skin/";
    const QString target = skins + QString::fromStdString(name);
    QDir().mkpath(target);
    for (const QString &file : QDir(skins + "Default").entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(skins + "Default/" + file, target + "/" + file));
    ASSERT_TRUE(QFile::copy(skins + "Default.set", skins + QString::fromStdString(name) + ".set"));
}

void writeFile(const std::string &path, const QByteArray &bytes)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The header of an uncompressed 24-bit BMP of that size, followed by `data` bytes of pixels.
QByteArray bmpHeader(int32_t width, int32_t height, int data)
{
    QByteArray b;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    const uint64_t row = (uint64_t(width) * 3 + 3) / 4 * 4;
    const uint64_t pixels = row * uint64_t(height);
    b.append("BM");
    put32(uint32_t(54 + pixels));
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(24);
    put32(0);
    put32(uint32_t(pixels));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    b.append(QByteArray(data, '\x40'));
    return b;
}

QEnterEvent enterAt(const QWidget &w) { return QEnterEvent(QPointF(1, 1), QPointF(1, 1), w.mapToGlobal(QPointF(1, 1))); }

class SkinPictureFaults : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        WindowInTestFolders::SetUp();
        copySkins(program.path());
        form->FProgramFolder = program.path() + "/";
    }
    void showWithNotes()
    {
        form->show();
        QTest::qWait(20);
        form->Notes.reNotes->setPlainText(QStringLiteral("Notes typed since the last save"));
    }
    void TearDown() override
    {
        Audio::DeliverPending();
        WindowInTestFolders::TearDown();
        VirtualSoundCard::Instance().Reset();
    }
    void removePicture(const char *file) { ASSERT_TRUE(QFile::remove(QString::fromStdString(program.path() + "/Skin/Default/" + file))); }
    // The boxes shown so far whose text names the file.
    size_t boxesNaming(const char *file)
    {
        size_t n = 0;
        for (const MessageRequest &box : boxes->shown)
            n += box.text.contains(QLatin1String(file));
        return n;
    }
    void expectWindowGoesOn()
    {
        EXPECT_FALSE(form->Window.FEnding);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->Notes.reNotes->toPlainText(), "Notes typed since the last save");
    }
    TempDir program;
};

} // namespace

TEST_F(SkinPictureFaults, MissingMenuButtonPictureIsReportedOnceAndTheWindowGoesOn)
{
    showWithNotes();
    removePicture("FileA.bmp");
    TProImage *file = form->Panel.fileButton;
    ASSERT_NE(file, nullptr);
    const QImage before = file->Picture().Image();
    for (int hover = 0; hover < 3; ++hover) {
        QEnterEvent enter = enterAt(*file);
        EXPECT_NO_THROW(QApplication::sendEvent(file, &enter));
        QEvent leave(QEvent::Leave);
        EXPECT_NO_THROW(QApplication::sendEvent(file, &leave));
        QTest::qWait(20);
    }
    EXPECT_EQ(boxesNaming("FileA.bmp"), 1u) << "said once, not at every hover";
    EXPECT_EQ(file->Picture().Image(), before) << "the picture at rest stays";
    expectWindowGoesOn();
}

TEST_F(SkinPictureFaults, MissingPlayPictureStillPlaysAndIsReported)
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    showWithNotes();
    form->recButtonClick();
    card.RunFor(1000);
    form->stopButtonClick();
    ASSERT_GT(form->Doc().GetMessageEnd(), 0);
    removePicture("PlayA.bmp");
    EXPECT_NO_THROW(form->playButtonClick());
    EXPECT_TRUE(form->FPlaying);
    QTest::qWait(20);
    EXPECT_EQ(boxesNaming("PlayA.bmp"), 1u);
    EXPECT_NO_THROW(form->stopButtonClick());
    expectWindowGoesOn();
}

// An exception that leaves any event handler is shown, and the program goes on.
TEST(EventErrors, AnExceptionFromAHandlerIsShownOnceBackInTheLoop)
{
    ScopedScriptedDialogs boxes;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(DeliverShowingErrors([]() -> bool { throw EInvalidGraphic("Bitmap image is not valid"); }));
    EXPECT_TRUE(boxes->shown.empty()) << "not inside the handler";
    QTest::qWait(20);
    ASSERT_EQ(boxes->shown.size(), 1u) << "the same error at once is one box";
    EXPECT_EQ(boxes->shown[0].text, "Bitmap image is not valid");
    EXPECT_EQ(boxes->shown[0].type, TMsgDlgType::mtError);
    EXPECT_TRUE(DeliverShowingErrors([] { return true; }));
    EXPECT_FALSE(DeliverShowingErrors([]() -> bool { throw 42; }));
    // The silent exception stops the handler and shows nothing.
    EXPECT_FALSE(DeliverShowingErrors([]() -> bool { Abort(); }));
    QTest::qWait(20);
    EXPECT_EQ(boxes->shown.size(), 2u);
}

// Pictures from disk that are cut short, claim a size the file cannot hold, or are far larger
// than any skin needs are refused without being decoded; a skin holding one gives way to the
// Default skin at start-up without any box.
TEST_F(SkinPictureFaults, SkinWithAnUnreadableOrOverLargePictureGivesWayToTheDefaultSkin)
{
    QFile kiva(QString::fromStdString(program.path() + "/Skin/Default/KIVA.bmp"));
    ASSERT_TRUE(kiva.open(QIODevice::ReadOnly));
    const QByteArray whole = kiva.readAll();
    QImage large(6000, 6000, QImage::Format_Mono);
    large.fill(1);
    const std::string largeFile = program.path() + "/large.bmp";
    ASSERT_TRUE(large.save(QString::fromStdString(largeFile), "BMP"));
    QFile largeBytes(QString::fromStdString(largeFile));
    ASSERT_TRUE(largeBytes.open(QIODevice::ReadOnly));

    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"truncated", whole.left(whole.size() / 3)},
        {"claims 40000x40000", bmpHeader(40000, 40000, 3000)},
        {"6000x6000", largeBytes.readAll()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = program.path() + "/picture.bmp";
        writeFile(path, c.bytes);
        TPicture picture;
        EXPECT_THROW(picture.LoadFromFile(path), EInvalidGraphic);
        EXPECT_TRUE(picture.Empty());

        const std::string skin = std::string("Broken") + char('A' + (&c - cases));
        copySkinSet(program.path(), skin);
        writeFile(program.path() + "/Skin/" + skin + "/KIVA.bmp", c.bytes);
        form->Settings.FSkinName = skin;
        form->Settings.FSkinFile = skin + ".set";
        boxes->shown.clear();
        EXPECT_TRUE(form->LoadStartSkin());
        EXPECT_TRUE(boxes->shown.empty());
        EXPECT_EQ(form->Settings.FSkinName, "Default");
        EXPECT_EQ(form->size(), QSize(641, 461));
        EXPECT_FALSE(form->Window.FStartFailed);
    }
}
