// Document properties, positions and access to the working audio.
#include "app/KIVMainForm.h"

#include <QLineEdit>

#include "controls/LrRichEdit.h"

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
    // Without an open document the answer is true, whatever the controls hold.
    if (!Doc().FCassetteIn)
        return true;
    // The texts in the controls; the date field does not count. Trailing blanks and control
    // characters are no text.
    auto blank = [](const QString &text) {
        // Only codes up to 0x20 are blank, so a no-break space (0xA0) counts as text.
        for (QChar c : text)
            if (c.unicode() > 0x20)
                return false;
        return true;
    };
    for (const QLineEdit *field : {Notes.edClass, Notes.edSubject, Notes.edProfessor})
        if (field && !blank(field->text()))
            return false;
    // The plain text is tested, so formatting alone does not count as content.
    for (const TLrRichEdit *edit : {Notes.reDigest, Notes.reNotes})
        if (edit && !blank(edit->toPlainText()))
            return false;
    return true;
}

// Rebuilds the ticker line from the given name and the current section's title, which is read
// afresh from the working directory file, not from the document's state in memory.
void TKIVForm::RefreshDocumentTicker(const std::string &name)
{
    const std::string prefix = DocumentTickerItem(Settings.mnameTextColor4, name);
    if (Doc().FSectionCount <= 0) {
        ShowSectionTitle(prefix + Settings.mnameTextColor1 + " (empty)");
        return;
    }
    const std::optional<SectionDirectory> directory = FDocument.ReadWorkingDirectoryFile(Doc().CassTypeIsVorbis());
    // Looked up by section number, because an entry's place in the directory need not match it.
    const int index = directory ? directory->IndexOfNumber(Doc().FMessageNumber) : -1;
    // If the directory cannot be read or lacks the number, the title shown before stays.
    if (index >= 0)
        ShowSectionTitle(SectionTickerText(prefix, Settings.mnameTextColor3, Doc().FMessageNumber,
                                           TitleText(directory->Entries[static_cast<size_t>(index)].Title)));
}
