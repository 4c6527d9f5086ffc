#pragma once
// "Sections": the list of the live sections of the open document, one line each with its title
// fields and length; picking a line makes it current. A popup menu goes to, deletes or renames
// the section of a line. The form knows nothing of the document: the host fills and edits.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "OwnKeyPresses.h"
#include "recorder/SectionEditing.h"

class QListWidget;
class QMenu;
class QAction;
class QLabel;
class TMessageNameForm;

class TNoteMessage : public QDialog {
    Q_OBJECT
public:
    explicit TNoteMessage(QWidget *parent = nullptr);

    // What the host provides.
    std::function<std::vector<SectionEditing::TSectionListItem>()> ReadSections;
    // Deletes the section of line index (0-based) after asking; returns the sections left.
    std::function<int(int index, QWidget *owner)> DeleteSection;
    // Stores a name for section number.
    std::function<void(int number, const std::string &name)> SetSectionName;
    TMessageNameForm *NameForm = nullptr;
    std::string ProgramFolder;

    // Rebuilds the lines and the size; false when there is no live section.
    bool FillSectionList();
    // Shows the list modally with the line of currentNumber selected; the picked index (0-based)
    // or -1.
    int Choose(int currentNumber);

    void gotomessageClick();
    void Delete3Click();
    void Edit3Click();

    QListWidget *MessagesBox = nullptr;
    QLabel *Label1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *gotomessage = nullptr, *Delete3 = nullptr, *Edit3 = nullptr;
    int FChosenSection = -1;
    // The size the lines ask for: the height rule (over 499 pixels: 500) and the widest line.
    static QSize ListSize(int widestLine, int totalHeight);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    OwnKeyPresses FOwnKeys;
    std::vector<SectionEditing::TSectionListItem> FItems;
};

extern TNoteMessage *NoteMessage;
