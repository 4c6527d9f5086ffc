#pragma once
// The About box: product name, version line, the maker, the support address and home page, a
// legal notice, and buttons to write to support or open the home page.
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class TProImage;

class TAboutForm : public QDialog {
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr; // product name
    QLabel *Label2 = nullptr; // version line
    QLabel *Label3 = nullptr; // support address
    QLabel *Label7 = nullptr; // home page
    TProImage *ProImage1 = nullptr; // the program's picture
    QPushButton *Button1 = nullptr, *btnMail = nullptr, *btnBrowser = nullptr;

    void Button1Click() { close(); }
    void btnMailClick();
    void btnBrowserClick();

    // Opens the help page (F1, F11, Alt+H); the window sets it.
    std::function<void()> OnHelp;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};
