// The main window's section commands on PCM and compressed documents: delete (with packing, or
// with the section files), rename, the lists, the rearranged save and its low space notice, and
// the refusals while there is nothing to work on.
#include <gtest/gtest.h>

#include "app/KIVMainForm.h"
#include "app/MessageNameForm.h"
#include "app/NoteMessageForm.h"
#include "app/RearrangeForm.h"
#include "app/TempFolderUnit.h"
#include "conversion/OggTestSupport.h"
#include "conversion/WavFixtures.h"
#include "fakes/FakeDisk.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "base/SysUtils.h"
#include <QPushButton>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include "FormFolders.h"
#include "NotesTyping.h"
#include "OnceShown.h"
#include "UnwritableFolder.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/TempDir.h"
#include "notes/NoteParts.h"
#include "recorder/AudioEditPcmCut.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/DocumentIO.h"
#include "recorder/SectionDirectory.h"
#include "recorder/LectureDocument.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "skins/Marquee.h"
#include "skins/ProControls.h"

namespace {

using SectionCommand = std::function<void(TKIVForm &)>;

// The Sections list (Ctrl+L) with the given row chosen, then its Delete.
SectionCommand DeleteFromTheSectionsList(int row)
{
    return [row](TKIVForm &f) {
        QTimer::singleShot(0, [row] {
            auto *list = qobject_cast<TNoteMessage *>(QApplication::activeModalWidget());
            ASSERT_TRUE(list);
            list->MessagesBox->setCurrentRow(row);
            list->Delete3Click();
            list->close();
        });
        f.ListNotations1Click();
    };
}

class SectionCommands : public WindowInTestFolders {
protected:
    std::string cassette() const { return WorkingFiles::Cassette(work.path() + "/"); }
    // Sections 1..n of 1000, 2000, ... bytes of their own audio.
    void sections(int n)
    {
        form->Doc().CloseCassetteStream();
        std::string all, entries;
        audio.clear();
        for (int i = 1; i <= n; ++i) {
            audio.push_back(fixture::audio(static_cast<size_t>(1000 * i), static_cast<unsigned>(i)));
            const auto start = static_cast<uint32_t>(all.size());
            all += audio.back();
            entries += fixture::entry(i, start, static_cast<uint32_t>(all.size()), "1%0" + std::to_string(i) + ".01.2026|2%10:00:00");
        }
        fixture::write(cassette(), all + fixture::header(fixture::pcmWord()) + entries);
        form->Doc().FCassType = ctPCM;
        ASSERT_TRUE(form->ReadCassetteFooter());
        form->Doc().CloseCassetteStream();
    }

    std::vector<std::string> audio;
};

} // namespace

TEST_F(SectionCommands, DeleteAsksPacksAndShowsTheNextSection)
{
    sections(4);
    form->GoToSection(2);
    ASSERT_EQ(form->Doc().FMessageNumber, 2);
    const std::string before = fixture::read(cassette());
    boxes->answers = {mrNo};
    form->delMsgClick();
    EXPECT_EQ(boxes->shown.back().text, "Delete Section?");
    EXPECT_EQ(boxes->shown.back().caption, "Confirm Delete");
    EXPECT_EQ(fixture::read(cassette()), before);
    EXPECT_EQ(form->Doc().FSectionCount, 4);

    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->Doc().FSectionCount, 3);
    EXPECT_EQ(form->Doc().FMessageNumber, 2); // the former third
    EXPECT_EQ(form->Doc().GetMessageStart(), 1000);
    EXPECT_EQ(form->Doc().GetMessageEnd(), 4000);
    EXPECT_EQ(form->Panel.message->Caption(), "2/3");
    EXPECT_TRUE(form->Doc().FModified);
    bool found = false;
    const auto left = fixture::pcmSections(fixture::read(cassette()), found);
    ASSERT_EQ(left.size(), 3u); // packed: no deleted entry is left
    EXPECT_EQ(left[1].samples, audio[2]);
    EXPECT_EQ(left[2].samples, audio[3]);

    // The last section: the one before it becomes current.
    form->GoToSection(3);
    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    EXPECT_EQ(form->Doc().FMessageNumber, 2);
}

// A write of the cassette that fails at any point of a deletion and its pack (the directory, the
// pack's journal, a move, the packed directory) ends the command with a box that names the
// cassette and the system's reason; every section kept keeps its audio, whether the deletion
// stood or not, once a pack left part way is finished as the next start finishes it.
TEST_F(SectionCommands, AFailedWriteWhileDeletingIsToldAndLosesNoAudio)
{
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE("write " + std::to_string(failAt));
        sections(4);
        form->GoToSection(2);
        boxes->shown.clear();
        boxes->answers = {mrYes};
        int writes = 0;
        bool refused = false;
        DocumentIO::SetWriteGate([&](int64_t) {
            if (++writes != failAt)
                return true;
            refused = true;
            errno = ENOSPC;
            return false;
        });
        EXPECT_NO_THROW(form->delMsgClick());
        DocumentIO::SetWriteGate(nullptr);
        if (!refused)
            break;
        ASSERT_GE(boxes->shown.size(), 2u);
        const std::string told = boxes->shown[1].text.toStdString();
        EXPECT_NE(told.find(cassette()), std::string::npos) << told;
        EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;

        form->Doc().CloseCassetteStream();
        AudioEditPcmCut::FinishInterrupted(work.path() + "/", cassette());
        bool found = false;
        std::string kept;
        int live = 0;
        for (const auto &s : fixture::pcmSections(fixture::read(cassette()), found))
            if (IsLiveSection(s.number)) {
                kept += s.samples;
                ++live;
            }
        ASSERT_TRUE(found);
        if (live == 4)
            EXPECT_TRUE(kept == audio[0] + audio[1] + audio[2] + audio[3]) << "not deleted: every section as it was";
        else
            EXPECT_TRUE(live == 3 && kept == audio[0] + audio[2] + audio[3]) << live << " sections left";
    }
}

// Delete Section answered "No", from the menu or from the Sections list, leaves the document
// unchanged, so closing it asks nothing; answered "Yes" it marks the document changed.
TEST_F(SectionCommands, OnlyADeletionMarksTheDocumentChanged)
{
    const std::vector<std::pair<const char *, SectionCommand>> commands = {
        {"Delete Section", [](TKIVForm &f) { f.delMsgClick(); }},
        {"the Sections list's Delete", DeleteFromTheSectionsList(1)},
    };
    for (const auto &[name, run] : commands) {
        SCOPED_TRACE(name);
        sections(3);
        form->Doc().FModified = false;
        boxes->answers = {mrNo};
        run(*form);
        ASSERT_EQ(boxes->shown.back().text, "Delete Section?");
        EXPECT_EQ(form->Doc().FSectionCount, 3);
        EXPECT_FALSE(form->Doc().FModified);
        const size_t asked = boxes->shown.size();
        form->Close1Click();
        EXPECT_EQ(boxes->shown.size(), asked) << "closing an unchanged document asks nothing";

        sections(3);
        form->Doc().FModified = false;
        boxes->answers = {mrYes};
        run(*form);
        EXPECT_EQ(form->Doc().FSectionCount, 2);
        EXPECT_TRUE(form->Doc().FModified);
    }
}

TEST_F(SectionCommands, DeletingTheOnlySectionEmptiesTheDocument)
{
    sections(1);
    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->Doc().FSectionCount, 0);
    EXPECT_EQ(form->Doc().FMessageNumber, 0);
    EXPECT_EQ(form->View.FMessageCaption, "0/0");
    EXPECT_TRUE(form->Panel.mname->Text().contains("(empty)"));
    EXPECT_EQ(fixture::read(cassette()), fixture::header(fixture::pcmWord()));
    // Nothing left to delete: the command is ignored, with no question, and the document is
    // not marked changed by it.
    form->Doc().FModified = false;
    const size_t asked = boxes->shown.size();
    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->Doc().FSectionCount, 0);
    EXPECT_EQ(boxes->shown.size(), asked) << "no \"Delete Section?\" with no section";
    EXPECT_FALSE(form->Doc().FModified);
}

// The Rearrange dialog closed without saving (Cancel, Esc or the window's close button) leaves
// the document unchanged, so closing it asks nothing; only a saved rearrangement marks it changed.
TEST_F(SectionCommands, OnlyASavedRearrangementMarksTheDocumentChanged)
{
    const std::vector<std::pair<const char *, std::function<void(TRearrangeForm &)>>> closes = {
        {"Cancel", [](TRearrangeForm &d) { d.btnCancelClick(); }},
        {"Esc", [](TRearrangeForm &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close button", [](TRearrangeForm &d) { d.close(); }},
        {"moved, then Cancel", [](TRearrangeForm &d) {
             d.MessagesBox->item(2)->setSelected(true);
             d.btnMoveUpClick();
             d.btnCancelClick();
         }},
    };
    for (const auto &[name, closeDialog] : closes) {
        SCOPED_TRACE(name);
        const std::function<void(TRearrangeForm &)> &close = closeDialog;
        sections(3);
        const std::string before = fixture::read(cassette());
        form->Doc().FModified = false;
        const OnceShown<TRearrangeForm> closing([&close](TRearrangeForm &dialog) { close(dialog); });
        form->RearrangeCassette1Click();
        EXPECT_TRUE(closing.Shown());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(form->Doc().FModified);
        EXPECT_EQ(fixture::read(cassette()), before);
        const size_t asked = boxes->shown.size();
        form->Close1Click();
        EXPECT_EQ(boxes->shown.size(), asked) << "closing an unchanged document asks nothing";
    }
    // The saved rearrangement: ListAndRearrangeDialogsWorkOnTheDocument.
}

TEST_F(SectionCommands, RenameStoresTheCleanedName)
{
    sections(2);
    form->SetSectionName(1, "Intro|one");
    EXPECT_EQ(form->Doc().FSectionName, "Intro one");
    form->SetSectionName(2, "Second");
    EXPECT_EQ(form->Doc().FSectionName, "Intro one"); // not the current section
    bool found = false;
    const auto stored = fixture::pcmSections(fixture::read(cassette()), found);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].title, "1%01.01.2026|2%10:00:00|" + form->Settings.mnameTextColor1 + "Intro one");
    EXPECT_EQ(stored[1].title, "1%02.01.2026|2%10:00:00|" + form->Settings.mnameTextColor1 + "Second");
    EXPECT_EQ(stored[0].samples, audio[0]);
}

// "Edit Section Name ..." opens with the current section's own name (empty for an unnamed one),
// whichever way that section became current, never with a name typed for another section.
TEST_F(SectionCommands, TheNameDialogOpensWithTheCurrentSectionsOwnName)
{
    sections(3);
    // Opens the rename, notes what the field held and types `typed` (nothing: Cancel).
    const auto rename = [this](const QString &typed) {
        QString shown = QStringLiteral("<not opened>");
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TMessageNameForm *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            shown = dialog->msgN->text();
            if (typed.isEmpty()) {
                dialog->Button2Click();
                return;
            }
            dialog->msgN->setText(typed);
            dialog->Button1Click();
        });
        form->EnterNote1Click();
        return shown;
    };
    EXPECT_EQ(rename("Intro"), "");
    const std::vector<std::pair<const char *, std::function<void()>>> moves = {
        {"next section", [this] { form->NextSection(); }},
        {"go to section 3", [this] { form->GoToSection(3); }},
        {"previous section", [this] { form->PreviousSection(); }},
    };
    for (const auto &[name, move] : moves) {
        SCOPED_TRACE(name);
        move();
        EXPECT_EQ(rename(""), form->Doc().FMessageNumber == 1 ? "Intro" : "");
    }
    EXPECT_EQ(rename("Second"), "");
    form->GoToSection(1);
    EXPECT_EQ(rename(""), "Intro");
    form->GoToSection(2);
    EXPECT_EQ(rename(""), "Second");
    EXPECT_EQ(form->Doc().FSectionName, "Second");
}

// The ticker's section menu driven with the keyboard: Down to the item, then Enter. Enter goes
// down in the menu, which runs the item and opens its dialog at once; the window system brings
// the key's release to that dialog's focused field. The dialog stays open for the person to use,
// as it does when the item is clicked.
TEST_F(SectionCommands, TheTickerMenuChosenWithTheKeyboardOpensItsDialogs)
{
    sections(3);
    form->GoToSection(2);
    form->SetSectionName(2, "Second");
    for (const char *item : {"ListNotations1", "EnterNote1"}) {
        SCOPED_TRACE(item);
        bool menuShown = false, openAfterRelease = false;
        QString dialogClass;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_TRUE(menu);
            menuShown = menu == form->FMenus.PopupMenu3;
            QAction *wanted = menu->findChild<QAction *>(QString::fromLatin1(item));
            ASSERT_TRUE(wanted);
            for (int i = 0; i < 10 && menu->activeAction() != wanted; ++i)
                QTest::keyPress(menu, Qt::Key_Down);
            ASSERT_EQ(menu->activeAction(), wanted);
            QTimer::singleShot(0, [&] {
                QDialog *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                ASSERT_TRUE(dialog);
                dialogClass = QString::fromLatin1(dialog->metaObject()->className());
                ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
                QWidget *focus = QApplication::focusWidget();
                ASSERT_TRUE(focus && focus->window() == dialog);
                QTest::keyRelease(focus, Qt::Key_Return);
                QCoreApplication::processEvents();
                openAfterRelease = dialog->isVisible();
                if (dialog->isVisible())
                    dialog->reject();
            });
            QTest::keyPress(menu, Qt::Key_Return);
        });
        form->mnameMouseDown(Qt::RightButton);
        EXPECT_TRUE(menuShown);
        EXPECT_EQ(dialogClass, std::string(item) == "EnterNote1" ? "TMessageNameForm" : "TNoteMessage");
        EXPECT_TRUE(openAfterRelease) << "the Enter that chose the item closed its dialog";
        // Nothing was picked or renamed.
        EXPECT_EQ(form->Doc().FMessageNumber, 2);
        EXPECT_EQ(form->Doc().FSectionName, "Second");
    }
}

TEST_F(SectionCommands, ListAndRearrangeDialogsWorkOnTheDocument)
{
    sections(3);
    // The Sections list: picking line 3 makes section 3 current.
    QTimer::singleShot(0, [] {
        auto *list = qobject_cast<TNoteMessage *>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        EXPECT_EQ(list->MessagesBox->count(), 3);
        EXPECT_EQ(list->MessagesBox->item(2)->text(), "3) 03.01.2026 10:00:00 (00:00)");
        list->MessagesBox->setCurrentRow(2);
        list->gotomessageClick();
    });
    form->ListNotations1Click();
    EXPECT_EQ(form->Doc().FMessageNumber, 3);

    // Rearrange: the third section first, saved; the document is changed.
    form->Doc().FModified = false;
    const OnceShown<TRearrangeForm> saving([](TRearrangeForm &dialog) {
        dialog.MessagesBox->item(2)->setSelected(true);
        dialog.btnMoveUpClick();
        dialog.btnMoveUpClick();
        dialog.btnSaveClick();
    });
    form->RearrangeCassette1Click();
    EXPECT_TRUE(saving.Shown());
    EXPECT_EQ(boxes->shown.back().text.toStdString(), "File " + form->Doc().CurrentKIVFile + " rearranged!");
    EXPECT_TRUE(form->Doc().FModified);
    EXPECT_EQ(form->Doc().FSectionCount, 3);
    EXPECT_EQ(form->Doc().FMessageNumber, 1);
    EXPECT_EQ(form->Doc().GetMessageEnd(), 3000); // the former third section
    bool found = false;
    const auto order = fixture::pcmSections(fixture::read(cassette()), found);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].samples, audio[2]);
    EXPECT_EQ(order[1].samples, audio[0]);
    EXPECT_EQ(order[2].samples, audio[1]);
}

TEST_F(SectionCommands, PositionerDoesNotOpenOnAnEmptyDocument)
{
    form->CountClick(); // "00:00 / 00:00": nothing opens, nothing blocks
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

namespace {

// A compressed document of sections 1..n, each its own Ogg Vorbis file of a tone of its own.
class OggSectionCommands : public SectionCommands {
protected:
    void oggSections(int n)
    {
        form->Doc().CloseCassetteStream();
        const std::string folder = work.path() + "/";
        const uint32_t word = MakeOggFormatWord(3, 22050);
        std::string footer = fixture::header(word);
        for (int i = 1; i <= n; ++i) {
            std::vector<uint8_t> pcm;
            for (int f = 0; f < 22050 * i / 2; ++f) {
                const auto s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * (200.0 + 150 * i) * f / 22050));
                pcm.push_back(static_cast<uint8_t>(s & 0xFF));
                pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
            }
            const std::string file = WorkingFiles::SectionFile(folder, i);
            oggtest::EncodeFile(file, pcm, {22050, 1, 16}, 0.3f, 100 + i);
            files.push_back(fixture::read(file));
            footer += fixture::entry(i, 0, static_cast<uint32_t>(files.back().size()),
                                     "1%0" + std::to_string(i) + ".01.2026|2%10:00:00");
        }
        fixture::write(WorkingFiles::Footer(folder), footer);
        form->Doc().FCassType = ctOgg;
        form->Doc().FCassTypeIsVorbis = true;
        ASSERT_TRUE(form->ReadCassetteFooter());
        ASSERT_EQ(form->Doc().FSectionCount, n);
        form->Doc().CloseCassetteStream();
    }
    std::string file(int n) const { return fixture::read(WorkingFiles::SectionFile(work.path() + "/", n)); }
    // Three sections, compressed or PCM, and notes typed since the last autosave.
    QTextEdit *threeSectionsAndTypedNotes(bool ogg)
    {
        if (ogg)
            oggSections(3);
        else
            sections(3);
        return TypeNotesSinceAutosave(*form);
    }
    std::vector<std::string> files;
};

} // namespace

TEST_F(OggSectionCommands, DeleteRenameListAndRearrangeWorkOnTheSectionFiles)
{
    oggSections(3);
    form->GoToSection(2);
    ASSERT_EQ(form->Doc().FMessageNumber, 2);
    boxes->answers = {mrYes};
    form->delMsgClick();
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    EXPECT_EQ(form->Doc().FMessageNumber, 2);
    EXPECT_EQ(form->Doc().GetMessageEnd(), static_cast<int64_t>(files[2].size())); // the former third
    EXPECT_EQ(WorkingFiles::SectionFileNumbers(work.path() + "/"), (std::vector<int> {1, 2}));
    EXPECT_EQ(file(2), files[2]);

    form->SetSectionName(2, "Last%");
    EXPECT_EQ(form->Doc().FSectionName, "Last ");

    // The list shows the decoded lengths (0.5 s and 1.5 s).
    QTimer::singleShot(0, [] {
        auto *list = qobject_cast<TNoteMessage *>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        ASSERT_EQ(list->MessagesBox->count(), 2);
        EXPECT_EQ(list->MessagesBox->item(0)->text(), "1) 01.01.2026 10:00:00 (00:00)");
        EXPECT_EQ(list->MessagesBox->item(1)->text(), "2) 03.01.2026 10:00:00 Last  (00:01)");
        list->close();
    });
    form->ListNotations1Click();

    // Rearranged: the two swapped, by renaming their files.
    const OnceShown<TRearrangeForm> saving([](TRearrangeForm &dialog) {
        dialog.MessagesBox->item(1)->setSelected(true);
        dialog.btnMoveUpClick();
        dialog.btnSaveClick();
    });
    form->RearrangeCassette1Click();
    EXPECT_TRUE(saving.Shown());
    EXPECT_EQ(boxes->shown.back().text.toStdString(), "File " + form->Doc().CurrentKIVFile + " rearranged!");
    EXPECT_EQ(form->Doc().FSectionCount, 2);
    EXPECT_EQ(file(1), files[2]);
    EXPECT_EQ(file(2), files[0]);
    EXPECT_EQ(form->Doc().FSectionName, "Last ");
}

// Too little room for the rearranged save: the notice offers another working folder; the working
// files move there and the save goes on in it.
TEST_F(SectionCommands, LowSpaceNoticeMovesTheWorkingFilesToTheChosenFolder)
{
    sections(3);
    ScopedFakeDisk disk;
    disk->freeBytes = 10;
    TempDir other;
    boxes->runModal = [](const std::function<int()> &run) { return run(); };
    bool noticeShown = false;
    const OnceShown<TRearrangeForm> saving([&](TRearrangeForm &rearrange) {
        TRearrangeForm *dialog = &rearrange;
        dialog->MessagesBox->item(2)->setSelected(true);
        dialog->btnMoveUpClick();
        QTimer::singleShot(0, [&] {
            auto *notice = qobject_cast<TRearrangeSaveErrorForm *>(QApplication::activeModalWidget());
            ASSERT_TRUE(notice);
            EXPECT_EQ(notice->windowTitle(), "Low Disk Space");
            noticeShown = true;
            QTimer::singleShot(0, [&] {
                auto *picker = qobject_cast<TTempFolderForm *>(QApplication::activeModalWidget());
                ASSERT_TRUE(picker);
                EXPECT_EQ(picker->windowTitle(), "Temp Folder");
                picker->SetFolder(other.path());
                disk->freeBytes = int64_t(1) << 40; // the other disk has room
                picker->btnOk->click();
            });
            notice->btnSave->click();
        });
        dialog->btnSaveClick();
    });
    form->RearrangeCassette1Click();
    EXPECT_TRUE(saving.Shown());
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(form->GetTempFolder() + (form->GetTempFolder().back() == '/' ? "" : "/"), other.path() + "/");
    EXPECT_FALSE(FileExists(cassette()));
    bool found = false;
    const auto order = fixture::pcmSections(fixture::read(WorkingFiles::Cassette(other.path() + "/")), found);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_TRUE(order[0].samples == audio[0]);
    EXPECT_TRUE(order[1].samples == audio[2]); // moved up one line
    EXPECT_TRUE(order[2].samples == audio[1]);
}

// Transcription mode on a compressed section: positions are raw bytes of the section file, the
// step back before the next segment is the rewind in those bytes.
TEST_F(OggSectionCommands, TranscriptionStepsBackInRawBytes)
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    oggSections(3);
    form->GoToSection(3); // 1.5 s
    form->SetTranscription(true);
    form->Settings.FTranscriptionLength = 1;
    form->Settings.FTranscriptionPause = 1;
    form->Settings.FTranscriptionRewind = 0.5f;
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    for (int ms = 0; ms < 3000 && !form->View.FTranscriptionPausing; ms += 50) {
        card.RunFor(50);
        if (form->View.Timer2->isActive())
            form->Timer2Timer();
    }
    ASSERT_TRUE(form->View.FTranscriptionPausing);
    const int64_t paused = form->Doc().GetCurrentPos();
    const double second = form->Doc().VorbisOneSecondRawBytes();
    EXPECT_GT(paused, 0.6 * second);
    form->TranscriptionTimerTimer();
    EXPECT_TRUE(form->FPlaying);
    EXPECT_NEAR(static_cast<double>(paused - form->Doc().GetCurrentPos()), 0.5 * second, 2);
    form->stopButtonClick();
    Audio::DeliverPending();
    card.Reset();
}

// Notes typed since the last autosave survive every section command that reads the directory
// again (delete, delete from the Sections list, the rearranged save), on PCM and compressed
// documents; saved afterwards, the lecture file holds them.
TEST_F(OggSectionCommands, NotesTypedBeforeASectionCommandAreKept)
{
    const std::vector<std::pair<const char *, SectionCommand>> commands = {
        {"Delete Section", [](TKIVForm &f) { f.delMsgClick(); }},
        {"the Sections list's Delete", DeleteFromTheSectionsList(0)},
        {"the rearranged save",
         [](TKIVForm &f) {
             const OnceShown<TRearrangeForm> saving([](TRearrangeForm &dialog) {
                 dialog.MessagesBox->item(1)->setSelected(true);
                 dialog.btnMoveUpClick();
                 dialog.btnSaveClick();
             });
             f.RearrangeCassette1Click();
             EXPECT_TRUE(saving.Shown());
         }},
    };
    for (const bool ogg : {false, true}) {
        for (const auto &[name, run] : commands) {
            SCOPED_TRACE(std::string(name) + (ogg ? " (compressed)" : " (PCM)"));
            QTextEdit *notes = threeSectionsAndTypedNotes(ogg);
            ASSERT_NE(notes, nullptr);
            boxes->answers = {mrYes};
            run(*form);
            ExpectNotesSinceAutosaveKept(*form, *notes);
        }
    }
    const std::string path = docs.file("kept notes.kiv");
    boxes->saveFile = [&](std::string &name) {
        name = path;
        return true;
    };
    ASSERT_TRUE(form->SaveAsDocument());
    EXPECT_NE(fixture::read(path).find("saved typed"), std::string::npos);
}

// Notes parts that cannot be replaced (immutable files): every command that would load the
// notes back from their working files stops before it changes anything and says why, so the
// text typed in the window stays (the import too, which adds a section first); hiding and showing the window keeps it too, without a box.
TEST_F(OggSectionCommands, NotesTheWorkingFilesCannotTakeAreNeverReplacedByOlderOnes)
{
    struct Case {
        const char *name;
        SectionCommand run;
        std::string undone, caption; // the box; none when empty
    };
    const std::vector<Case> cases = {
        {"Delete Section", [](TKIVForm &f) { f.delMsgClick(); }, "The section was not deleted.", "Cannot delete Section!"},
        {"the Sections list's Delete", DeleteFromTheSectionsList(0), "The section was not deleted.",
         "Cannot delete Section!"},
        {"the rearranged save",
         [](TKIVForm &f) {
             // Opened only where the notes were written.
             const OnceShown<TRearrangeForm> saving([](TRearrangeForm &dialog) {
                 dialog.MessagesBox->item(1)->setSelected(true);
                 dialog.btnMoveUpClick();
                 dialog.btnSaveClick();
             });
             f.RearrangeCassette1Click();
         },
         "The sections were not rearranged.", "Cannot rearrange Sections!"},
        {"Import", [](TKIVForm &f) { f.Import1Click(); }, "Nothing was imported.", "Cannot import!"},
        {"hiding and showing the window",
         [](TKIVForm &f) {
             f.FormHide();
             f.FormShow();
         },
         "", ""},
    };
    const std::string wavFile = docs.file("tone.wav");
    wav::WriteFile(wavFile, wav::PcmWav(wav::Sine16(22050, 1, 11025)));
    boxes->importFile = [&](const std::string &, const std::string &, std::string &name) {
        name = wavFile;
        return true;
    };
    for (const bool ogg : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ogg ? " (compressed)" : " (PCM)"));
            QTextEdit *notes = threeSectionsAndTypedNotes(ogg);
            ASSERT_NE(notes, nullptr);
            const TNotePartNames parts = NotePartNames(form->Doc().FTmpRTFFileName, 0);
            const std::string &part = parts.Strings; // the first written, the one the box names
            std::vector<std::unique_ptr<UnwritableFolder>> locks;
            for (const std::string *path : {&parts.Strings, &parts.Digest, &parts.Notes}) {
                locks.push_back(std::make_unique<UnwritableFolder>(*path));
                if (!locks.back()->Unwritable())
                    GTEST_SKIP() << "no immutable files here";
            }
            boxes->shown.clear();
            boxes->answers = {mrYes};
            c.run(*form);
            ExpectNotesSinceAutosaveKept(*form, *notes);
            EXPECT_EQ(form->Doc().FSectionCount, 3);
            std::vector<std::string> said;
            for (const auto &shown : boxes->shown)
                if (shown.text != "Delete Section?")
                    said.push_back(shown.text.toStdString() + " / " + shown.caption.toStdString());
            if (c.undone.empty()) {
                EXPECT_TRUE(said.empty());
                continue;
            }
            EXPECT_EQ(said.size(), 1u);
            if (said.size() == 1) {
                EXPECT_EQ(said[0], "The notes could not be written to the working file " + part + ": " +
                                       std::strerror(locks[0]->Error()) + ".\r\n" + c.undone + " / " + c.caption);
            }
        }
    }
}

// A paused compressed section resumes a little before where it paused and plays on.
TEST_F(OggSectionCommands, ResumingAPausedSectionStepsBackAndPlaysOn)
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    oggSections(3);
    form->GoToSection(3); // 1.5 s
    form->Settings.FInstantRewindInterval = 3;
    form->playButtonClick();
    ASSERT_TRUE(form->FPlaying);
    for (int ms = 0; ms < 900; ms += 50) {
        card.RunFor(50);
        if (form->View.Timer2->isActive())
            form->Timer2Timer();
    }
    form->pauseButtonClick();
    ASSERT_TRUE(form->TheTransport().Player.PlayPaused);
    const int64_t paused = form->Doc().GetCurrentPos();
    form->pauseButtonClick();
    Audio::DeliverPending();
    EXPECT_TRUE(form->FPlaying);
    EXPECT_FALSE(form->TheTransport().Player.PlayPaused);
    EXPECT_NEAR(static_cast<double>(paused - form->Doc().GetCurrentPos()), 0.3 * form->Doc().VorbisOneSecondRawBytes(), 4);
    const size_t heard = card.Output.size();
    card.RunFor(300);
    Audio::DeliverPending();
    EXPECT_TRUE(form->FPlaying);
    EXPECT_GT(card.Output.size(), heard);
    form->stopButtonClick();
    Audio::DeliverPending();
    card.Reset();
}
