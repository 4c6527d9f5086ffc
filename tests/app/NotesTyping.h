#pragma once
// Notes typed since the last autosave, for the tests of commands that read the section directory
// again (which reloads the notes from their working files): "saved" is in the working files,
// " typed" and the subject "Subject" only in the fields.
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/KIVMainForm.h"

inline QTextEdit *TypeNotesSinceAutosave(TKIVForm &form)
{
    auto *notes = form.findChild<QTextEdit *>(QStringLiteral("reNotes"));
    if (!notes)
        return nullptr;
    notes->clear();
    QTest::keyClicks(notes, "saved");
    form.SaveNotes(); // the autosave
    QTest::keyClicks(notes, " typed");
    QTest::keyClicks(form.Notes.edSubject, "Subject");
    return notes;
}

inline void ExpectNotesSinceAutosaveKept(TKIVForm &form, const QTextEdit &notes)
{
    EXPECT_EQ(notes.toPlainText(), "saved typed");
    EXPECT_TRUE(form.Notes.edSubject->text().endsWith("Subject"));
}
