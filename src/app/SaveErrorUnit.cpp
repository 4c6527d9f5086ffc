/*
 * Builds a stay-on-top message box that ends in one of two results, mrClose or mrExport, and
 * leaves acting on them to the caller. SetMessage fills the label, and key releases go to the help
 * keys before the dialog itself.
 */
#include "SaveErrorUnit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ShellUtils.h"

TSaveErrorForm::TSaveErrorForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Error saving file!"));
    auto *layout = new QVBoxLayout(this);
    labMsg = new QLabel(this);
    labMsg->setObjectName(QStringLiteral("labMsg"));
    // Without this Qt guesses the format, and a message that looks like HTML would be rendered as
    // markup.
    labMsg->setTextFormat(Qt::PlainText);
    layout->addWidget(labMsg);
    auto *buttons = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnExport = new QPushButton(QStringLiteral("Export"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnClose->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    buttons->addWidget(btnExport);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrClose); });
    connect(btnExport, &QPushButton::clicked, this, [this] { done(mrExport); });
}

void TSaveErrorForm::SetMessage(const std::string &text)
{
    QString shown = QString::fromStdString(text);
    // "A && B" shows as "A & B"; a single "&" stays as it is.
    shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    labMsg->setText(shown);
    adjustSize();
}

// Esc and the title bar's close button end here; QDialog's own reject would give 0, which is
// neither of the two results.
void TSaveErrorForm::reject() { done(mrClose); }

void TSaveErrorForm::keyReleaseEvent(QKeyEvent *event)
{
    if (!OpenHelpOnKey(event, HelpFolder))
        QDialog::keyReleaseEvent(event);
}
