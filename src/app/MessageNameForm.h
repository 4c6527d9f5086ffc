#pragma once
// "New Section Name": the small name dialog of the rename command, the Sections list and the
// merge. A caller sets the caption, the prompt and the text, shows it modally and reads msgN
// afterwards: an empty text means that nothing is to change. OK over characters a lecture file
// cannot store in a name says so first, and Cancel there returns to the name.
#include <QDialog>
#include <string>

#include "OwnKeyPresses.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TMessageNameForm : public QDialog {
    Q_OBJECT
public:
    explicit TMessageNameForm(QWidget *parent = nullptr);

    // Shows the dialog modally with these texts and returns the text left in msgN.
    QString Ask(const QString &caption, const QString &prompt, const QString &text);
    // The same for a name as a lecture file stores it: shown from, and returned in, the title
    // code page (empty when nothing is to change).
    std::string AskStored(const QString &caption, const QString &prompt, const std::string &stored);

    void Button1Click();
    void Button2Click();
    void FormShow();

    QLabel *Label1 = nullptr;
    QLineEdit *msgN = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    std::string ProgramFolder; // for the help keys

    static constexpr int MaxNameLength = 128;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    OwnKeyPresses FOwnKeys;
};

extern TMessageNameForm *MessageNameForm;
