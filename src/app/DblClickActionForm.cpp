/*
 * Maps three radio buttons to the codes 0, 1 and 2 and back; their shared parent makes them
 * exclusive. Ok and Esc both accept, so the result cannot tell a cancel.
 */
#include "app/DblClickActionForm.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TDblClickActionForm::TDblClickActionForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Double Click Action"));
    auto *layout = new QVBoxLayout(this);
    rbNone = new QRadioButton(QStringLiteral("No Action"), this);
    rbPlay = new QRadioButton(QStringLiteral("Play Selection"), this);
    rbClear = new QRadioButton(QStringLiteral("Clear Markers"), this);
    rbClear->setChecked(true);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setDefault(true);
    for (QWidget *w : {static_cast<QWidget *>(rbNone), static_cast<QWidget *>(rbPlay), static_cast<QWidget *>(rbClear),
                       static_cast<QWidget *>(btnOk)})
        layout->addWidget(w);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

// Codes other than 0 and 1 check rbClear, so a 7 is read back as 2.
void TDblClickActionForm::SetAction(int action)
{
    (action == 0 ? rbNone : action == 1 ? rbPlay : rbClear)->setChecked(true);
}

// 2 is what remains when neither of the others is checked.
int TDblClickActionForm::Action() const { return rbNone->isChecked() ? 0 : rbPlay->isChecked() ? 1 : 2; }
