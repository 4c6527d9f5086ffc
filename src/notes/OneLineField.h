#pragma once
// The course, subject and lecturer fields hold one line each, as the Strings part stores them: a
// line break that comes into one (pasted, dropped, typed through an input method or set by the
// program) becomes a blank there and then.
#include <QValidator>

class QLineEdit;

// text with each line break (CR LF, CR, LF, vertical tab, form feed, next line, line and
// paragraph separator) replaced by one blank; position, when given, follows the change.
QString OneLineText(const QString &text, int *position = nullptr);

// The fields' validator: every text is acceptable once its line breaks are blanks.
class TOneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
};

// Gives edit a TOneLineValidator of its own.
void KeepOneLine(QLineEdit *edit);
