// A compressed document saved to disk and opened again keeps its streams' channels and bits: it
// plays on the virtual card at its own speed, and a new recording into it has the channels of
// the sections it already holds. The document open before it had another format.
#include <gtest/gtest.h>

#include "FormFolders.h"
#include "conversion/MvOggVorbis.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/WorkingFiles.h"

namespace {

struct ScriptedNames {
    std::deque<std::string> names;
    bool answer(std::string &name)
    {
        if (names.empty())
            return false;
        name = names.front();
        names.pop_front();
        return true;
    }
};

int channelsOf(const std::string &oggFile)
{
    TMvOggVorbis reader;
    reader.ConvertPCMOnDecode = false;
    if (!reader.PrepareDecode(oggFile))
        return 0;
    const int channels = reader.Channels;
    reader.FinishDecode();
    return channels;
}

class OggDocumentFormat : public WindowInTestFolders {
protected:
    void SetUp() override
    {
        WindowInTestFolders::SetUp();
        boxes->openFile = [this](const std::string &, std::string &name) { return files.answer(name); };
        boxes->saveFile = [this](std::string &name) { return files.answer(name); };
        VirtualSoundCard::Instance().Reset();
    }
    void TearDown() override
    {
        VirtualSoundCard::Instance().Reset();
        WindowInTestFolders::TearDown();
    }
    ScriptedNames files;
};

} // namespace

TEST_F(OggDocumentFormat, ReopenedStreamsPlayAndRecordInTheirOwnChannels)
{
    struct Case {
        int rate, channels;
    };
    auto &card = VirtualSoundCard::Instance();
    for (const Case c : {Case{22050, 2}, Case{44100, 2}, Case{48000, 2}, Case{11025, 1}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        // A new compressed document in the case's format, with a two-second recording, saved.
        form->FNewFileTypeOgg = true;
        form->WriteSetting("NewFileType", "OGG");
        form->FModified = false;
        form->Doc().SetFormat({c.channels, c.rate, 16});
        form->New1Click();
        form->Doc().SetFormat({c.channels, c.rate, 16});
        ASSERT_TRUE(form->CassTypeIsVorbis());
        form->recButtonClick();
        ASSERT_TRUE(form->FRecording);
        ASSERT_EQ(card.InputOpens.back().Channels, c.channels);
        card.RunFor(2000);
        form->stopButtonClick();
        ASSERT_EQ(form->FSectionCount, 1);
        const std::string saved = docs.file("ogg " + std::to_string(c.rate) + ".kiv");
        files.names = {saved};
        ASSERT_TRUE(form->SaveAsDocument());

        // A first start's mono 8-bit PCM document, then the saved file opened from disk.
        form->FModified = false;
        form->FNewFileTypeOgg = false;
        form->WriteSetting("NewFileType", "PCM");
        form->Doc().SetFormat({1, 44100, 8});
        form->New1Click();
        files.names = {saved};
        form->Open2Click();
        ASSERT_EQ(form->CurrentKIVFile, saved);
        ASSERT_TRUE(form->CassTypeIsVorbis());
        EXPECT_EQ(form->CassChannels, c.channels);
        EXPECT_EQ(form->CassBits, 16);
        EXPECT_EQ(form->FSampleRate, c.rate);

        // Played: the device runs in the stream's format, two seconds of it.
        card.Output.clear();
        card.OutputOpens.clear();
        form->SetCurrentPos(0);
        form->playButtonClick();
        ASSERT_TRUE(form->FPlaying);
        card.RunFor(3500);
        Audio::DeliverPending();
        EXPECT_FALSE(form->FPlaying);
        ASSERT_FALSE(card.OutputOpens.empty());
        EXPECT_EQ(card.OutputOpens.front().Channels, c.channels);
        EXPECT_EQ(card.OutputOpens.front().Bits, 16);
        EXPECT_EQ(card.OutputOpens.front().SampleRate, c.rate);
        // All of it: the end of a section is not cut where the decoder has read the last page.
        EXPECT_EQ(static_cast<int64_t>(card.Output.size()), int64_t(2) * c.rate * c.channels * 2);

        // Recorded into: the new section has the channels of the first.
        card.InputOpens.clear();
        form->recButtonClick();
        ASSERT_TRUE(form->FRecording);
        EXPECT_EQ(card.InputOpens.back().Channels, c.channels);
        EXPECT_EQ(card.InputOpens.back().Bits, 16);
        card.RunFor(1000);
        form->stopButtonClick();
        ASSERT_EQ(form->FSectionCount, 2);
        form->CloseCassetteStream();
        EXPECT_EQ(channelsOf(WorkingFiles::SectionFile(form->FTempFolder, 2)), c.channels);
        EXPECT_EQ(channelsOf(WorkingFiles::SectionFile(form->FTempFolder, 1)), c.channels);
        form->FModified = false;
    }
}
