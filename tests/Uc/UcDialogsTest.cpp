// The Unicode file dialogs over Qt's own file dialog, driven while they are open: filters,
// initial folder, wide names, multi-selection without a size limit, cancel and the close check.
#include "Components/Uc/UcDialogs.h"
#include "UcTestFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <set>

namespace {

// Runs `act` on the Qt dialog once Execute has shown it.
void WhileOpen(TUcOpenDialog &dialog, std::function<void(QFileDialog &)> act)
{
    QTimer::singleShot(0, [&dialog, act] {
        ASSERT_NE(dialog.Dialog(), nullptr);
        act(*dialog.Dialog());
    });
}

// Types a name into the dialog's name field and presses Enter.
void TypeAndAccept(QFileDialog &dialog, const QString &name)
{
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    // As when typed into the focused field: the name alone counts, not what the list had selected.
    dialog.findChild<QListView *>(QStringLiteral("listView"))->clearSelection();
    edit->setText(name);
    QMetaObject::invokeMethod(&dialog, "accept");
}

// The names the dialog's list shows once the folder has been read (waits for `expected`, then
// gives what is shown).
QStringList Listed(QFileDialog &dialog, QStringList expected)
{
    expected.sort();
    auto *view = dialog.findChild<QListView *>(QStringLiteral("listView"));
    QStringList names;
    for (int tries = 0; tries < 300 && names != expected; ++tries) {
        QTest::qWait(10);
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
            names << view->model()->index(row, 0, root).data().toString();
        names.sort();
    }
    return names;
}

} // namespace

TEST(UcOpenDialog, FiltersBecomeNameFilters)
{
    const struct {
        const char16_t *filter;
        QStringList expected;
    } cases[] = {
        {u"Lecture File (*.kiv)|*.kiv", {"Lecture File (*.kiv)"}},
        {u"All Supported Files (*.wav, *.ogg)|*.wav;*.ogg|WAV Files (*.wav)|*.wav",
         {"All Supported Files (*.wav *.ogg)", "WAV Files (*.wav)"}},
        {u"Audio (WAV, OGG)|*.wav;*.ogg", {"Audio (WAV, OGG) (*.wav *.ogg)"}},
        {u"\u0417\u0430\u043f\u0438\u0441\u0438|*.kiv|Alone", {QString::fromUtf16(u"\u0417\u0430\u043f\u0438\u0441\u0438 (*.kiv)")}},
        {u"No patterns||Any|*", {"Any (*)"}},
        {u"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TUcOpenDialog::NameFilters(c.filter), c.expected) << UTF8Encode(c.filter);
}

TEST(UcOpenDialog, InitialFolderDropsOneTrailingSlashExceptTheRoot)
{
    TUcOpenDialog dialog;
    const struct {
        const char16_t *given, *kept;
    } cases[] = {{u"/home/a/", u"/home/a"}, {u"/home/a", u"/home/a"}, {u"/", u"/"}, {u"", u""}, {u"//", u"/"}};
    for (const auto &c : cases) {
        dialog.SetInitialDir(c.given);
        EXPECT_EQ(dialog.GetInitialDir(), c.kept) << UTF8Encode(c.given);
    }
}

// The dialog opens in its initial folder with its title and filters; a wide name typed there
// comes back whole; cancel leaves everything as it was.
TEST(UcOpenDialog, OpensInItsFolderReturnsWideNamesAndCancelChangesNothing)
{
    TempDir dir;
    const WideString folder = wide(dir, u"\u0421\u0435\u043c\u0435\u0441\u0442\u0440 \u5b66\u671f");
    ASSERT_TRUE(QDir().mkpath(WideToQString(folder)));
    const WideString lecture = folder + u"/\u041b\u0435\u043a\u0446\u0438\u044f \u8b1b\u7fa9 3 \U0001D11E.kiv";
    writeFile(lecture, "KIV");
    writeFile(folder + u"/voice.wav", "RIFF");
    writeFile(folder + u"/OLD.KIV", "KIV");

    TUcOpenDialog dialog;
    dialog.SetTitle(u"Open Lecture File");
    dialog.SetFilter(u"Lecture File (*.kiv)|*.kiv|WAV Files (*.wav)|*.wav");
    dialog.SetInitialDir(folder + u"/");
    dialog.SetOptions(ofFileMustExist);
    QString title, directory;
    QStringList listed;
    WhileOpen(dialog, [&](QFileDialog &d) {
        title = d.windowTitle();
        directory = d.directory().absolutePath();
        listed = Listed(d, {QStringLiteral("OLD.KIV"), QFileInfo(WideToQString(lecture)).fileName()});
        TypeAndAccept(d, QFileInfo(WideToQString(lecture)).fileName());
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(title, QStringLiteral("Open Lecture File"));
    EXPECT_EQ(directory, WideToQString(folder));
    // The filter matches names in any case and hides the other kinds.
    EXPECT_EQ(listed, QStringList({QStringLiteral("OLD.KIV"), QFileInfo(WideToQString(lecture)).fileName()}));
    EXPECT_EQ(dialog.GetFileName(), lecture);
    ASSERT_EQ(dialog.GetFiles().GetCount(), 1);
    EXPECT_EQ(dialog.GetFiles().Get(0), lecture);
    EXPECT_EQ(dialog.GetFilterIndex(), 1);

    // The second filter, then cancel: name, filter index and options stay, the list is empty.
    dialog.SetFilterIndex(2);
    dialog.SetFileName(u"запись.wav");
    WhileOpen(dialog, [&](QFileDialog &d) {
        listed = Listed(d, {QStringLiteral("voice.wav")});
        d.reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(listed, QStringList({QStringLiteral("voice.wav")}));
    EXPECT_EQ(dialog.GetFileName(), u"запись.wav");
    EXPECT_EQ(dialog.GetFilterIndex(), 2);
    EXPECT_EQ(dialog.GetOptions(), ofFileMustExist);
    EXPECT_EQ(dialog.GetFiles().GetCount(), 0);

    // A name that does not exist does not close a dialog that wants an existing file.
    bool stillOpen = false;
    WhileOpen(dialog, [&](QFileDialog &d) {
        // The dialog's own "file not found" note comes up modally; once it is closed, the
        // dialog is still there.
        QTimer::singleShot(100, [&stillOpen, &d] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w != &d && w->isVisible() && w->isModal())
                    w->close();
            QTimer::singleShot(0, [&stillOpen, &d] {
                stillOpen = d.isVisible();
                d.reject();
            });
        });
        TypeAndAccept(d, QStringLiteral("missing.kiv"));
    });
    EXPECT_FALSE(dialog.Execute()) << UTF8Encode(dialog.GetFileName());
    EXPECT_TRUE(stillOpen);
}

// Hundreds of long wide names chosen at once all come back as full paths, far beyond any fixed
// buffer of 64K characters.
TEST(UcOpenDialog, MultiSelectionHasNoSizeLimit)
{
    TempDir dir;
    // Names near the 255-byte limit of a file name, each character outside the basic plane.
    const int count = 500;
    WideString stem;
    for (int i = 0; i < 55; ++i)
        stem += u"\U0001D11E";
    for (int i = 0; i < count; ++i)
        writeFile(wide(dir, stem + UTF8Decode(std::to_string(1000 + i)) + u".wav"), "RIFF");
    TUcOpenDialog dialog;
    dialog.SetOptions(ofAllowMultiSelect | ofFileMustExist);
    dialog.SetInitialDir(UTF8Decode(dir.path()));
    dialog.SetFilter(u"WAV Files (*.wav)|*.wav");
    WhileOpen(dialog, [&](QFileDialog &d) {
        QStringList all;
        for (int i = 0; i < count; ++i)
            all << WideToQString(stem + UTF8Decode(std::to_string(1000 + i)) + u".wav");
        ASSERT_EQ(Listed(d, all).size(), count);
        d.findChild<QListView *>(QStringLiteral("listView"))->selectAll();
        QMetaObject::invokeMethod(&d, "accept");
    });
    ASSERT_TRUE(dialog.Execute());
    ASSERT_EQ(dialog.GetFiles().GetCount(), count);
    size_t total = 0;
    std::set<WideString> seen;
    for (int i = 0; i < count; ++i) {
        const WideString file = dialog.GetFiles().Get(i);
        EXPECT_EQ(file.substr(0, dir.path().size() + 1), UTF8Decode(dir.path()) + u"/");
        EXPECT_TRUE(QFileInfo::exists(WideToQString(file)));
        seen.insert(file);
        total += file.size();
    }
    EXPECT_EQ(seen.size(), size_t(count));
    EXPECT_GT(total, size_t(65536));
    EXPECT_EQ(dialog.GetFileName(), dialog.GetFiles().Get(0));
}

TEST(UcSaveDialog, AddsTheDefaultExtensionAndAsksBeforeClosing)
{
    TempDir dir;
    TUcSaveDialog dialog;
    dialog.SetDefaultExt(u"kiv");
    dialog.SetFilter(u"KIV file (*.kiv)|*.kiv");
    dialog.SetInitialDir(UTF8Decode(dir.path()));
    int asked = 0;
    dialog.OnCanClose = [&](TUcOpenDialog &d) {
        ++asked;
        // The first choice is refused: the dialog stays open for another.
        return asked > 1 && d.GetFiles().GetCount() == 1;
    };
    WhileOpen(dialog, [&](QFileDialog &d) {
        TypeAndAccept(d, QString::fromUtf16(u"\u8b1b\u7fa9"));
        EXPECT_TRUE(d.isVisible());
        TypeAndAccept(d, QString::fromUtf16(u"\u8b1b\u7fa9 2"));
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(dialog.GetFileName(), wide(dir, u"\u8b1b\u7fa9 2.kiv"));
    EXPECT_EQ(dialog.GetOptions() & ofExtensionDifferent, 0u);

    dialog.OnCanClose = nullptr;
    WhileOpen(dialog, [&](QFileDialog &d) { TypeAndAccept(d, QStringLiteral("take.wav")); });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.GetFileName(), wide(dir, u"take.wav"));
    EXPECT_EQ(dialog.GetOptions() & ofExtensionDifferent, ofExtensionDifferent);
}
