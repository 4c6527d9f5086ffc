#include "notes/StorableField.h"

#include <QLineEdit>
#include <QVariant>

#include "Components/Uc/UcSysUtils.h"
#include "Components/Uc/UcSystem.h"
#include "notes/AnsiText.h"
#include "platform/Dialogs.h"

QString UnstorableInAnsi(const QString &text)
{
    QString unstorable;
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const WideString w = QStringToWide(one);
        const bool fits = w.size() == 1 && IsWideCharMappableToAnsi(w[0]);
        if (!fits && !unstorable.contains(one))
            unstorable += one;
    }
    return unstorable;
}

namespace {

// The field's name in the box, and the last text told about, kept on the field itself.
constexpr const char *WhatProperty = "quorvelUnstorableWhat";
constexpr const char *ToldProperty = "quorvelUnstorableTold";

void askAboutUnstorable(QLineEdit *edit)
{
    const QVariant what = edit->property(WhatProperty);
    const QString text = edit->text();
    // The box takes the focus from the field, which ends its editing once more; a text told
    // about is not asked about again.
    if (!what.isValid() || edit->property(ToldProperty).toString() == text)
        return;
    const QString unstorable = UnstorableInAnsi(text);
    if (unstorable.isEmpty())
        return;
    edit->setProperty(ToldProperty, text);
    const int answer = Dialogs::MessageBox(
        edit->window(),
        QStringLiteral("A Lecture file cannot store these characters in the ") + what.toString() + QStringLiteral(": ") +
            unstorable + QStringLiteral("\r\nEach is saved as \"?\". OK keeps the ") + what.toString() +
            QStringLiteral(" so; Cancel returns to it."),
        QStringLiteral("Quorvel"), mbOKCancel, TMsgDlgType::mtWarning, mbOK);
    if (answer == mrOk)
        edit->setText(QStringFromAnsi(AnsiFromQString(text)));
    else
        edit->setFocus();
}

} // namespace

void TellWhatCannotBeStored(QLineEdit *edit, const QString &what)
{
    edit->setProperty(WhatProperty, what);
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] { askAboutUnstorable(edit); });
}

void TellWhatCannotBeStoredNow(QLineEdit *edit) { askAboutUnstorable(edit); }
