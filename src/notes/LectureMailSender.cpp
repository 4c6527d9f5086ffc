/*
 * Mails the open lecture through the default mail client, either as the saved file itself or as a
 * partial copy written for the purpose. Send runs logon, save, optional copy and mailing in that
 * order, and the first step that fails ends it with its own result code. The host supplies the
 * document, the progress display and the error messages. Partial copies stay on disk after
 * sending, and PurgeCopies clears stale ones.
 */
#include "notes/LectureMailSender.h"

#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "notes/MailCopies.h"
#include "platform/Files.h"

#include <QTemporaryDir>

#include <filesystem>

namespace {
constexpr size_t SHORT_STRING = 255;

std::string fileNameOf(const std::string &path) { return std::filesystem::path(path).filename().string(); }
} // namespace

LectureMailSender::LectureMailSender(TEmail &mail, ILectureMailHost &host, std::string copyFolder)
    : Mail(mail), Host(host), CopyFolder(std::move(copyFolder))
{
}

std::string LectureMailSender::DefaultCopyFolder() { return TEmail::DefaultCopyFolder(); }

void LectureMailSender::PurgeCopies(const std::string &copyFolder)
{
    MailCopies::RemoveStale(copyFolder);
}

TMailSendResult LectureMailSender::Send(TSaveMode mode)
{
    // Emptied first, so after an early return it names no file; once set, it stays set even if the
    // client then fails.
    FLastAttachment.clear();
    if (Mail.Logon() != SUCCESS_SUCCESS) {
        Host.ShowError("Unable to logon to default mail client.");
        return msLogonFailed;
    }
    // The whole document goes to its file first; a failed save sends nothing.
    if (!Host.SaveWhole())
        return msNotSaved;
    std::string attachment = Host.CurrentFile();
    if (mode != smFull && !WritePartialCopy(mode, attachment))
        return msCopyFailed;
    FLastAttachment = attachment;
    Mail.Attachment.push_back(attachment);
    // The prefix takes 9 bytes, so at most 246 bytes of the file name fit.
    Mail.SetSubject(("Lecture: " + fileNameOf(Host.CurrentFile())).substr(0, SHORT_STRING));
    // The client's answer is not examined: a send the user cancels there is no error here.
    int code = SUCCESS_SUCCESS;
    try {
        code = Mail.SendMail();
    } catch (...) {
        // Mail outlives this call and push_back adds to its list, so it is cleared on both ways
        // out.
        Mail.Clear();
        throw;
    }
    Mail.Clear();
    // A cancel by the user counts as sent.
    return code == SUCCESS_SUCCESS || code == MAPI_USER_ABORT ? msSent : msClientFailed;
}

// Sets copy only on success.
bool LectureMailSender::WritePartialCopy(TSaveMode mode, std::string &copy)
{
    const std::string session = MailCopies::SessionFolder(CopyFolder);
    // The unique folder lets the copy keep the lecture's own file name without clashing with
    // earlier copies.
    QTemporaryDir folder(QString::fromStdString(session) + QStringLiteral("/XXXXXX"));
    if (session.empty() || !folder.isValid()) {
        Host.ShowError("Unable to prepare the Lecture file for sending:\r\n" + CopyFolder);
        return false;
    }
    // The attachment must outlast this function, so from here the failure returns remove the
    // folder themselves.
    folder.setAutoRemove(false);
    const std::string target = folder.path().toStdString() + "/" + fileNameOf(Host.CurrentFile());
    const TContainerSource source = Host.ContainerSource();
    // Only a true copy will do: without room for it the writer would move the working audio
    // into the copy.
    const std::string folderPath = folder.path().toStdString() + "/";
    const int64_t needed = LectureContainer::EstimateSize(source, mode);
    if (const int64_t freeBytes = Files::FreeSpace(folderPath); !HasRoomFor(needed, freeBytes)) {
        folder.remove();
        Host.ShowError("Low disk free space in the folder " + CopyFolder + ".\r\n" + NoRoomText(IncludeTrailingPathDelimiter(CopyFolder), freeBytes, RoomNeededFor(needed)) +
                       "\r\nNo Lecture file was sent.");
        return false;
    }
    std::string error;
    const auto progress = Host.MakeProgress();
    const int result = LectureContainer::Write(source, target, mode, progress.get(), &error);
    if (result != wrCopied) {
        folder.remove();
        Host.ShowError((error.empty() ? std::string() : error + "\r\n") + "No Lecture file was sent.");
        return false;
    }
    copy = target;
    return true;
}
