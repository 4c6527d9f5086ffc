#include "conversion/pipelines/ExportLectureText.h"
#include "platform/PartialFiles.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/DiskFull.h"
#include "conversion/SafeTargetFile.h"
#include "controls/LrRichEdit.h"
#include "conversion/pipelines/ExportJobs.h"
#include "notes/LectureReview.h"

#include <cerrno>
#include <cstring>
#include <exception>

namespace ExportLectureText {

void Compose(const std::string &lectureFile, TLrCustomRichEdit &edit) { ComposeLectureText(lectureFile, edit); }

bool Write(const std::string &lectureFile, const std::string &target, std::string *error)
{
    TLrRichEdit edit;
    // A lecture file whose text cannot be read gives no text file: a part of it would be taken
    // for the whole.
    errno = 0;
    const TTrailerRead read = ComposeLectureText(lectureFile, edit);
    if (read != TTrailerRead::trFound && read != TTrailerRead::trNoTrailer) {
        const int reason = errno;
        if (error)
            *error = TrailerReadMessage(read) + " (" + lectureFile + (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) + ")";
        return false;
    }
    const std::string part = ExportJobs::PartName(target);
    const PartialFiles::Lock writing(part);
    // A text file that cannot be written is said with its name and the system's reason.
    const auto failed = [&](int reason) {
        if (error)
            *error = reason != 0 ? "Cannot write " + target + "." + SystemSaysText(reason)
                                 : WithWriteFailureNote("Cannot write " + target + ".", target);
        DeleteFile(part);
        return false;
    };
    try {
        edit.Lines.SaveToFile(part);
    } catch (const std::exception &e) {
        return failed(ErrorCodeOf(e) != 0 ? ErrorCodeOf(e) : errno);
    }
    if (CommitPartialFile(part, target))
        return true;
    return failed(errno);
}

} // namespace ExportLectureText
