// Section editing of a compressed document: deleting sections (their files and the footer),
// names, the list's decoded lengths, and the rearranged save with joined sections, checked by
// saving a lecture file, opening it into a new folder and decoding the section files with
// vorbisfile directly.
#include <gtest/gtest.h>

#include "DocumentFixtures.h"
#include "DocumentIOFakes.h"
#include "base/SysUtils.h"
#include "conversion/OggTestSupport.h"
#include "fakes/FakeDisk.h"
#include "fakes/TempDir.h"
#include "recorder/LectureContainer.h"
#include "recorder/RearrangeModel.h"
#include "recorder/RearrangeSave.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <linux/fs.h>
#include <map>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const std::string C1 = "255%", C2 = "65280%";
constexpr int Rate = 22050;
const uint32_t Word = MakeOggFormatWord(3, Rate);

std::string title(int n) { return C1 + "0" + std::to_string(n) + ".03.2007|" + C2 + "10:00:0" + std::to_string(n); }

// Mono 16-bit PCM: a tone of its own per section, so a section's audio cannot pass for another's.
std::vector<uint8_t> tone(int section, double seconds)
{
    std::vector<uint8_t> pcm;
    const double hz = 220.0 * section + 110.0;
    for (int i = 0; i < static_cast<int>(Rate * seconds); ++i) {
        const auto s = static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * hz * i / Rate)));
        pcm.push_back(static_cast<uint8_t>(s & 0xFF));
        pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
    return pcm;
}

std::vector<int16_t> samples(const std::vector<uint8_t> &pcm16)
{
    std::vector<int16_t> out(pcm16.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(pcm16[2 * i] | (pcm16[2 * i + 1] << 8));
    return out;
}

std::vector<int16_t> decode(const std::string &file)
{
    const auto d = oggtest::DecodeFile(file);
    EXPECT_TRUE(d.Ok) << file;
    return samples(d.Pcm16);
}

// A working folder of a compressed document: section i is its own Ogg Vorbis file with a footer
// entry (Start 0, End its size); decoded[i] is what its file decodes to.
struct OggDoc {
    OggDoc(const std::string &dir, const std::vector<double> &seconds) : folder(dir + "/")
    {
        std::string footer = fixture::header(Word);
        for (size_t i = 0; i < seconds.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const std::string file = WorkingFiles::SectionFile(folder, n);
            oggtest::EncodeFile(file, tone(n, seconds[i]), {Rate, 1, 16}, 0.3f, 1000 + n);
            files.push_back(fixture::read(file));
            decoded.push_back(decode(file));
            footer += fixture::entry(n, 0, static_cast<uint32_t>(files.back().size()), title(n));
        }
        fixture::write(WorkingFiles::Footer(folder), footer);
        footerBytes = footer;
    }
    SectionDirectory directory() const
    {
        SectionDirectory d;
        EXPECT_TRUE(SectionFiles::ReadFooter(WorkingFiles::Footer(folder), d));
        return d;
    }
    RearrangeModel model() const { return RearrangeModel::FromOggList(SectionFiles::SectionList(folder, directory())); }
    // Every file of the folder with its bytes.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(folder))
            out[e.path().filename().string()] = fixture::read(e.path().string());
        return out;
    }
    // Saves the document into a lecture file, opens it into a new folder and returns that folder.
    std::string saveAndReopen(const std::string &docs) const
    {
        TContainerSource source;
        source.Ogg = true;
        source.FormatWord = Word;
        source.Footer = WorkingFiles::Footer(folder);
        for (int n : WorkingFiles::SectionFileNumbers(folder))
            source.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
        const std::string target = docs + "/lecture.kiv";
        EXPECT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrCopied);
        const std::string opened = docs + "/open/";
        std::filesystem::create_directories(opened);
        LectureContainer::TReadInfo info;
        EXPECT_EQ(LectureContainer::Read(target, opened, WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(opened)),
                                         nullptr, &info),
                  rrDone);
        EXPECT_TRUE(info.Ogg);
        return opened;
    }
    std::string folder, footerBytes;
    std::vector<std::string> files;
    std::vector<std::vector<int16_t>> decoded;
};

std::vector<std::string> titlesOf(const SectionDirectory &d)
{
    std::vector<std::string> out;
    for (const auto &e : d.Entries)
        out.push_back(std::to_string(e.Number) + " " + TitleText(e.Title));
    return out;
}

} // namespace

TEST(OggSectionDelete, TwoOfFourSavedAndReopenedDecodeToTheirOwnSamples)
{
    TempDir work, docs;
    OggDoc doc(work.path(), {1.0, 1.5, 2.0, 2.5});
    // Section 2, then the former fourth (now number 3).
    auto r = SectionFiles::DeleteSection(doc.folder, 2, 4);
    ASSERT_TRUE(r.Deleted);
    EXPECT_EQ(r.NextNumber, 2);
    r = SectionFiles::DeleteSection(doc.folder, 3, r.NewCount);
    ASSERT_TRUE(r.Deleted);
    EXPECT_EQ(r.NewCount, 2);
    EXPECT_EQ(r.NextNumber, 2);
    EXPECT_EQ(WorkingFiles::SectionFileNumbers(doc.folder), (std::vector<int> {1, 2}));
    // The footer holds only the live entries, renumbered, titles with their sections.
    EXPECT_EQ(fixture::read(WorkingFiles::Footer(doc.folder)),
              fixture::header(Word) + fixture::entry(1, 0, static_cast<uint32_t>(doc.files[0].size()), title(1)) +
                  fixture::entry(2, 0, static_cast<uint32_t>(doc.files[2].size()), title(3)));
    EXPECT_FALSE(SectionFiles::DeleteSection(doc.folder, 3, 2).Deleted); // no such section any more

    const std::string opened = doc.saveAndReopen(docs.path());
    EXPECT_EQ(WorkingFiles::SectionFileNumbers(opened), (std::vector<int> {1, 2}));
    EXPECT_EQ(decode(WorkingFiles::SectionFile(opened, 1)), doc.decoded[0]);
    EXPECT_EQ(decode(WorkingFiles::SectionFile(opened, 2)), doc.decoded[2]);

    // The last one left, then the only one: an empty document.
    r = SectionFiles::DeleteSection(doc.folder, 2, 2);
    EXPECT_EQ(r.NextNumber, 1);
    r = SectionFiles::DeleteSection(doc.folder, 1, 1);
    EXPECT_TRUE(r.Deleted);
    EXPECT_EQ(r.NewCount, 0);
    EXPECT_TRUE(WorkingFiles::SectionFileNumbers(doc.folder).empty());
    EXPECT_EQ(fixture::read(WorkingFiles::Footer(doc.folder)), fixture::header(Word));
}

TEST(OggSectionDelete, AFooterThatCannotBeWrittenLeavesTheDocumentAsItWas)
{
    TempDir work;
    OggDoc doc(work.path(), {0.5, 0.5, 0.5});
    const auto before = doc.snapshot();
    {
        ScopedWriteGate gate(0);
        EXPECT_FALSE(SectionFiles::DeleteSection(doc.folder, 2, 3).Deleted);
    }
    EXPECT_EQ(doc.snapshot(), before);
}

// A later section's file that cannot take the number below its own (missing, or one the system
// refuses to rename) stops the delete: the files renamed so far are put back, the footer is as
// it was, so titles and audio stay together, and the error says which file and why.
TEST(OggSectionDelete, ARenameThatFailsLeavesTheDocumentAsItWas)
{
    struct Case {
        const char *what, *reason;
        bool immutable; // else the file is missing
    } cases[] = {{"the third file missing", "No such file or directory", false},
                 {"the third file immutable", "Operation not permitted", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work;
        OggDoc doc(work.path(), {0.3, 0.3, 0.3, 0.3});
        const std::string third = WorkingFiles::SectionFile(doc.folder, 3);
        int fd = -1;
        if (c.immutable) {
            fd = ::open(third.c_str(), O_RDONLY);
            int flags = 0;
            if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
                if (fd >= 0)
                    ::close(fd);
                std::cout << "[  SKIPPED ] no immutable files here\n";
                continue;
            }
        } else {
            std::filesystem::remove(third);
        }
        const auto before = doc.snapshot();
        std::string error;
        EXPECT_FALSE(SectionFiles::DeleteSection(doc.folder, 1, 4, &error).Deleted);
        EXPECT_EQ(error, "The file of section 3 (" + third + ") cannot be renamed: " + c.reason + ".");
        EXPECT_EQ(doc.snapshot(), before);
        if (fd >= 0) {
            int flags = 0;
            ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            ::close(fd);
        }
    }
}

TEST(OggSectionNames, RenameWritesTheFooterAndListsShowDecodedLengths)
{
    TempDir work;
    OggDoc doc(work.path(), {1.5, 0.9, 2.2});
    std::string stored, text;
    ASSERT_TRUE(SectionFiles::SetSectionName(WorkingFiles::Footer(doc.folder), 2, C1, "Q|A", &stored, &text));
    EXPECT_EQ(stored, "Q A");
    EXPECT_EQ(text, title(2) + "|" + C1 + "Q A");
    EXPECT_FALSE(SectionFiles::SetSectionName(WorkingFiles::Footer(doc.folder), 4, C1, "x"));
    // Audio untouched.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(doc.folder, n)), doc.files[static_cast<size_t>(n - 1)]);

    std::filesystem::remove(WorkingFiles::SectionFile(doc.folder, 3)); // a missing file lists as empty
    const auto items = SectionFiles::SectionList(doc.folder, doc.directory());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_NEAR(items[0].ExactSeconds, 1.5, 0.01);
    EXPECT_EQ(items[0].Line, "1) 01.03.2007 10:00:01 (00:01)");
    EXPECT_EQ(items[1].Line, "2) 02.03.2007 10:00:02 Q A (00:00)");
    EXPECT_EQ(items[1].Name, "Q A");
    EXPECT_EQ(items[2].Line, "3) 03.03.2007 10:00:03 (00:00)");
}

// 3,1,4,2 with 1 and 3 joined into "Merged Section": the new order, names and audio, the files
// renumbered and nothing parked left behind.
TEST(OggRearrangeSave, NewOrderWithAJoinedSection)
{
    TempDir work, docs;
    OggDoc doc(work.path(), {1.0, 1.5, 2.0, 2.5});
    auto m = doc.model();
    ASSERT_EQ(m.Items.size(), 4u);
    EXPECT_NEAR(m.Items[3].Seconds, 2.5, 0.01);
    // Lines 3 and 1 to the top, 4 before 2.
    std::vector<bool> s {false, false, true, false};
    m.MoveUp(s);
    m.MoveUp(s);
    s = {false, false, false, true};
    m.MoveUp(s);
    ASSERT_EQ(m.Items[0].Numbers, (std::vector<int32_t> {3}));
    ASSERT_EQ(m.Items[1].Numbers, (std::vector<int32_t> {1}));
    ASSERT_EQ(m.Items[2].Numbers, (std::vector<int32_t> {4}));
    ASSERT_EQ(m.Items[3].Numbers, (std::vector<int32_t> {2}));
    s = {true, true, false, false};
    ASSERT_EQ(m.Merge(s, "", C1, C2, 39146.5), RearrangeModel::rrDone);
    EXPECT_EQ(m.Items[0].Line, "3) 05.03.2007 12:00:00 Merged Section (00:03)"); // 2.0 + 1.0 seconds

    RecordingProgress progress;
    ASSERT_EQ(RearrangeSave::SaveOgg(doc.folder, m.Items, &progress), RearrangeSave::roSaved);
    EXPECT_EQ(progress.caption, "Generating file...");
    EXPECT_EQ(progress.ended, 1);
    EXPECT_EQ(WorkingFiles::SectionFileNumbers(doc.folder), (std::vector<int> {1, 2, 3}));
    for (const auto &[name, bytes] : doc.snapshot())
        EXPECT_EQ(name.find(".mrg"), std::string::npos) << name;
    const auto d = doc.directory();
    EXPECT_EQ(titlesOf(d), (std::vector<std::string> {"1 " + m.Items[0].Title, "2 " + title(4), "3 " + title(2)}));
    EXPECT_EQ(SectionNameOf(TitleText(d.Entries[0].Title)), "Merged Section");
    for (const auto &e : d.Entries)
        EXPECT_EQ(e.End, FileSizeOf(WorkingFiles::SectionFile(doc.folder, e.Number)));

    const std::string opened = doc.saveAndReopen(docs.path());
    EXPECT_EQ(decode(WorkingFiles::SectionFile(opened, 2)), doc.decoded[3]);
    EXPECT_EQ(decode(WorkingFiles::SectionFile(opened, 3)), doc.decoded[1]);
    // The joined section: the former third, then the former first. The join may overlap a little
    // at the seam, so the parts are compared away from it.
    const auto joined = decode(WorkingFiles::SectionFile(opened, 1));
    const auto &first = doc.decoded[2], &second = doc.decoded[0];
    const size_t seam = 4096;
    ASSERT_GE(joined.size(), first.size() + second.size() - seam);
    ASSERT_LE(joined.size(), first.size() + second.size() + seam);
    EXPECT_TRUE(std::equal(first.begin(), first.end() - seam, joined.begin()));
    EXPECT_TRUE(std::equal(second.begin() + seam, second.end(), joined.end() - (second.end() - second.begin() - seam)));
}

// Whatever fails during the save, the document stays as it was and nothing built is left over.
TEST(OggRearrangeSave, FailuresLeaveTheDocumentAsItWas)
{
    TempDir work;
    OggDoc doc(work.path(), {0.5, 0.5, 0.5});
    auto m = doc.model();
    std::reverse(m.Items.begin(), m.Items.end());
    std::vector<bool> s {true, false, true};
    ASSERT_EQ(m.Merge(s, "Both", C1, C2, 39146.5), RearrangeModel::rrDone);
    const auto before = doc.snapshot();
    {
        ScopedFakeDisk disk; // too little room for a copy of the audio
        disk->freeBytes = FileSizeOf(WorkingFiles::Footer(doc.folder));
        EXPECT_EQ(RearrangeSave::SaveOgg(doc.folder, m.Items, nullptr), RearrangeSave::roLowSpace);
        EXPECT_EQ(doc.snapshot(), before);
    }
    {
        ScopedWriteGate gate(0); // the new footer cannot be written, after the join succeeded
        RecordingProgress progress;
        EXPECT_EQ(RearrangeSave::SaveOgg(doc.folder, m.Items, &progress), RearrangeSave::roWriteError);
        EXPECT_EQ(progress.ended, progress.begun);
        EXPECT_EQ(doc.snapshot(), before);
    }
    // A part that is not Ogg Vorbis: the join fails.
    fixture::write(WorkingFiles::SectionFile(doc.folder, 1), "not an ogg file at all");
    const auto damaged = doc.snapshot();
    EXPECT_EQ(RearrangeSave::SaveOgg(doc.folder, m.Items, nullptr), RearrangeSave::roWriteError);
    EXPECT_EQ(doc.snapshot(), damaged);
    // A read-only folder: nothing can be built or renamed.
    std::filesystem::permissions(doc.folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    if (::access(doc.folder.c_str(), W_OK) != 0) {
        std::reverse(m.Items.begin(), m.Items.end());
        m.Items.erase(m.Items.begin()); // no join: only renames
        EXPECT_EQ(RearrangeSave::SaveOgg(doc.folder, m.Items, nullptr), RearrangeSave::roWriteError);
        EXPECT_EQ(doc.snapshot(), damaged);
    }
    std::filesystem::permissions(doc.folder, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(RearrangeSave::SaveOgg(work.path() + "/none/", m.Items, nullptr), RearrangeSave::roNoDirectory);
}
