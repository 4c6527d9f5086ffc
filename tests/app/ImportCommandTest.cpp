// The main window's Import command and the progress of the cut and join that file an insert into
// a compressed document.
#include <gtest/gtest.h>

#include "app/ChangeClothesUnit1.h"
#include "app/KIVMainForm.h"
#include "FormFolders.h"
#include "conversion/MvOggVorbis.h"
#include "conversion/OggTestSupport.h"
#include "conversion/WavFixtures.h"
#include "conversion/pipelines/ImportController.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/SectionDirectory.h"
#include "recorder/Transport.h"
#include "recorder/WorkingFiles.h"
#include "NotesTyping.h"

namespace {

// Adds to the window fixture a known two-section document and a folder of its own for the files to
// import, kept apart from the working folder that holds the cassette.
class ImportCommand : public WindowInTestFolders {
protected:
    std::string cassette() const { return WorkingFiles::Cassette(work.path() + "/"); }
    // Writes a cassette straight into the working file and lets the window read its directory from
    // it: section 1 runs from 0 to 4000, section 2 from 4000 to 12000. A test may call it again to
    // get back to two sections after an import.
    void twoSections()
    {
        // The window's stream on the cassette is closed first, because the file beneath it is
        // about to be replaced.
        form->Doc().CloseCassetteStream();
        const std::string all = fixture::audio(4000, 1) + fixture::audio(8000, 2);
        fixture::write(cassette(), all + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000)
                                       + fixture::entry(2, 4000, 12000));
        form->Doc().FCassType = ctPCM;
        ASSERT_TRUE(form->ReadCassetteFooter());
        // Cleared so that a modified flag seen later comes from the import itself and not from
        // this preparation.
        form->Doc().SetModified(false);
    }
    TempDir sources;
};

} // namespace

TEST_F(ImportCommand, AddsTheChosenFileAsTheCurrentLastSection)
{
    twoSections();
    const std::string wavFile = sources.file("tone.wav");
    wav::WriteFile(wavFile, wav::PcmWav(wav::Sine16(22050, 1, 11025)));
    std::vector<std::string> filters, folders;
    std::string answer = sources.file("missing.wav");
    boxes->importFile = [&](const std::string &filter, const std::string &folder, std::string &name) {
        filters.push_back(filter);
        folders.push_back(folder);
        name = answer;
        return true;
    };

    form->Import1Click(); // a file that is not there: nothing happens
    EXPECT_TRUE(boxes->shown.empty());
    EXPECT_FALSE(form->Doc().FModified);

    answer = wavFile;
    form->Import1Click();
    EXPECT_EQ(form->Doc().FSectionCount, 3);
    EXPECT_EQ(form->Doc().FMessageNumber, 3);
    // The 11025 mono frames at 22050 Hz become 11025 * 2 = 22050 frames at 44100 Hz, each of 4
    // bytes (two 16-bit channels), which makes 88200 bytes.
    EXPECT_EQ(form->Doc().GetMessageEnd() - form->Doc().GetMessageStart(), 11025 * 2 * 4); // 0.5 s at 44100 Hz stereo
    EXPECT_TRUE(form->Doc().FModified);
    EXPECT_FALSE(form->Doc().FBusy);
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].text.toStdString(), "Conversion Done! File tone.wav imported!");
    EXPECT_EQ(LiveProgressWindows(), 0);
    // The import of the absent file counts too: its dialog was opened, and only the answer led
    // nowhere.
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1], ImportController::DialogFilter(false));
    EXPECT_EQ(folders[0], form->GetCurrentFolder().empty() ? form->DefaultDocumentFolder() : form->GetCurrentFolder());
    // Choosing a file that does not exist leaves the start folder as it was; only the successful
    // import moves it, as the third call shows.
    EXPECT_EQ(folders[1], folders[0]);
    answer = sources.file("missing.wav");
    form->Import1Click();
    ASSERT_EQ(folders.size(), 3u);
    EXPECT_EQ(folders[2], sources.path() + "/") << "the dialog opens where the last file came from";

    // Refused while another file job runs.
    form->Doc().FBusy = true;
    form->Import1Click();
    // The count stays at 3 because the busy flag stops the command before its dialog opens.
    EXPECT_EQ(filters.size(), 3u);
    form->Doc().FBusy = false;
}

// An import reads the section directory again, which reloads the notes from their working files:
// the text typed since the last autosave is kept, and a save afterwards holds it.
TEST_F(ImportCommand, NotesTypedBeforeAnImportAreKept)
{
    twoSections();
    const std::string wavFile = sources.file("stereo.wav");
    wav::WriteFile(wavFile, wav::PcmWav(wav::Sine16(22050, 2, 11025)));
    boxes->importFile = [&](const std::string &, const std::string &, std::string &name) {
        name = wavFile;
        return true;
    };
    QTextEdit *notes = TypeNotesSinceAutosave(*form);
    ASSERT_NE(notes, nullptr);
    form->Import1Click();
    ASSERT_EQ(form->Doc().FSectionCount, 3);
    ExpectNotesSinceAutosaveKept(*form, *notes);

    // The document is saved under a new name so that the text can be looked for in the bytes on
    // disk, not just in the editor.
    const std::string path = sources.file("imported.kiv");
    boxes->saveFile = [&](std::string &name) {
        name = path;
        return true;
    };
    ASSERT_TRUE(form->SaveAsDocument());
    EXPECT_NE(fixture::read(path).find("saved typed"), std::string::npos);
}

// A PCM import through the converter shows each of the converter's passes under its own caption:
// "Copying..." for the decode of a compressed WAV, "Importing..." for the pass that appends the
// section (an MP3 file is decoded within that pass).
TEST_F(ImportCommand, ConverterPassesShowTheirCaptions)
{
    const std::string tone = sources.file("tone.wav"), alaw = sources.file("alaw.wav"), mp3 = sources.file("talk.mp3");
    wav::WriteFile(tone, wav::PcmWav(wav::Sine16(22050, 2, 11025), 2));
    ASSERT_TRUE(wav::RunTool("sox '" + tone + "' -e a-law '" + alaw + "'")) << "sox is needed";
    ASSERT_TRUE(wav::RunTool("lame --quiet -b 64 '" + tone + "' '" + mp3 + "'")) << "lame is needed";
    // The expected captions are listed in order, one for each pass, so a repeated caption stands
    // for a further pass and not for a repaint.
    const struct {
        std::string file;
        std::vector<std::string> captions;
    } cases[] = {
        // The last "Importing..." is the converted audio put after the document's own.
        {tone, {"Importing...", "Importing..."}},
        {alaw, {"Copying...", "Importing...", "Importing..."}},
        {mp3, {"Importing...", "Importing..."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from two sections again; otherwise the sections would pile up and the
        // count of 3 would hold for the first case only.
        twoSections();
        boxes->progressCaptions.clear();
        boxes->importFile = [&](const std::string &, const std::string &, std::string &name) {
            name = c.file;
            return true;
        };
        form->Import1Click();
        EXPECT_EQ(form->Doc().FSectionCount, 3);
        EXPECT_EQ(boxes->progressCaptions, c.captions);
    }
}

TEST_F(ImportCommand, InsertSplitAndJoinShowTheirProgressAndErrors)
{
    using namespace oggtest;
    const std::string section = sources.file("section.ogg"), insert = sources.file("insert.ogg");
    EncodeFile(section, Generate(Signal::Sine, {22050, 1, 16}, 4.0), {22050, 1, 16});
    EncodeFile(insert, Generate(Signal::Sine, {22050, 1, 16}, 1.0), {22050, 1, 16});
    // The current section's number goes into the caption of the split, which is why "Splitting
    // Section #2" is expected below.
    form->Doc().FMessageNumber = 2;
    TMvOggVorbis cutter;
    ASSERT_TRUE(form->TheTransport().OggSession.OnCutter);
    // This callback attaches the window's progress and error handlers to a cutter. Calling it on
    // the test's own cutter lets the split and the join run under those handlers without a whole
    // insert.
    form->TheTransport().OggSession.OnCutter(cutter);
    // What the window shows while the component works.
    struct Seen {
        QString caption;
        uint32_t colour;
        int64_t maximum;
    };
    std::vector<Seen> seen;
    // The window's handler is copied before it is replaced, since the new one calls it first and
    // then looks at the progress window. An entry is added only when the caption changes, so many
    // progress calls during one operation leave a single entry.
    const auto shown = cutter.OnProgress;
    cutter.OnProgress = [&](void *sender, int64_t size) {
        shown(sender, size);
        if (form->Conversion.FOggProgressForm && (seen.empty() || seen.back().caption != form->Conversion.FOggProgressForm->Caption()))
            seen.push_back({form->Conversion.FOggProgressForm->Caption(), form->Conversion.FOggProgressForm->Gauge->ForeColor,
                            form->Conversion.FOggProgressForm->Gauge->MaxValue});
    };

    cutter.FileName = section;
    // The cut lies at 22050 * 2 = 44100 samples, 2 s into the 4 s section, so both halves hold
    // audio.
    ASSERT_TRUE(cutter.FileSplit(section, sources.file("a.ogg"), sources.file("b.ogg"), 22050 * 2, cutPCMSamples));
    EXPECT_EQ(form->Conversion.FOggProgressForm, nullptr);
    TStringList list;
    // The order of the list is the order of the joined audio: the first half, the inserted second,
    // then the rest.
    for (const char *name : {"a.ogg", "insert.ogg", "b.ogg"})
        list.Add(sources.file(name));
    ASSERT_TRUE(cutter.Merge(list, sources.file("joined.ogg")));
    EXPECT_EQ(form->Conversion.FOggProgressForm, nullptr);
    EXPECT_EQ(LiveProgressWindows(), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Splitting Section #2");
    EXPECT_EQ(seen[0].colour, 0x00FF0000u);
    // The gauge's full range is the size in bytes of the file being split.
    EXPECT_EQ(seen[0].maximum, FileSizeOf(section));
    EXPECT_EQ(seen[1].caption, "Inserting...");
    EXPECT_TRUE(boxes->shown.empty());

    // A join that fails half-way is reported with the join's caption.
    wav::WriteFile(sources.file("notes.txt"), wav::Bytes(5000, 'x'));
    // The first file is valid Ogg and the second is 5000 bytes of plain text, so the join fails
    // only after it has work behind it. One box must appear, and the progress window must be gone
    // after the failure as well.
    TStringList bad;
    bad.Add(section);
    bad.Add(sources.file("notes.txt"));
    EXPECT_FALSE(cutter.Merge(bad, sources.file("joined2.ogg")));
    ASSERT_EQ(boxes->shown.size(), 1u);
    EXPECT_EQ(boxes->shown[0].caption, "KIV (merging error)");
    EXPECT_NE(boxes->shown[0].text.indexOf("Processing failed"), -1);
    EXPECT_EQ(form->Conversion.FOggProgressForm, nullptr);
}
