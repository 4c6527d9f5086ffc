#include "notes/StorableField.h"

#include <QLineEdit>
#include <memory>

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

void askAboutUnstorable(QLineEdit *edit, const QString &what, bool &asking)
{
    // The box takes the focus from the field, which ends its editing once more.
    if (asking)
        return;
    const QString unstorable = UnstorableInAnsi(edit->text());
    if (unstorable.isEmpty())
        return;
    asking = true;
    const int answer = Dialogs::MessageBox(
        edit->window(),
        QStringLiteral("A Lecture file cannot store these characters in the ") + what + QStringLiteral(": ") + unstorable +
            QStringLiteral("\r\nEach is saved as \"?\". OK keeps the ") + what +
            QStringLiteral(" so; Cancel returns to it."),
        QStringLiteral("Quorvel"), mbOKCancel, TMsgDlgType::mtWarning, mbOK);
    asking = false;
    if (answer == mrOk)
        edit->setText(QStringFromAnsi(AnsiFromQString(edit->text())));
    else
        edit->setFocus();
}

} // namespace

void TellWhatCannotBeStored(QLineEdit *edit, const QString &what)
{
    auto asking = std::make_shared<bool>(false);
    QObject::connect(edit, &QLineEdit::editingFinished, edit,
                     [edit, what, asking] { askAboutUnstorable(edit, what, *asking); });
}
