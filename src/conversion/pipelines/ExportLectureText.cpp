#include "conversion/pipelines/ExportLectureText.h"
#include "platform/PartialFiles.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"
#include "conversion/pipelines/ExportJobs.h"
#include "notes/LectureReview.h"

#include <exception>

namespace ExportLectureText {

void Compose(const std::string &lectureFile, TLrCustomRichEdit &edit) { ComposeLectureText(lectureFile, edit); }

bool Write(const std::string &lectureFile, const std::string &target)
{
    TLrRichEdit edit;
    Compose(lectureFile, edit);
    const std::string part = ExportJobs::PartName(target);
    const PartialFiles::Lock writing(part);
    try {
        edit.Lines.SaveToFile(part);
    } catch (const std::exception &) {
        DeleteFile(part);
        return false;
    }
    if (RenameFile(part, target))
        return true;
    DeleteFile(part);
    return false;
}

} // namespace ExportLectureText
