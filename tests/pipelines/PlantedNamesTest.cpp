// Every file the program makes for itself in a folder others may write (1777): a link to nowhere,
// a link to a private file, a FIFO or another user's file planted under its name beforehand
// neither redirects a write, is read or changed, nor stops the operation that uses the name.
#include "conversion/pipelines/ExportController.h"
#include "conversion/pipelines/ExportLectureText.h"

#include "base/SysUtils.h"
#include "conversion/MvOggVorbis.h"
#include "fakes/FakeDisk.h"
#include "fakes/PlantedNames.h"
#include "pipelines/ExportFixture.h"
#include "pipelines/ImportFixture.h"
#include "platform/OwnFiles.h"
#include "platform/PartialFiles.h"
#include "recorder/AudioEditOggCut.h"
#include "recorder/DocumentFixtures.h"
#include "recorder/LectureContainer.h"
#include "recorder/OggRecordingSession.h"
#include "recorder/RearrangeSave.h"
#include "recorder/RecordingRecovery.h"
#include "recorder/SectionExport.h"
#include "recorder/SectionFiles.h"
#include "recorder/WorkingFiles.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <set>
#include <sys/stat.h>

namespace {

using planted::ForEach;
using planted::SharedFolder;

constexpr PcmFormat Mono22 {22050, 1, 16};
const uint32_t OggWord = MakeOggFormatWord(3, Mono22.Rate);

// A PCM working document of two sections with its three text parts; the source a save takes.
TContainerSource PcmSource(const std::string &folder)
{
    WritePcmDocument(folder, {0.2, 0.1});
    TContainerSource source;
    source.Cassette = WorkingFiles::Cassette(folder);
    source.FormatWord = MakePcmFormatWord(2, 16, 44100);
    source.TextParts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    for (const auto &part : source.TextParts)
        fixture::write(part, "{\\rtf1 part}");
    return source;
}

// A compressed working document: one Ogg Vorbis file per section and the footer.
TContainerSource OggSource(const std::string &folder, const std::vector<double> &seconds)
{
    TContainerSource source;
    source.Ogg = true;
    source.FormatWord = OggWord;
    source.Footer = WorkingFiles::Footer(folder);
    SectionDirectory directory {OggWord, {}};
    for (size_t i = 0; i < seconds.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        source.SectionFiles.push_back(WorkingFiles::SectionFile(folder, n));
        EncodeFile(source.SectionFiles.back(), Generate(Signal::Sine, Mono22, seconds[i]), Mono22, 0.3f, 500 + n);
        TSectionEntry entry;
        entry.Number = n;
        entry.End = static_cast<uint32_t>(FileSizeOf(source.SectionFiles.back()));
        const std::string title = MakeSectionTitle("Section " + std::to_string(n));
        std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
        directory.Entries.push_back(entry);
    }
    fixture::write(source.Footer, directory.Bytes());
    return source;
}

int64_t Samples(const std::string &file)
{
    TMvOggVorbis reader;
    if (!reader.PrepareDecode(file))
        return -1;
    const int64_t samples = reader.TotalInPCMSamples();
    reader.FinishDecode();
    return samples;
}

TEST(PlantedNames, SaveWritesTheLectureFileBesideWhatIsPlanted)
{
    SharedFolder shared;
    TempDir work;
    const std::string folder = work.path() + "/", target = shared.path() + "lecture.kiv";
    ForEach(shared.path(), {"~$lecture.kiv.tmp"}, [&] {
        const TContainerSource source = PcmSource(folder);
        const std::string audio = fixture::read(source.Cassette);
        ASSERT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrCopied);
        EXPECT_EQ(fixture::read(target).substr(0, audio.size()), audio);
    });
    // Without room for a copy the working audio itself is moved into the partial file.
    ForEach(shared.path(), {"~$lecture.kiv.moved.tmp"}, [&] {
        const TContainerSource source = PcmSource(shared.path());
        const std::string audio = fixture::read(source.Cassette);
        ScopedFakeDisk disk;
        disk->freeBytes = 100;
        ASSERT_EQ(LectureContainer::Write(source, target, smFull, nullptr), wrMoved);
        EXPECT_EQ(fixture::read(target).substr(0, audio.size()), audio);
    });
}

TEST(PlantedNames, OpenStagesTheDocumentBesideWhatIsPlanted)
{
    SharedFolder shared;
    TempDir work, docs;
    const std::string pcm = docs.file("pcm.kiv"), ogg = docs.file("ogg.kiv");
    ASSERT_EQ(LectureContainer::Write(PcmSource(work.path() + "/"), pcm, smFull, nullptr), wrCopied);
    const TContainerSource oggSource = OggSource(work.path() + "/", {0.3});
    ASSERT_EQ(LectureContainer::Write(oggSource, ogg, smFull, nullptr), wrCopied);
    const std::string folder = shared.path();
    const auto parts = WorkingFiles::NotesPartFiles(WorkingFiles::RtfBase(folder));
    ForEach(folder, {"~$mvopen.cas", "~$mvopen_Strings.rtf", "~$mvopen_Digest.rtf", "~$mvopen_Notes.rtf"}, [&] {
        std::string error;
        ASSERT_EQ(LectureContainer::Read(pcm, folder, parts, nullptr, nullptr, &error), rrDone) << error;
        EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder)), fixture::read(work.file("~$mvkiv.cas")));
        EXPECT_EQ(fixture::read(parts[0]), "{\\rtf1 part}");
    });
    WorkingFiles::DeleteAll(folder);
    ForEach(folder, {"~$mvopen.xf", "~$mvopen_1.cas"}, [&] {
        std::string error;
        ASSERT_EQ(LectureContainer::Read(ogg, folder, parts, nullptr, nullptr, &error), rrDone) << error;
        EXPECT_EQ(fixture::read(WorkingFiles::SectionFile(folder, 1)), fixture::read(oggSource.SectionFiles[0]));
    });
}

TEST(PlantedNames, RearrangeAndFooterWritesBuildBesideWhatIsPlanted)
{
    SharedFolder shared;
    const std::string folder = shared.path();
    ForEach(folder, {"~$mvrearr.cas"}, [&] {
        WritePcmDocument(folder, {0.2, 0.1});
        const auto directory = importtest::PcmDirectory(WorkingFiles::Cassette(folder));
        ASSERT_TRUE(directory);
        std::vector<TRearrangeItem> items(2);
        items[0].Ranges = {{directory->Entries[1].Start, directory->Entries[1].End}};
        items[1].Ranges = {{directory->Entries[0].Start, directory->Entries[0].End}};
        const std::string before = fixture::read(WorkingFiles::Cassette(folder));
        ASSERT_EQ(RearrangeSave::SavePcm(folder, items, nullptr), RearrangeSave::roSaved);
        const uint32_t second = directory->Entries[1].End - directory->Entries[1].Start;
        EXPECT_EQ(fixture::read(WorkingFiles::Cassette(folder)).substr(0, second),
                  before.substr(directory->Entries[1].Start, second));
    });
    WorkingFiles::DeleteAll(folder);
    // Sections 3 and then 1 and 2 joined: the old files are parked under "_<n>.mrg", the joined
    // one is built as "~$mvrearr_2.mrg", the new footer as "~$mvrearr.ftr".
    ForEach(folder, {"~$mvkiv_1.mrg", "~$mvkiv_3.mrg", "~$mvrearr_2.mrg", "~$mvrearr.ftr", "~$mvftr.xf"}, [&] {
        WorkingFiles::DeleteAudio(folder);
        OggSource(folder, {0.3, 0.2, 0.4});
        const int64_t third = Samples(WorkingFiles::SectionFile(folder, 3));
        std::vector<TRearrangeItem> items(2);
        items[0].Numbers = {3};
        items[1].Numbers = {1, 2};
        ASSERT_EQ(RearrangeSave::SaveOgg(folder, items, nullptr), RearrangeSave::roSaved);
        EXPECT_EQ(Samples(WorkingFiles::SectionFile(folder, 1)), third);
        EXPECT_GE(Samples(WorkingFiles::SectionFile(folder, 2)), int64_t(0.5 * Mono22.Rate));
        SectionDirectory directory;
        ASSERT_TRUE(SectionFiles::ReadFooter(WorkingFiles::Footer(folder), directory));
        ASSERT_EQ(directory.Entries.size(), 2u);
        directory.Entries.pop_back();
        ASSERT_TRUE(SectionFiles::WriteFooter(WorkingFiles::Footer(folder), directory));
        ASSERT_TRUE(SectionFiles::ReadFooter(WorkingFiles::Footer(folder), directory));
        EXPECT_EQ(directory.Entries.size(), 1u);
    });
}

TEST(PlantedNames, CutsAndInsertsBuildTheirPiecesBesideWhatIsPlanted)
{
    SharedFolder shared;
    const std::string folder = shared.path();
    // A cut from the start splits, one from the middle cuts out or splits and joins.
    ForEach(folder, {"~$mvkiv.ct0", "~$mvkiv.ct1", "~$mvkiv.ct2", "~$mvkiv.ct3", "~$mvkiv.ct4"}, [&] {
        WorkingFiles::DeleteAudio(folder);
        OggSource(folder, {2.0});
        const std::string section = WorkingFiles::SectionFile(folder, 1);
        TMvOggVorbis cutter;
        AudioEditOggCut middle(folder, WorkingFiles::Footer(folder), 1, OggWord);
        ASSERT_EQ(middle.Cut(0.5, 1.0, cutter), TEditResult::Done) << middle.Error();
        EXPECT_NEAR(Samples(section), 1.5 * Mono22.Rate, 0.1 * Mono22.Rate);
        AudioEditOggCut start(folder, WorkingFiles::Footer(folder), 1, OggWord);
        ASSERT_EQ(start.Cut(0.0, 0.5, cutter), TEditResult::Done) << start.Error();
        EXPECT_NEAR(Samples(section), 1.0 * Mono22.Rate, 0.1 * Mono22.Rate);
    });
    // An insert recording into a compressed section splits it and joins the three pieces.
    ForEach(folder, {"~$mvkiv.sp1", "~$mvkiv.sp2", "~$mvkiv.sp3"}, [&] {
        WorkingFiles::DeleteAudio(folder);
        OggSource(folder, {1.0});
        const std::string section = WorkingFiles::SectionFile(folder, 1);
        OggRecordingSession::TSetup setup;
        setup.Folder = folder;
        setup.SampleRate = Mono22.Rate;
        setup.Channels = 1;
        setup.Insert = true;
        setup.CurrentSection = 1;
        setup.InsertPos = FileSizeOf(section) / 2;
        OggRecordingSession insert;
        ASSERT_EQ(insert.Begin(setup), OggRecordingSession::TStart::Ok);
        const std::vector<uint8_t> audio = Generate(Signal::Sine, Mono22, 0.5);
        ASSERT_TRUE(insert.Write(audio.data(), audio.size()));
        ASSERT_EQ(insert.Finish(""), OggRecordingSession::TStop::Filed);
        EXPECT_GE(Samples(section), int64_t(1.5 * Mono22.Rate));
    });
}

struct PlantedImport : importtest::ImportFixture {};

TEST_F(PlantedImport, ImportsWorkBesideWhatIsPlanted)
{
    ASSERT_EQ(::chmod(work.path().c_str(), 01777), 0);
    Compress();
    int32_t sections = doc.FSectionCount;
    ForEach(folder, {"~$mvkiv_import.wav", "~$mvkiv_import.ogg"}, [&] {
        for (const char *file : {"tone.wav", "week3.ogg"}) {
            ASSERT_EQ(controller.Import(sources.Path(file)), ImportController::TResult::Imported) << file;
            EXPECT_EQ(doc.FSectionCount, ++sections);
        }
    });
}

struct PlantedExport : ExportFixture {
    ExportController controller {doc, ogg, nullptr};
};

TEST_F(PlantedExport, ExportsWriteBesideWhatIsPlanted)
{
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    ASSERT_EQ(::chmod(outDir.path().c_str(), 01777), 0);
    doc.FTempFolder = folder;
    doc.NameWorkingFiles();
    doc.FCassetteIn = true;
    doc.FCassType = ctOgg;
    doc.FSampleRate = doc.FPlayRate = 44100;
    doc.FSectionCount = 2;
    doc.CurrentKIVFile = "/lectures/Optics.kiv";
    for (int n = 1; n <= 2; ++n)
        EncodeFile(doc.SectionTempFileName(n), Generate(Signal::Sine, Stereo44, 0.3), Stereo44);
    // The whole document as one Ogg file joins the sections in the working folder first.
    ForEach(folder, {"~$mvkiv_j1.ogg"}, [&] {
        ASSERT_TRUE(controller.Export({out("all.ogg"), TExportScope::CST, 44100, 1, 3.0, "", TExportType::OGG}));
        EXPECT_GE(Samples(out("all.ogg")), int64_t(0.6 * 44100) - 64);
    });
    ForEach(outDir.path() + "/", {".~all.ogg.part"}, [&] {
        ASSERT_TRUE(controller.Export({out("all.ogg"), TExportScope::CST, 44100, 1, 3.0, "", TExportType::OGG}));
        EXPECT_GE(Samples(out("all.ogg")), int64_t(0.6 * 44100) - 64);
    });
    // The notes of a lecture file as RTF.
    TempDir docs;
    ASSERT_EQ(LectureContainer::Write(PcmSource(docs.path() + "/"), docs.file("l.kiv"), smFull, nullptr), wrCopied);
    ForEach(outDir.path() + "/", {".~notes.rtf.part"}, [&] {
        ASSERT_TRUE(ExportLectureText::Write(docs.file("l.kiv"), out("notes.rtf")));
        EXPECT_GT(FileSizeOf(out("notes.rtf")), 0);
    });
}

// The write probes that tell whether a folder can take files.
TEST(PlantedNames, WriteProbesFindTheFolderWritable)
{
    SharedFolder shared;
    const std::string pidProbe = ".~$write-check-" + std::to_string(::getpid());
    ForEach(shared.path(), {WorkingFiles::ProbeName, pidProbe}, [&] {
        EXPECT_EQ(OwnFiles::CreateError(shared.path(), WorkingFiles::ProbeName), 0);
        EXPECT_EQ(OwnFiles::CreateError(shared.path(), pidProbe), 0);
    });
}

// Before a folder is taken for working files, anything planted under a name the program makes
// there sends the session elsewhere.
TEST(PlantedNames, AFolderWithAPlantedWorkingNameIsNotTaken)
{
    SharedFolder shared;
    EXPECT_FALSE(WorkingFiles::HoldsForeignFiles(shared.path()));
    ForEach(shared.path(),
            {"~$mvkiv.cas", "~$mvkiv_3.cas", "~$mvkiv.lck", "~$mvopen_Strings.rtf", "~$mvopen_2.cas", "~$mvrearr.cas",
             "~$mvrearr_1.mrg", "~$mvkiv_2.mrg", "~$mvftr.xf", "~$mvkiv.sp2", "~$mvkiv_import.ogg", "~$mvkiv_j1.ogg",
             WorkingFiles::ProbeName},
            [&] { EXPECT_TRUE(WorkingFiles::HoldsForeignFiles(shared.path())); });
    // The user's own working files and another session's save of a document there do not count.
    fixture::write(shared.path() + "~$mvkiv.cas", "own");
    const std::string saving = PartialFiles::SaveName(shared.path() + "mvx.kiv");
    fixture::write(saving, "a save under way");
    ::lchown(saving.c_str(), planted::OtherUser, planted::OtherUser);
    EXPECT_FALSE(WorkingFiles::HoldsForeignFiles(shared.path()));
}

// The save-error box's export of a PCM document: each section file is written under a name of
// its own and then takes the section file's name, as every export's file does. Whatever was
// planted under that name is replaced, never written through; whatever lies under the partial
// file's name leaves it a free one.
TEST(PlantedNames, TheSaveErrorExportReplacesWhatIsPlantedUnderASectionsName)
{
    SharedFolder shared;
    const std::string folder = shared.path();
    WritePcmDocument(folder, {0.2, 0.1});
    const auto directory = importtest::PcmDirectory(WorkingFiles::Cassette(folder));
    ASSERT_TRUE(directory);
    const std::string cassette = fixture::read(WorkingFiles::Cassette(folder));
    const auto exportSections = [&] {
        bool complete = false;
        const auto files = ExportPcmSectionsAsWav(WorkingFiles::Cassette(folder), folder, complete);
        EXPECT_TRUE(complete);
        ASSERT_EQ(files.size(), 2u);
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(files[i], ExportedSectionFile(folder, static_cast<int>(i + 1), 2, ".wav"));
            struct stat st {};
            ASSERT_EQ(::lstat(files[i].c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << files[i];
            const TSectionEntry &entry = directory->Entries[i];
            EXPECT_EQ(fixture::read(files[i]).substr(44), cassette.substr(entry.Start, entry.End - entry.Start)) << files[i];
            ::unlink(files[i].c_str());
        }
    };
    ForEach(folder, {".~Section_1.wav.part"}, exportSections);
    const std::string first = ExportedSectionFile(folder, 1, 2, ".wav");
    for (planted::Kind kind : planted::Kinds) {
        SCOPED_TRACE(planted::KindName(kind));
        planted::Outside outside;
        {
            planted::Planted thing(first, kind, outside);
            if (!thing.Made())
                continue;
            exportSections();
        }
        outside.ExpectUntouched();
    }
}

// A FIFO under the name of the document a lock note names (a group's folder, or the document
// moved away after a crash): the recovery's look at the document, and every open of it, returns
// at once and says why.
TEST(PlantedNames, AFifoUnderTheDocumentsNameIsNeverWaitedOn)
{
    SharedFolder shared;
    TempDir work;
    const std::string folder = work.path() + "/";
    WritePcmDocument(folder, {0.1});
    const std::string document = shared.path() + "lecture.kiv";
    FifoWatchdog fifo(document);
    ASSERT_TRUE(fifo.Made());
    EXPECT_FALSE(RecordingRecovery::SavedIn(WorkingFiles::Cassette(folder), document));
    for (uint16_t mode : {uint16_t(fmOpenRead | fmShareDenyNone), uint16_t(fmOpenReadWrite), uint16_t(fmCreate)}) {
        errno = 0;
        EXPECT_EQ(OpenFileByMode(document, mode), -1) << mode;
        EXPECT_EQ(errno, ENXIO) << mode;
        try {
            TFileStream stream(document, mode);
            ADD_FAILURE() << "the FIFO opened as a file, mode " << mode;
        } catch (const std::exception &e) {
            EXPECT_EQ(std::string(e.what()), (mode == fmCreate ? "Cannot create file " : "Cannot open file ") + document +
                                                 ". It is not a regular file.");
        }
    }
    EXPECT_FALSE(fifo.Fired()) << "an open waited on the FIFO";
}

// Working files are kept only in a folder no other user may write: this user's own, writable by
// neither others nor a group, unless that group is this user's private one (named as the user,
// no other member).
TEST(PlantedNames, OnlyAFolderNoOtherUserMayWriteKeepsWorkingFiles)
{
    const passwd *user = ::getpwuid(::geteuid());
    const group *own = user ? ::getgrgid(user->pw_gid) : nullptr;
    const bool privateGroup = own && std::string(own->gr_name) == user->pw_name && !own->gr_mem[0];
    struct Case {
        mode_t mode;
        gid_t group; // the user's own group when 0
        bool alone;
    } cases[] = {{0700, 0, true},    {0755, 0, true},           {0770, 0, privateGroup}, {02770, 0, privateGroup},
                 {0775, 0, privateGroup}, {0777, 0, false},       {01777, 0, false},       {0757, 0, false},
                 {0770, planted::OtherUser, false}, {0750, planted::OtherUser, true}};
    for (const Case &c : cases) {
        TempDir folder;
        SCOPED_TRACE(QString::number(c.mode, 8).toStdString() + " group " + std::to_string(c.group));
        if (c.group != 0 && ::chown(folder.path().c_str(), static_cast<uid_t>(-1), c.group) != 0)
            continue;
        ASSERT_EQ(::chmod(folder.path().c_str(), c.mode), 0);
        EXPECT_EQ(WorkingFiles::IsOwnedAlone(folder.path() + "/"), c.alone);
    }
}

// Taking a working folder removes what a killed run left there under free names: this user's own
// regular files under names OwnFiles::FreeName makes, nothing else, and only with the folder's
// lock held.
TEST(PlantedNames, TakingAFolderRemovesWhatKilledRunsLeftUnderFreeNames)
{
    TempDir work;
    const std::string folder = work.path() + "/";
    const std::vector<std::string> left{"~$mv~0123456789abcdef.open.cas", "~$mv~ffffffffffffffff.kiv.ct0",
                                        "~$mv~00000000000000a7.rearr_2.mrg"};
    // The user's own files and a save's temporary that holds the only copy of a document's audio
    // (a document named "mv7.kiv") look like free names of an earlier shape, and stay.
    const std::vector<std::string> kept{"~$mvkiv.cas", "~$mvkiv_3.cas", "~$mv55.x.kiv.tmp", "~$1234.mvopen.cas",
                                        "~$mv12", "other.wav", "~$mv2024.todo.txt", "~$mv7.kiv.moved.tmp",
                                        "~$mv1234.open.cas", "~$mv~0123456789abcdef.mv7.kiv.moved.tmp"};
    for (const auto &name : left)
        fixture::write(folder + name, "left");
    for (const auto &name : kept)
        fixture::write(folder + name, "kept");
    planted::Outside outside;
    // And what FreeName itself makes beside a working file it may not take (a link planted there).
    ASSERT_EQ(::symlink(outside.Private.c_str(), (folder + "~$mvopen.xf").c_str()), 0);
    const std::string made = OwnFiles::FreeName(folder + "~$mvopen.xf").substr(folder.size());
    ASSERT_NE(made, "~$mvopen.xf");
    fixture::write(folder + made, "left");
    const std::string link = "~$mv~0000000000000099.open.xf", others = "~$mv~0000000000000098.open.xf";
    ASSERT_EQ(::symlink(outside.Private.c_str(), (folder + link).c_str()), 0);
    fixture::write(folder + others, "another user's");
    ASSERT_EQ(::lchown((folder + others).c_str(), planted::OtherUser, planted::OtherUser), 0);
    const auto names = [&] {
        std::set<std::string> found;
        DIR *dir = ::opendir(folder.c_str());
        while (const dirent *e = dir ? ::readdir(dir) : nullptr)
            if (e->d_name[0] != '.')
                found.insert(e->d_name);
        if (dir)
            ::closedir(dir);
        return found;
    };
    const std::set<std::string> before = names();

    WorkingFiles::FolderLock lock;
    EXPECT_EQ(WorkingFiles::RemoveLeftTemporaries(lock), 0) << "no lock held, nothing goes";
    EXPECT_EQ(names(), before);
    ASSERT_TRUE(lock.Take(folder));
    EXPECT_EQ(WorkingFiles::RemoveLeftTemporaries(lock), 4);
    std::set<std::string> expected(kept.begin(), kept.end());
    expected.insert({link, others, "~$mvopen.xf", WorkingFiles::LockName});
    EXPECT_EQ(names(), expected);
    outside.ExpectUntouched();
}

} // namespace
