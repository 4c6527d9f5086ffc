#include "MessageNameForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ShellUtils.h"
#include "conversion/TitleCodePage.h"
#include "platform/Dialogs.h"

TMessageNameForm *MessageNameForm = nullptr;

TMessageNameForm::TMessageNameForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("New Section Name"));
    setFixedSize(245, 71);
    Label1 = new QLabel(QStringLiteral("Enter New Current Section Name:"), this);
    Label1->move(16, 4);
    msgN = new QLineEdit(this);
    msgN->setGeometry(16, 19, 217, 21);
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setGeometry(39, 44, 75, 20);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setGeometry(137, 44, 75, 20);
    // Enter and Esc act on key release, as below; the buttons take no default role.
    for (QPushButton *button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }
    msgN->installEventFilter(this);
    connect(Button1, &QPushButton::clicked, this, &TMessageNameForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TMessageNameForm::Button2Click);
}

QString TMessageNameForm::Ask(const QString &caption, const QString &prompt, const QString &text)
{
    setWindowTitle(caption);
    Label1->setText(prompt);
    Label1->adjustSize();
    msgN->setText(text);
    exec();
    return msgN->text();
}

std::string TMessageNameForm::AskStored(const QString &caption, const QString &prompt, const std::string &stored)
{
    return TitleCodePage::FromText(Ask(caption, prompt, TitleCodePage::ToText(stored).trimmed()));
}

void TMessageNameForm::Button1Click()
{
    if (msgN->text().size() > MaxNameLength)
        msgN->setText(msgN->text().left(MaxNameLength));
    QString unstorable;
    TitleCodePage::FromText(msgN->text(), &unstorable);
    if (!unstorable.isEmpty() &&
        Dialogs::MessageBox(this,
                            QStringLiteral("A Lecture file cannot store these characters in a section name: ") +
                                unstorable + QStringLiteral("\r\nEach is saved as \"?\". OK saves the name so; Cancel returns to it."),
                            QStringLiteral("New Section Name"), mbOKCancel, TMsgDlgType::mtWarning, mbOK) != mrOk)
        return;
    done(1);
}

void TMessageNameForm::Button2Click()
{
    msgN->clear();
    done(2);
}

void TMessageNameForm::FormShow() { msgN->setFocus(); }

void TMessageNameForm::showEvent(QShowEvent *event)
{
    FOwnKeys.Clear();
    QDialog::showEvent(event);
    FormShow();
}

void TMessageNameForm::keyPressEvent(QKeyEvent *event)
{
    FOwnKeys.Pressed(*event);
    // Esc and Enter are handled on release; the dialog's own press handling would close it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

bool TMessageNameForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        FOwnKeys.Pressed(*static_cast<QKeyEvent *>(event));
    if (event->type() != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The release of a key pressed elsewhere (the Enter that chose the menu item) does nothing.
    if (!FOwnKeys.Released(*key))
        return true;
    if (watched == msgN) {
        // msgNKeyUp: Enter acts as Ok; Esc in the field does nothing.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
        return false;
    }
    // FormKeyUp, bound to both buttons: the help keys, and Esc closes leaving the text as it is.
    if (OpenHelpOnKey(key, ProgramFolder))
        return true;
    if (key->key() == Qt::Key_Escape) {
        done(2);
        return true;
    }
    return false;
}
