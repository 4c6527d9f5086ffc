#pragma once
// A picture that is a hyperlink: a click fires the click event, then opens its URL (web and mail
// links only).
#include "skins/ProControls.h"
#include "skins/ProCursors.h"

class TProUrlImage : public TProImage {
    Q_OBJECT
public:
    explicit TProUrlImage(QWidget *parent = nullptr);

    QString URL;
    int Cursor() const { return FCursor; }
    void SetCursor(int value);

    void Click();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool FPressed = false;
    int FCursor = crProHandPoint;
};
