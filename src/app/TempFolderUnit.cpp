/*
 * Lets the user pick a folder from a tree that shows directories alone, with a box of mounted
 * volumes above it. Choosing a volume moves the tree to that volume's root, while SetFolder works
 * the other way: it places the tree and matches the box to it. The tree's current index is the one
 * record of the choice, and Folder turns it back into a path. Each time it is shown, the dialog
 * places itself around the mouse cursor.
 */
#include "app/TempFolderUnit.h"

#include <QComboBox>
#include <QCursor>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

TTempFolderForm::TTempFolderForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Temp Folder"));
    FModel = new QFileSystemModel(this);
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FModel->setRootPath(QString());
    DriveComboBox1 = new QComboBox(this);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    // Volumes that are not ready are left out, and a root path already in the box is not added
    // twice.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady() && DriveComboBox1->findText(volume.rootPath()) < 0)
            DriveComboBox1->addItem(volume.rootPath());
    // activated fires on the user's choice and not on setCurrentIndex, so ShowDriveOf can change
    // the box without throwing the tree back to the volume's root.
    connect(DriveComboBox1, &QComboBox::activated, this, &TTempFolderForm::DriveComboBox1Change);
    DirectoryListBox1 = new QTreeView(this);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DirectoryListBox1->setModel(FModel);
    for (int column = 1; column < FModel->columnCount(); ++column)
        DirectoryListBox1->hideColumn(column);
    DirectoryListBox1->header()->hide();
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, [this] { done(1); });
    // 2 is neither QDialog::Accepted (1) nor Rejected (0), so callers need to test for 1 rather
    // than for "not Rejected".
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DriveComboBox1);
    layout->addWidget(DirectoryListBox1);
    layout->addLayout(buttons);
    resize(300, 320);
}

void TTempFolderForm::ShowDriveOf(const QString &folder)
{
    const int item = DriveComboBox1->findText(QStorageInfo(folder).rootPath());
    if (item >= 0)
        DriveComboBox1->setCurrentIndex(item);
}

void TTempFolderForm::DriveComboBox1Change()
{
    const QModelIndex index = FModel->index(DriveComboBox1->currentText());
    if (!index.isValid())
        return;
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->expand(index);
    DirectoryListBox1->scrollTo(index, QAbstractItemView::PositionAtTop);
}

void TTempFolderForm::SetFolder(const std::string &folder)
{
    const QModelIndex index = FModel->index(QString::fromStdString(folder));
    if (!index.isValid())
        return;
    ShowDriveOf(QString::fromStdString(folder));
    DirectoryListBox1->setCurrentIndex(index);
    DirectoryListBox1->scrollTo(index);
}

std::string TTempFolderForm::Folder() const
{
    const QModelIndex index = DirectoryListBox1->currentIndex();
    return index.isValid() ? FModel->filePath(index).toStdString() : std::string();
}

QPoint TTempFolderForm::Place(QPoint cursor, QSize size, const QRect &screen)
{
    // right() is the last pixel inside, hence the + 1. On a screen 0..1919 a 300 wide window with
    // the cursor at 1900 would start at 1750 and is held at 1620. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires; a window wider than the
    // screen starts at its left edge.
    const int left = std::clamp(cursor.x() - size.width() / 2, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const int top = std::clamp(cursor.y() - size.height() / 2, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {left, top};
}

void TTempFolderForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QPoint cursor = QCursor::pos();
    const QScreen *screen = QGuiApplication::screenAt(cursor);
    if (screen)
        move(Place(cursor, frameGeometry().size(), screen->geometry()));
}
