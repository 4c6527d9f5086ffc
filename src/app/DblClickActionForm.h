#pragma once
// "Double Click Action": what a double-click on the audio editor's ruler does.
#include <QDialog>

class QRadioButton;
class QPushButton;

class TDblClickActionForm : public QDialog {
    Q_OBJECT
public:
    explicit TDblClickActionForm(QWidget *parent = nullptr);
    // 0 none, 1 play selection, 2 clear markers.
    void SetAction(int action);
    int Action() const;
    // Esc closes with OK as well: the button is the default and the cancel button.
    void reject() override { accept(); }

    QRadioButton *rbNone = nullptr, *rbPlay = nullptr, *rbClear = nullptr;
    QPushButton *btnOk = nullptr;
};
