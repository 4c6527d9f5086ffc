// The wave-sound editors: the chosen file becomes the sound, stored with the form or played from
// its file as the user answers; a cancelled dialog changes nothing.
#include <gtest/gtest.h>

#include "dormant/RbWaveEditors.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

struct Scripted {
    std::optional<std::string> file;
    bool embed = true;
    std::string startedAt = "-";
    TRbWaveChooser Chooser()
    {
        return {[this](const std::string &start) {
                    startedAt = start;
                    return file;
                },
                [this] { return embed; }};
    }
};

std::string WriteWave(const QTemporaryDir &dir, const char *name, int bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'w'));
    return path.toStdString();
}

} // namespace

TEST(RbWaveEditors, TheChosenFileIsStoredOrReferredToAsAnswered)
{
    QTemporaryDir dir;
    const std::string wav = WriteWave(dir, "a.wav", 44);
    const struct {
        bool embed;
        int bytes;
    } cases[] = {{true, 44}, {false, 0}};
    for (const auto &c : cases) {
        TRbWaveData data;
        Scripted user{wav, c.embed};
        TRbWaveDataProperty property(data, user.Chooser());
        int modified = 0;
        property.Modified = [&] { ++modified; };
        EXPECT_EQ(property.GetValue(), RbWaveSilence);
        property.Edit();
        EXPECT_EQ(user.startedAt, "");
        EXPECT_EQ(data.Embedded, c.embed);
        EXPECT_EQ(data.Size(), c.bytes) << c.embed;
        EXPECT_EQ(data.FileName, wav);
        EXPECT_EQ(property.GetValue(), wav);
        EXPECT_EQ(modified, 1);

        // The next dialog starts at the sound's file; cancelled, it changes nothing.
        user.file.reset();
        property.Edit();
        EXPECT_EQ(user.startedAt, wav);
        EXPECT_EQ(data.Size(), c.bytes);
        EXPECT_EQ(modified, 1);

        // An empty text clears the sound; another text is not a file choice.
        property.SetValue("other.wav");
        EXPECT_EQ(property.GetValue(), wav);
        property.SetValue("");
        EXPECT_EQ(property.GetValue(), RbWaveSilence);
        EXPECT_EQ(modified, 2);
    }
}

TEST(RbWaveEditors, TheComponentEditorGivesTheComponentItsNewSound)
{
    QTemporaryDir dir;
    const std::string first = WriteWave(dir, "first.wav", 100);
    const std::string second = WriteWave(dir, "second.wav", 60);
    TRbWave wave;
    Scripted user{first, true};
    TRbWaveEditor editor(user.Chooser());
    int modified = 0;
    editor.Modified = [&] { ++modified; };
    editor.Edit(wave);
    EXPECT_FALSE(wave.Empty());
    EXPECT_EQ(wave.Wave().Size(), 100);

    user.file = second;
    user.embed = false;
    editor.Edit(wave);
    EXPECT_EQ(user.startedAt, first);
    EXPECT_EQ(wave.Wave().FileName, second);
    EXPECT_EQ(wave.Wave().Size(), 0); // played from its file
    EXPECT_FALSE(wave.Empty());

    user.file.reset();
    editor.Edit(wave);
    EXPECT_EQ(wave.Wave().FileName, second);
    EXPECT_EQ(modified, 2);

    // A file that has gone leaves an empty sound under its name.
    Scripted gone{dir.filePath(QStringLiteral("gone.wav")).toStdString(), true};
    TRbWaveEditor(gone.Chooser()).Edit(wave);
    EXPECT_TRUE(wave.Empty());
}
