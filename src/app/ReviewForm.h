#pragma once
// The review window: another lecture file's composed text, read-only, in a sizable tool window of
// 550 x 400 pixels that stays on top and opens centred over the window that opened it, as the
// program's other dialogs (app/DialogPlacement.h). reReview fills the window with a vertical
// scroll bar; reTmp is a hidden scratch edit. Esc closes it.
#include <QDialog>

class TLrRichEdit;

class TReviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TReviewForm(QWidget *parent = nullptr);

    TLrRichEdit *reReview = nullptr;
    TLrRichEdit *reTmp = nullptr;
};
