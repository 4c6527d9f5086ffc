// An insert into an uncompressed cassette takes the room the cassette grows by before any audio
// moves. When the disk refuses that room, the cassette stays as it was and the box names the
// working folder and the system's own reason, as every other refusal of room does.
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "InjectedFault.h"
#include "../recorder/DocumentFixtures.h"
#include "../recorder/TransportDriving.h"
#include "base/Classes.h"
#include "fakes/TempDir.h"
#include "platform/AudioPending.h"
#include "platform/AudioVirtualCard.h"
#include "recorder/LectureDocument.h"
#include "recorder/SectionDirectory.h"

namespace {

// A transport on a stereo 16-bit 22.05 kHz document in folder holding one recorded section, with
// an insert recorded into the middle of it and not yet stopped.
struct InsertUnderWay {
    explicit InsertUnderWay(const std::string &folder)
    {
        auto &card = VirtualSoundCard::Instance();
        card.Reset();
        card.SetInput(VirtualSoundCard::Sine(500.0, 0.5));
        t.Doc.Buttons.RecordingStopped();
        t.Doc.Buttons.SetSectionStates(0, 0);
        t.Doc.FTempFolder = folder;
        t.Doc.CurrentKIVFile = "Physics.kiv";
        t.Doc.SetFormat({2, 22050, 16});
        t.Player.AutoRewindOnStop = false;
        SectionDirectory empty;
        empty.FormatWord = MakePcmFormatWord(2, 16, 22050);
        fixture::write(t.CassetteFile(), empty.Bytes());
        t.recButtonClick();
        RunTransport(card, t, 1000);
        t.stopButtonClick();
        EXPECT_EQ(t.Doc.FSectionCount, 1);
        t.SetCurrentPos(t.Doc.FMessageEnd / 2 / 4 * 4);
        t.InsertRecording = true;
        t.recButtonClick();
        EXPECT_TRUE(t.Recording());
        RunTransport(card, t, 500);
    }
    ~InsertUnderWay()
    {
        Audio::DeliverPending();
        VirtualSoundCard::Instance().Reset();
    }
    TransportTestHost host;
    LectureDocument doc;
    Transport t{host, doc};
};

} // namespace

TEST(InsertReservationFaults, ARefusedReservationNamesTheFolderAndTheSystemsReason)
{
    // The index of the reservation among the stop's calls on the folder.
    size_t at = 0;
    {
        TempDir work;
        InsertUnderWay insert(work.path() + "/");
        {
            InjectedFault count(work.path(), "count", 0);
            insert.t.stopButtonClick();
        }
        const auto calls = FileFaults::Counted();
        for (size_t i = 0; i < calls.size() && at == 0; ++i)
            if (calls[i].kind == std::string("alloc"))
                at = i + 1;
        ASSERT_EQ(insert.t.Doc.FSectionCount, 1);
    }
    ASSERT_NE(at, 0u) << "the insert's stop reserves room";
    const struct {
        const char *mode;
        int error;
    } cases[] = {{"enospc", ENOSPC}, {"eio", EIO}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir work;
        const std::string folder = work.path() + "/";
        InsertUnderWay insert(folder);
        const std::string before = fixture::read(insert.t.CassetteFile());
        insert.host.messages.clear();
        {
            InjectedFault fault(work.path(), c.mode, at);
            insert.t.stopButtonClick();
            ASSERT_TRUE(FileFaults::Injected());
        }
        EXPECT_FALSE(insert.t.Recording());
        EXPECT_EQ(fixture::read(insert.t.CassetteFile()), before);
        ASSERT_FALSE(insert.host.messages.empty());
        const std::string &box = insert.host.messages.back();
        EXPECT_NE(box.find(folder), std::string::npos) << box;
        EXPECT_NE(box.find(std::strerror(c.error)), std::string::npos) << box;
        if (c.error != ENOSPC) {
            EXPECT_EQ(box.find("not enough free disk space"), std::string::npos) << box;
        }
    }
}
