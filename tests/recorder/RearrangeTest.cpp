// The rearrange list (move, drop, merge) and saving a rearranged PCM document, checked through a
// saved lecture file read back by hand.
#include <gtest/gtest.h>

#include "DocumentFixtures.h"
#include "DocumentIOFakes.h"
#include "base/SysUtils.h"
#include "fakes/FakeDisk.h"
#include "fakes/SmallDisk.h"
#include "fakes/TempDir.h"
#include <algorithm>

#include "recorder/LectureContainer.h"
#include "recorder/PcmCassette.h"
#include "platform/OwnFiles.h"
#include "recorder/RearrangeSave.h"
#include "recorder/WorkingFiles.h"

namespace {

const std::string C1 = "255%", C2 = "65280%";
const int32_t Second = 1000; // bytes per second of the small test documents

std::string title(int n) { return C1 + "0" + std::to_string(n) + ".03.2007|" + C2 + "10:00:0" + std::to_string(n); }

// A PCM working cassette whose section i holds seconds[i - 1] seconds of its own audio.
struct Doc {
    Doc(const std::string &dir, const std::vector<int> &seconds) : folder(dir + "/")
    {
        std::string audioPart, entries;
        for (size_t i = 0; i < seconds.size(); ++i) {
            audio.push_back(fixture::audio(static_cast<size_t>(seconds[i] * Second), static_cast<unsigned>(i + 21)));
            const auto start = static_cast<uint32_t>(audioPart.size());
            audioPart += audio.back();
            entries += fixture::entry(static_cast<int32_t>(i + 1), start, static_cast<uint32_t>(audioPart.size()), title(static_cast<int>(i + 1)));
        }
        bytes = audioPart + fixture::header(fixture::pcmWord()) + entries;
        fixture::write(cassette(), bytes);
    }
    std::string cassette() const { return WorkingFiles::Cassette(folder); }
    RearrangeModel model() const
    {
        auto d = PcmCassette::ReadDirectory(cassette());
        EXPECT_TRUE(d.has_value());
        return RearrangeModel::FromPcmDirectory(d->Directory, Second, d->Offset);
    }
    std::string folder, bytes;
    std::vector<std::string> audio;
};

std::vector<bool> select(size_t size, std::initializer_list<size_t> lines)
{
    std::vector<bool> s(size);
    for (size_t i : lines)
        s[i] = true;
    return s;
}

std::vector<std::string> lines(const RearrangeModel &m)
{
    std::vector<std::string> out;
    for (const auto &item : m.Items)
        out.push_back(item.Line.substr(0, 2));
    return out;
}

const double MergeTime = 39146.5; // 05.03.2007 12:00:00

} // namespace

TEST(RearrangeList, BlocksMoveAsAWholeAndStopAtTheEdges)
{
    TempDir work;
    Doc doc(work.path(), {1, 2, 3, 4});
    auto m = doc.model();
    ASSERT_EQ(lines(m), (std::vector<std::string> {"1)", "2)", "3)", "4)"}));

    auto s = select(4, {1, 2});
    EXPECT_EQ(m.MoveUp(s), RearrangeModel::rrDone);
    EXPECT_EQ(lines(m), (std::vector<std::string> {"2)", "3)", "1)", "4)"}));
    EXPECT_EQ(s, select(4, {0, 1}));
    EXPECT_EQ(m.MoveUp(s), RearrangeModel::rrDone); // the first line is selected: nothing moves
    EXPECT_EQ(lines(m), (std::vector<std::string> {"2)", "3)", "1)", "4)"}));

    s = select(4, {0, 3});
    m.MoveDown(s);
    m.MoveUp(s);
    EXPECT_EQ(lines(m), (std::vector<std::string> {"2)", "3)", "1)", "4)"}));
    EXPECT_EQ(s, select(4, {0, 3}));

    s = select(4, {});
    EXPECT_EQ(m.MoveUp(s), RearrangeModel::rrNoSelection);
    EXPECT_EQ(m.MoveDown(s), RearrangeModel::rrNoSelection);
    EXPECT_EQ(m.Delete(s), RearrangeModel::rrNoSelection);

    s = select(4, {1, 3});
    EXPECT_EQ(m.Delete(s), RearrangeModel::rrDone);
    EXPECT_EQ(lines(m), (std::vector<std::string> {"2)", "1)"}));
    EXPECT_EQ(s.size(), 2u);
}

TEST(RearrangeList, MergeJoinsSelectedLinesOnce)
{
    TempDir work;
    Doc doc(work.path(), {10, 20, 30});
    auto m = doc.model();
    auto s = select(3, {0});
    EXPECT_EQ(m.Merge(s, "", C1, C2, MergeTime), RearrangeModel::rrNeedTwo);
    s = select(3, {0, 2});
    EXPECT_EQ(m.Merge(s, "", C1, C2, MergeTime), RearrangeModel::rrDone);
    ASSERT_EQ(m.Items.size(), 2u);
    EXPECT_EQ(m.Items[0].Line, "1) 05.03.2007 12:00:00 Merged Section (00:40)");
    EXPECT_EQ(m.Items[0].Title, C1 + "05.03.2007|" + C2 + "12:00:00|" + C1 + "Merged Section");
    EXPECT_TRUE(m.Items[0].Merged);
    EXPECT_EQ(m.Items[1].Line, "2) 02.03.2007 10:00:02 (00:20)");

    s = select(2, {0, 1});
    EXPECT_EQ(m.CheckMergeCount(s), RearrangeModel::rrDone);
    EXPECT_EQ(m.CheckMergeParts(s), RearrangeModel::rrAlreadyMerged);
    EXPECT_EQ(m.Merge(s, "x", C1, C2, MergeTime), RearrangeModel::rrAlreadyMerged);
    EXPECT_EQ(m.Items.size(), 2u);

    // A typed name is cleaned and cut like every stored name; the line shows the same name.
    TempDir work2;
    Doc other(work2.path(), {1, 1});
    auto m2 = other.model();
    s = select(2, {0, 1});
    ASSERT_EQ(m2.Merge(s, "a|b" + std::string(140, 'n'), C1, C2, MergeTime), RearrangeModel::rrDone);
    const std::string stored = "a b" + std::string(127 - (C1.size() + 11 + C2.size() + 8 + 1 + C1.size()) - 3, 'n');
    EXPECT_EQ(m2.Items[0].Title.size(), 127u);
    EXPECT_EQ(SectionNameOf(m2.Items[0].Title), stored);
    EXPECT_EQ(m2.Items[0].Line, "1) 05.03.2007 12:00:00 " + stored + " (00:02)");
}

// 4 sections to the order 3, 1, 4, 2 with 1 and 3 merged: three sections in that order.
TEST(RearrangeSave, NewOrderNamesAndSamplesAsChosen)
{
    TempDir work, docs;
    Doc doc(work.path(), {4, 6, 8, 10});
    auto m = doc.model();
    auto s = select(4, {2});
    m.MoveUp(s);
    m.MoveUp(s); // 3, 1, 2, 4
    s = select(4, {3});
    m.MoveUp(s); // 3, 1, 4, 2
    ASSERT_EQ(lines(m), (std::vector<std::string> {"3)", "1)", "4)", "2)"}));
    s = select(4, {0, 1});
    ASSERT_EQ(m.Merge(s, "", C1, C2, MergeTime), RearrangeModel::rrDone);

    RecordingProgress progress;
    ASSERT_EQ(RearrangeSave::SavePcm(doc.folder, m.Items, &progress), RearrangeSave::roSaved);
    EXPECT_EQ(progress.caption, "Generating file...");
    EXPECT_EQ(progress.maximum, static_cast<int64_t>(doc.bytes.size()));
    EXPECT_EQ(progress.ended, 1);
    EXPECT_FALSE(FileExists(doc.folder + RearrangeSave::RebuildName));

    TContainerSource source;
    source.Cassette = doc.cassette();
    ASSERT_EQ(LectureContainer::Write(source, docs.file("lecture.kiv"), smFull, nullptr), wrCopied);
    bool found = false;
    uint32_t word = 0;
    const auto sections = fixture::pcmSections(fixture::lectureAudio(fixture::read(docs.file("lecture.kiv"))), found, &word);
    ASSERT_TRUE(found);
    EXPECT_EQ(word, fixture::pcmWord());
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].number, 1);
    EXPECT_EQ(sections[0].title, C1 + "05.03.2007|" + C2 + "12:00:00|" + C1 + "Merged Section");
    EXPECT_EQ(sections[0].samples, doc.audio[2] + doc.audio[0]);
    EXPECT_EQ(sections[1].number, 2);
    EXPECT_EQ(sections[1].title, title(4));
    EXPECT_EQ(sections[1].samples, doc.audio[3]);
    EXPECT_EQ(sections[2].number, 3);
    EXPECT_EQ(sections[2].title, title(2));
    EXPECT_EQ(sections[2].samples, doc.audio[1]);
    EXPECT_EQ(sections[2].end, 28000u); // back to back from offset 0
}

TEST(RearrangeSave, SameOrderPacksAndDroppedSectionsDisappear)
{
    TempDir work;
    Doc doc(work.path(), {2, 3, 4});
    // Section 2 was deleted earlier without packing.
    auto d = PcmCassette::ReadDirectory(doc.cassette());
    ASSERT_TRUE(d);
    d->Directory.Entries[1].Number = DELETED_SECTION;
    d->Directory.Entries[2].Number = 2;
    PcmCassette::WriteDirectory(doc.cassette(), *d);
    auto m = doc.model();
    ASSERT_EQ(m.Items.size(), 2u);
    ASSERT_EQ(RearrangeSave::SavePcm(doc.folder, m.Items, nullptr), RearrangeSave::roSaved);
    EXPECT_EQ(fixture::read(doc.cassette()),
              doc.audio[0] + doc.audio[2] + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 2000, title(1)) +
                  fixture::entry(2, 2000, 6000, title(3)));

    // Dropping a section in the list removes its audio.
    m = doc.model();
    auto s = select(2, {0});
    m.Delete(s);
    ASSERT_EQ(RearrangeSave::SavePcm(doc.folder, m.Items, nullptr), RearrangeSave::roSaved);
    EXPECT_EQ(fixture::read(doc.cassette()), doc.audio[2] + fixture::header(fixture::pcmWord()) + fixture::entry(1, 0, 4000, title(3)));
}

// A rearrange killed while it rebuilds the cassette leaves its rebuild beside it: every file it
// makes lies under a temporary's name that the next start removes (one of a process that no
// longer runs), never under a plain name that would stay for good.
TEST(RearrangeSave, WhatAKilledRebuildLeavesIsATemporaryTheNextStartRemoves)
{
    TempDir work;
    Doc doc(work.path(), {2, 3});
    auto m = doc.model();
    std::reverse(m.Items.begin(), m.Items.end());
    static std::vector<std::string> created;
    created.clear();
    OwnFiles::SetOperationHook([](OwnFiles::TOperation op, int, const std::string &name) {
        if (op == OwnFiles::TOperation::Open && !name.empty())
            created.push_back(name.substr(name.rfind('/') + 1));
        return 0;
    });
    const auto outcome = RearrangeSave::SavePcm(doc.folder, m.Items, nullptr);
    OwnFiles::SetOperationHook(nullptr);
    ASSERT_EQ(outcome, RearrangeSave::roSaved);
    bool rebuilt = false;
    for (const std::string &name : created) {
        if (name == WorkingFiles::CassetteName)
            continue;
        rebuilt = true;
        EXPECT_TRUE(OwnFiles::IsFreeWorkingName(name)) << name;
    }
    EXPECT_TRUE(rebuilt);
}

TEST(RearrangeSave, RangesOutsideTheAudioAreLeftOut)
{
    TempDir work;
    Doc doc(work.path(), {2, 3});
    auto m = doc.model();
    m.Items[0].Ranges.emplace_back(4000, 99999); // beyond the audio
    m.Items[0].Ranges.emplace_back(3000, 1000);  // reversed
    ASSERT_EQ(RearrangeSave::SavePcm(doc.folder, m.Items, nullptr), RearrangeSave::roSaved);
    bool found = false;
    const auto sections = fixture::pcmSections(fixture::read(doc.cassette()), found);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].samples, doc.audio[0]);
    EXPECT_EQ(sections[1].samples, doc.audio[1]);
}

TEST(RearrangeSave, LowSpaceAndFullDiskLeaveTheDocumentAsItWas)
{
    TempDir work;
    Doc doc(work.path(), {4, 6, 8, 10});
    auto m = doc.model();
    std::reverse(m.Items.begin(), m.Items.end());
    {
        ScopedFakeDisk disk;
        disk->freeBytes = static_cast<int64_t>(doc.bytes.size()) - 1;
        EXPECT_EQ(RearrangeSave::SavePcm(doc.folder, m.Items, nullptr), RearrangeSave::roLowSpace);
        EXPECT_EQ(fixture::read(doc.cassette()), doc.bytes);
        disk->freeBytes = static_cast<int64_t>(doc.bytes.size());
        EXPECT_FALSE(RearrangeSave::EnoughSpace(doc.folder, disk->freeBytes + 1));
        EXPECT_TRUE(RearrangeSave::EnoughSpace(doc.folder, disk->freeBytes));
        disk->freeBytes = -1; // cannot be told
        EXPECT_TRUE(RearrangeSave::EnoughSpace(doc.folder, 1));
    }
    EXPECT_EQ(std::string(RearrangeSave::LowSpaceCaption), "Low Disk Space");
    EXPECT_EQ(RearrangeSave::LowSpaceText(),
              "Rearrange incomplete! \n"
              "KIV could not create a temporary file necessary for this operation \n"
              "because Windows reported lack of free space in temporary folder. \n"
              "You have to clear temporary folder or select another temporary folder \n"
              "with more free space for Rearrange option to complete successfully. \n"
              " \n"
              "If you have another drive with enough free space you can save your \n"
              "work now by clicking on Custom Temp Folder option below and\n"
              "choosing new temporary folder. You will be able to change this \n"
              "selection any time later in Options/Settings dialog.");

    // The disk runs full at any point of the rebuild: the cassette stays as it was.
    for (int64_t budget : {int64_t(0), int64_t(5000), int64_t(27999), int64_t(28000), int64_t(28100)}) {
        SCOPED_TRACE(budget);
        ScopedWriteGate gate(budget);
        RecordingProgress progress;
        EXPECT_EQ(RearrangeSave::SavePcm(doc.folder, m.Items, &progress), RearrangeSave::roWriteError);
        EXPECT_EQ(progress.ended, progress.begun);
        EXPECT_EQ(fixture::read(doc.cassette()), doc.bytes);
        EXPECT_FALSE(FileExists(doc.folder + RearrangeSave::RebuildName));
    }
    EXPECT_EQ(RearrangeSave::SavePcm(work.path() + "/none/", m.Items, nullptr), RearrangeSave::roNoDirectory);
}

// A real file system that runs full during the rebuild. Needs the right to mount.
TEST(RearrangeSave, RealFullDiskLeavesTheDocumentAsItWas)
{
    SmallDisk disk("64k");
    if (!disk.Mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here";
    Doc doc(disk.path(), {10, 10, 10, 5}); // 35 000 bytes: no room for a second copy
    auto m = doc.model();
    std::reverse(m.Items.begin(), m.Items.end());
    ScopedFakeDisk room; // pass the space check, so the disk itself runs full
    EXPECT_EQ(RearrangeSave::SavePcm(doc.folder, m.Items, nullptr), RearrangeSave::roWriteError);
    EXPECT_EQ(fixture::read(doc.cassette()), doc.bytes);
    EXPECT_FALSE(FileExists(doc.folder + RearrangeSave::RebuildName));
}
