// Document properties, positions and access to the working audio.
#include "app/KIVMainForm.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentAudio.h"
#include "recorder/LectureFile.h"
#include "recorder/LectureContainer.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

bool TKIVForm::IsTextEmpty() const
{
    if (!FCassetteIn)
        return true;
    // The notes as they were last written to their part files.
    std::string parts[3];
    const_cast<TKIVForm *>(this)->GetNotesFileNames(0, parts[0], parts[1], parts[2]);
    std::string stringsText;
    if (FileExists(parts[0])) {
        TMemoryStream m;
        m.LoadFromFile(parts[0]);
        stringsText.assign(m.Data().begin(), m.Data().end());
    }
    const TLectureStrings s = ParseStringsPart(stringsText, 0);
    auto blank = [](const std::string &t) { return Trim(t).empty(); };
    return blank(s.Course) && blank(s.Subject) && blank(s.Lecturer) && FileSizeOf(parts[1]) <= 0 &&
           FileSizeOf(parts[2]) <= 0;
}

void TKIVForm::RefreshDocumentTicker(const std::string &name)
{
    const std::string prefix = mnameTextColor4 + name + "|";
    if (FSectionCount <= 0) {
        SetTickerText(prefix + mnameTextColor1 + " (empty)");
        return;
    }
    const std::optional<SectionDirectory> directory = FDocument.ReadWorkingDirectoryFile(CassTypeIsVorbis());
    const int index = directory ? directory->IndexOfNumber(FMessageNumber) : -1;
    if (index >= 0)
        SetTickerText(SectionTickerText(prefix, mnameTextColor3, FMessageNumber,
                                        TitleText(directory->Entries[static_cast<size_t>(index)].Title)));
}
