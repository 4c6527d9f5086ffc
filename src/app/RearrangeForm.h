#pragma once
// "Rearrange Sections": the live sections of the document in a list that the user reorders,
// thins out and merges; "Save Changes" rebuilds the working audio in the new order. The list
// logic is RearrangeModel's; the saving is RearrangeSave's; the host supplies the document.
#include <QDialog>
#include <functional>
#include <string>

#include "recorder/RearrangeModel.h"

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class IProgress;
class TMessageNameForm;

class TRearrangeForm : public QDialog {
    Q_OBJECT
public:
    explicit TRearrangeForm(QWidget *parent = nullptr);

    // Fills the list from the model; false when it has no line.
    bool Fill(const RearrangeModel &model);

    void btnMoveUpClick();
    void btnMoveDownClick();
    void btnDeleteClick();
    void btnMergeClick();
    void btnSaveClick();
    void btnCancelClick() { done(2); }
    // Saves the list; true when the document was rebuilt.
    bool SaveRearrangement();

    // What the host provides.
    std::function<std::string()> WorkingFolder;            // ends in "/"
    // "Custom Temp Folder" of the low space notice: lets the user choose another working folder
    // and moves the working files there.
    std::function<void()> ChooseCustomTempFolder;
    std::function<void()> Rearranged;                      // re-read the directory after a save
    std::function<double()> Now;                           // the merge's date and time
    std::function<IProgress *()> MakeProgress;             // may be empty: no progress shown
    std::string DocumentPath;
    std::string Colour1, Colour2;
    TMessageNameForm *NameForm = nullptr;
    std::string ProgramFolder;

    RearrangeModel FModel;
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QListWidget *MessagesBox = nullptr;
    QPushButton *btnMoveUp = nullptr, *btnMoveDown = nullptr, *btnDelete = nullptr, *btnMerge = nullptr,
                *btnSave = nullptr, *btnCancel = nullptr;
    QFrame *Bevel1 = nullptr;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<bool> selection() const;
    void showLines(const std::vector<bool> &selected);
    void layOut(int widest, int total);
};

// "Low Disk Space": the notice of a rearrange save that has no room.
class TRearrangeSaveErrorForm : public QDialog {
    Q_OBJECT
public:
    // reason: why the disk has too little room (the folder, its free space and the need), shown
    // under the notice's own lines.
    explicit TRearrangeSaveErrorForm(QWidget *parent = nullptr, const std::string &reason = std::string());
    QLabel *Label1 = nullptr;
    QLabel *ReasonLabel = nullptr;
    QPushButton *btnSave = nullptr, *btnBack = nullptr;
};

extern TRearrangeForm *RearrangeForm;
