/*
 * Builds a tool window with a rich edit that fills it edge to edge and a second one that stays
 * hidden.
 */
#include "app/ReviewForm.h"

#include "controls/LrRichEdit.h"

#include <QVBoxLayout>

TReviewForm::TReviewForm(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ReviewForm"));
    resize(550, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    reReview = new TLrRichEdit(this);
    reReview->setObjectName(QStringLiteral("reReview"));
    reReview->SetScrollBars(TScrollStyle::ssVertical);
    layout->addWidget(reReview);
    // Not added to the layout, so it takes no room from reReview.
    reTmp = new TLrRichEdit(this);
    reTmp->setObjectName(QStringLiteral("reTmp"));
    reTmp->hide();
}
