#pragma once
// The course, subject and lecturer are stored in the ANSI code page (Windows-1252 unless a
// setting names another). A character that page has no place for would come back as "?" from
// every save and autosave: when a person leaves such a field, or saves while it holds such a
// text, a box names those characters before anything is lost. OK keeps the field as it will be
// stored, each such character a "?"; Cancel returns to the field to change it. Each text is told
// about once.
#include <QString>

class QLineEdit;

// The characters of text the ANSI code page cannot hold, each once, in the order they come.
QString UnstorableInAnsi(const QString &text);

// Lets edit ask as above when it is left; what names the field in the box ("course").
void TellWhatCannotBeStored(QLineEdit *edit, const QString &what);
// Asks as above now, unless edit's text was told about already (for a save).
void TellWhatCannotBeStoredNow(QLineEdit *edit);
