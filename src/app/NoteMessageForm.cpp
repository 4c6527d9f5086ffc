#include "NoteMessageForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "MessageNameForm.h"
#include "ShellUtils.h"
#include "conversion/TitleCodePage.h"

TNoteMessage *NoteMessage = nullptr;

TNoteMessage::TNoteMessage(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Sections"));
    resize(178, 167);
    Label1 = new QLabel(this);
    Label1->hide();
    MessagesBox = new QListWidget(this);
    MessagesBox->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MessagesBox);
    PopupMenu1 = new QMenu(this);
    gotomessage = PopupMenu1->addAction(QStringLiteral("Go To Section"));
    PopupMenu1->addSeparator();
    Delete3 = PopupMenu1->addAction(QStringLiteral("Delete Section"));
    Edit3 = PopupMenu1->addAction(QStringLiteral("Edit Section Name ..."));
    connect(gotomessage, &QAction::triggered, this, &TNoteMessage::gotomessageClick);
    connect(Delete3, &QAction::triggered, this, &TNoteMessage::Delete3Click);
    connect(Edit3, &QAction::triggered, this, &TNoteMessage::Edit3Click);
    MessagesBox->viewport()->installEventFilter(this);
    MessagesBox->installEventFilter(this);
}

QSize TNoteMessage::ListSize(int widestLine, int totalHeight)
{
    // Over 499 pixels of lines the dialog stays 500 high and the list scrolls (wider margin for
    // the scroll bar); otherwise its client area takes the lines' height.
    if (totalHeight > 499)
        return QSize(widestLine + 50, 500);
    return QSize(widestLine + 35, totalHeight);
}

bool TNoteMessage::FillSectionList()
{
    FItems = ReadSections ? ReadSections() : std::vector<SectionEditing::TSectionListItem> {};
    if (FItems.empty())
        return false;
    MessagesBox->clear();
    int widest = 0, total = 0;
    for (const auto &item : FItems) {
        const QString line = TitleCodePage::ToText(item.Line);
        Label1->setText(line);
        Label1->adjustSize();
        widest = std::max(widest, Label1->width());
        total += Label1->height() + 3;
        MessagesBox->addItem(line);
    }
    resize(ListSize(widest, total));
    return true;
}

int TNoteMessage::Choose(int currentNumber)
{
    FChosenSection = -1;
    if (!FillSectionList())
        return -1;
    MessagesBox->setCurrentRow(currentNumber - 1);
    exec();
    return FChosenSection;
}

void TNoteMessage::gotomessageClick()
{
    if (MessagesBox->currentRow() < 0)
        return;
    FChosenSection = MessagesBox->currentRow();
    done(1);
}

void TNoteMessage::Delete3Click()
{
    const int index = MessagesBox->currentRow();
    if (index < 0 || !DeleteSection)
        return;
    if (DeleteSection(index, this) > 0) {
        FillSectionList();
    } else {
        FChosenSection = -1;
        done(2);
    }
}

void TNoteMessage::Edit3Click()
{
    const int index = MessagesBox->currentRow();
    if (index < 0 || index >= static_cast<int>(FItems.size()) || !NameForm)
        return;
    // The field starts with the stored name (empty for an unnamed section).
    const std::string &name = FItems[static_cast<size_t>(index)].Name;
    const std::string text = NameForm->AskStored(QStringLiteral("New Section Name"),
                                                 QStringLiteral("Enter New Name for Section #") + QString::number(index + 1), name);
    if (!text.empty() && SetSectionName)
        SetSectionName(FItems[static_cast<size_t>(index)].Number, text);
    FillSectionList();
}

bool TNoteMessage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MessagesBox->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        QListWidgetItem *item = MessagesBox->itemAt(mouse->position().toPoint());
        if (!item)
            return false;
        MessagesBox->setCurrentItem(item);
        if (mouse->button() == Qt::LeftButton) {
            gotomessageClick();
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            PopupMenu1->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    // Keys act on their release: Enter in the list picks its line (MessagesBoxKeyUp); every other
    // release goes on to the dialog's own handler, where Esc closes the dialog without a pick and
    // the help keys open the help, as in every dialog of the program. The presses of Enter and
    // Esc do nothing, in the list or in the dialog.
    if (watched == MessagesBox && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (FOwnKeys.Released(*key))
                gotomessageClick();
            return true;
        }
    }
    if (watched == MessagesBox && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        FOwnKeys.Pressed(*key);
        const int k = key->key();
        if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TNoteMessage::showEvent(QShowEvent *event)
{
    FOwnKeys.Clear();
    QDialog::showEvent(event);
}

void TNoteMessage::keyPressEvent(QKeyEvent *event)
{
    FOwnKeys.Pressed(*event);
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void TNoteMessage::keyReleaseEvent(QKeyEvent *event)
{
    // The release of a key pressed elsewhere (the Enter that chose the menu item) does nothing.
    if (!FOwnKeys.Released(*event))
        return;
    if (OpenHelpOnKey(event, ProgramFolder))
        return;
    if (event->key() == Qt::Key_Escape) {
        FChosenSection = -1;
        done(2);
        return;
    }
    QDialog::keyReleaseEvent(event);
}
