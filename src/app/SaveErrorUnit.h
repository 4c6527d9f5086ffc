#pragma once
// The box a failed save shows: what went wrong, "Close", and "Export", which offers the working
// files of the document as separate files so that nothing of it is lost.
#include <QDialog>
#include <string>

class QKeyEvent;
class QLabel;
class QPushButton;

class TSaveErrorForm : public QDialog {
    Q_OBJECT
public:
    // Modal results of the two buttons.
    enum { mrExport = 3, mrClose = 4 };

    explicit TSaveErrorForm(QWidget *parent = nullptr);
    // Sets the message as a label caption: "&&" shows as one "&".
    void SetMessage(const std::string &text);
    // Closing the box any other way counts as "Close".
    void reject() override;
    // Where F1, F11 and Alt+H find the help page.
    std::string HelpFolder;

    QLabel *labMsg = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnExport = nullptr;

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
};
