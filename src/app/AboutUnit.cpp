/*
 * Builds a modal box of fixed size that stays on top and shows the product's name, version,
 * contacts, legal notice and picture. The constructor creates the widgets, wires the buttons and
 * nests the layouts; the handlers below only react. The name and version labels are also data,
 * since the mail button reads their text back to build its link. Help keys and Esc act when
 * released, so the press of Esc is swallowed first.
 */
#include "AboutUnit.h"

#include "app/KIVMainForm.h"
#include "app/MvBrowseWeb.h"
#include "platform/Shell.h"
#include "skins/ProControls.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About Quorvel "));
    // This replaces the whole set of flags, and changing flags hides a window already on screen,
    // so it belongs before the first show.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Quorvel"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    Label1->setFont(big);
    Label2 = new QLabel(QString::fromStdString(TKIVForm::VersionLine()), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    auto *maker = new QLabel(QStringLiteral("The Quorvel developers"), this);
    maker->setAlignment(Qt::AlignCenter);
    Label3 = new QLabel(QStringLiteral("Support: %1").arg(QLatin1String(QuorvelSupportAddress)), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label7 = new QLabel(QStringLiteral("Home page: %1").arg(QLatin1String(QuorvelHomePage)), this);
    Label7->setObjectName(QStringLiteral("Label7"));

    auto *warning = new QGroupBox(QStringLiteral("Warning"), this);
    auto *notice = new QLabel(
        QStringLiteral("Quorvel is provided as is, without warranty of any kind. Recording lectures, talks or "
                       "conversations may require the consent of the speakers and of the institution; respect "
                       "the copyright of the recorded material and use the recordings only as the law and the "
                       "speakers allow."),
        warning);
    notice->setObjectName(QStringLiteral("Notice"));
    notice->setWordWrap(true);
    // Wide enough for the whole notice in a few lines; the box grows to show all of it.
    notice->setMinimumWidth(notice->fontMetrics().averageCharWidth() * 60);
    auto *warningLayout = new QVBoxLayout(warning);
    warningLayout->addWidget(notice);
    QFont formFont = font();
    warning->setFont(formFont);
    notice->setFont(formFont);

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    btnMail = new QPushButton(QStringLiteral("Compose New Mail Message"), this);
    btnMail->setObjectName(QStringLiteral("btnMail"));
    btnBrowser = new QPushButton(QStringLiteral("Open in New Browser Window"), this);
    btnBrowser->setObjectName(QStringLiteral("btnBrowser"));
    // Enter presses Close, although the mail and browser buttons stand before it in the row.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(btnMail, &QPushButton::clicked, this, [this] { btnMailClick(); });
    connect(btnBrowser, &QPushButton::clicked, this, [this] { btnBrowserClick(); });

    // The program's picture on a lowered panel beside the names and addresses.
    auto *picturePanel = new QFrame(this);
    picturePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ProImage1 = new TProImage(picturePanel);
    ProImage1->setObjectName(QStringLiteral("ProImage1"));
    ProImage1->SetAutoSize(true);
    // Loading may throw, and a missing picture must not keep the box from opening, so every
    // exception ends here.
    try {
        // The picture is looked for beside the executable, so the program's current directory does
        // not matter.
        ProImage1->Picture().LoadFromFile(QCoreApplication::applicationDirPath().toStdString() + "/about.png");
    } catch (...) {
        // Without its picture file the box still shows everything else.
    }
    auto *pictureLayout = new QVBoxLayout(picturePanel);
    pictureLayout->setContentsMargins(4, 4, 4, 4);
    // The size follows the loaded picture: one of 120 by 80 gets exactly that. A width of 0, as
    // when nothing was loaded, gives a 96 by 96 space, so the layout keeps its shape.
    ProImage1->setFixedSize(ProImage1->Picture().Width() > 0 ? QSize(ProImage1->Picture().Width(), ProImage1->Picture().Height())
                                                              : QSize(96, 96));
    pictureLayout->addWidget(ProImage1);

    auto *names = new QVBoxLayout;
    // The casts give the braced list one common element type, which the loop needs to deduce it.
    // The list order is the order from top to bottom.
    for (QWidget *w : {static_cast<QWidget *>(Label1), static_cast<QWidget *>(Label2), static_cast<QWidget *>(maker),
                       static_cast<QWidget *>(Label3), static_cast<QWidget *>(Label7)})
        names->addWidget(w);
    auto *top = new QHBoxLayout;
    top->addWidget(picturePanel, 0, Qt::AlignTop);
    // The stretch of 1 gives spare width to the texts, while the picture panel keeps its own.
    top->addLayout(names, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(warning);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnMail);
    buttons->addWidget(btnBrowser);
    buttons->addStretch();
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    // As large as its texts and captions need, and no larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The link is made from the captions as displayed, so rewording either label also changes the
// mail.
void TAboutForm::btnMailClick()
{
    Shell::Open(TMvBrowseWeb::SupportMailLink(Label1->text().toStdString(), Label2->text().toStdString()));
}

void TAboutForm::btnBrowserClick()
{
    TMvBrowseWeb web;
    web.SetUrl(QuorvelHomePage);
    web.Execute();
}

// QDialog would close on the press of Esc, and the release could then reach the window behind.
// Accepting the press here leaves closing to keyReleaseEvent; other keys go on to QDialog, which
// keeps Enter working for the default button.
void TAboutForm::keyPressEvent(QKeyEvent *event)
{
    // Esc closes on its release, as the other keys act.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Releases generated by auto-repeat are dropped, so a held key acts once, when it is really let
// go. Alt+H needs Alt still down as H comes up. Without an OnHelp handler the help keys do
// nothing, and keys not handled here go to the base class.
void TAboutForm::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;
    const int key = event->key();
    if (key == Qt::Key_F1 || key == Qt::Key_F11 || (key == Qt::Key_H && (event->modifiers() & Qt::AltModifier))) {
        if (OnHelp)
            OnHelp();
    } else if (key == Qt::Key_Escape) {
        close();
    } else {
        QDialog::keyReleaseEvent(event);
    }
}
