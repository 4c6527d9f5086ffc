#pragma once
// "Temp Folder": a folder picker that opens centred on the mouse cursor and stays on the screen.
// Ok (modal result 1) confirms the folder selected in the list.
#include <QDialog>
#include <QRect>
#include <string>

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

    QTreeView *DirectoryListBox1 = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QFileSystemModel *FModel = nullptr;
};
