// The main window's side of saving and opening lecture files: it gathers the working files,
// shows the progress of the operation and keeps the document state in step.
#include "app/KIVMainForm.h"

#include "base/Classes.h"
#include "platform/AsideProgress.h"
#include "platform/BackgroundSync.h"
#include "platform/Files.h"
#include "recorder/DocumentIO.h"
#include "recorder/LectureContainer.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

double TKIVForm::GetFreeDiskSpaceMB(const std::string &path) const
{
    const int64_t bytes = Files::FreeSpace(ExtractFilePath(path));
    return bytes < 0 ? 0.0 : static_cast<double>(bytes) / 1048576.0;
}

int64_t TKIVForm::GetFileSizeByName(const std::string &path) const
{
    const int64_t size = FileSizeOf(path);
    return size < 0 ? 0 : size;
}

int64_t TKIVForm::GetAudioPartSize()
{
    if (!Doc().CassTypeIsVorbis())
        return GetFileSizeByName(WorkingFiles::Cassette(Doc().FTempFolder));
    int64_t total = GetFileSizeByName(Doc().FTmpFooterFileName);
    for (int n = 1; n <= Doc().FSectionCount; ++n)
        total += GetFileSizeByName(Doc().SectionTempFileName(n));
    return total;
}

bool TKIVForm::SectionFilesFitIn(int64_t freeBytes)
{
    for (int n = 1; n <= Doc().FSectionCount; ++n)
        if (GetFileSizeByName(Doc().SectionTempFileName(n)) > freeBytes)
            return false;
    return true;
}

TContainerSource TKIVForm::ContainerSource()
{
    TContainerSource source;
    source.Ogg = Doc().CassTypeIsVorbis();
    source.Cassette = WorkingFiles::Cassette(Doc().FTempFolder);
    for (int n = 1; source.Ogg && n <= Doc().FSectionCount; ++n)
        source.SectionFiles.push_back(Doc().SectionTempFileName(n));
    source.Footer = Doc().FTmpFooterFileName;
    source.FormatWord = Doc().DocumentFormatWord();
    source.NewEntryTitle = DefaultTitleText(Settings.mnameTextColor1, Settings.mnameTextColor2, Now());
    GetNotesFileNames(0, source.TextParts[0], source.TextParts[1], source.TextParts[2]);
    return source;
}

int TKIVForm::WriteContainer(const std::string &path, TSaveMode mode)
{
    TBusyScope busy(Doc().FBusy);
    Doc().CloseCassetteStream();
    const TContainerSource source = ContainerSource();
    const auto progress = UserInterface::Current()->MakeProgress(this);
    // The copy runs aside while the window goes on: a busy disk holds up its writes, not the
    // window. The document is held busy meanwhile, so nothing else touches the working files.
    AsideProgress shown(progress.get());
    int result = wrFailed;
    std::string error;
    BackgroundSync::RunAside([&] { result = LectureContainer::Write(source, path, mode, shown.Target(), &error); },
                             [&] { shown.Deliver(); });
    FLastDocumentError = error;
    if (result == wrCopied || result == wrMoved) {
        Doc().FModified = false;
        Doc().FVorbisRawBytesStale = true;
    }
    return result;
}

int TKIVForm::ReadContainer(const std::string &path)
{
    TBusyScope busy(Doc().FBusy);
    Doc().CloseCassetteStream();
    std::array<std::string, 3> parts;
    GetNotesFileNames(0, parts[0], parts[1], parts[2]);
    FinishNotesWrites(); // the document's own parts replace them, and no autosave lands after
    LectureContainer::TReadInfo info;
    const auto progress = UserInterface::Current()->MakeProgress(this);
    // The copy into the working files runs aside while the window goes on (as a save's does).
    AsideProgress shown(progress.get());
    int result = rrFailed;
    std::string error;
    const std::string folder = Doc().FTempFolder;
    BackgroundSync::RunAside(
        [&] { result = LectureContainer::Read(path, folder, parts, shown.Target(), &info, &error); },
        [&] { shown.Deliver(); });
    FLastDocumentError = error;
    if (result == rrDone) {
        Doc().FCassType = info.Ogg ? ctOgg : ctPCM;
        Doc().FCassTypeIsVorbis = info.Ogg;
        Doc().FMessageNumber = info.SectionsExtracted > 0 ? 1 : 0;
        Doc().FModified = false;
        Doc().FVorbisRawBytesStale = true;
    }
    return result;
}
