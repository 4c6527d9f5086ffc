#pragma once
// "Temp Folder": a folder picker, a folder list driven by a box of the mounted file systems, that
// opens centred on the mouse cursor and stays on the screen the cursor is on.
// Ok (modal result 1) confirms the folder selected in the list.
#include <QDialog>
#include <QRect>
#include <string>

class QComboBox;
class QFileSystemModel;
class QPushButton;
class QTreeView;

class TTempFolderForm : public QDialog {
    Q_OBJECT
public:
    explicit TTempFolderForm(QWidget *parent = nullptr);

    // Starts the list at folder.
    void SetFolder(const std::string &folder);
    // The selected folder ("" when none).
    std::string Folder() const;

    // Where a window of size w x h centred on the cursor lies within the screen area.
    static QPoint Place(QPoint cursor, QSize size, const QRect &screen);

    // The mounted file systems (their root folders); choosing one shows its folders.
    QComboBox *DriveComboBox1 = nullptr;
    QTreeView *DirectoryListBox1 = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void DriveComboBox1Change();
    void ShowDriveOf(const QString &folder);
    QFileSystemModel *FModel = nullptr;
};
