#include "Components/Uc/UcExtCtrls.h"

#include "Components/Uc/UcFiler.h"
#include "Components/Uc/Ucwindows.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

// ---- Hint-only controls -------------------------------------------------------------------------

void TUcShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(PenColor);
    painter.setBrush(BrushColor);
    QRect r = rect().adjusted(0, 0, -1, -1);
    if (Shape == stSquare || Shape == stRoundSquare || Shape == stCircle) {
        const int side = std::min(r.width(), r.height());
        r = QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
    }
    switch (Shape) {
    case stRectangle:
    case stSquare: painter.drawRect(r); break;
    case stRoundRect:
    case stRoundSquare: {
        const int radius = std::min(r.width(), r.height()) / 4;
        painter.drawRoundedRect(r, radius, radius);
        break;
    }
    case stEllipse:
    case stCircle: painter.drawEllipse(r); break;
    }
}

void TUcPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
}

void TUcImage::SetPicture(const TUcPicture &picture)
{
    FPicture = picture;
    update();
}

void TUcImage::paintEvent(QPaintEvent *)
{
    if (FPicture.Graphic.isNull())
        return;
    QPainter painter(this);
    if (Stretch)
        painter.drawImage(rect(), FPicture.Graphic);
    else
        painter.drawImage(QPoint(0, 0), FPicture.Graphic);
}

TUcBevel::TUcBevel(QWidget *owner) : QFrame(owner) { setFrameStyle(QFrame::Box | QFrame::Sunken); }

TUcSplitter::TUcSplitter(QWidget *owner) : QWidget(owner) { setCursor(Qt::SplitHCursor); }

// ---- Panel --------------------------------------------------------------------------------------

TUcCustomPanel::TUcCustomPanel(QWidget *owner) : QWidget(owner) {}

void TUcCustomPanel::SetCaptionText(const QString &text)
{
    FCaption = QStringToWide(text);
    update();
}

namespace {

// Draws a frame of the given width inside r (top and left in one colour, bottom and right in the
// other) and shrinks r by that width.
void Frame3D(QPainter &painter, QRect &r, const QColor &topLeft, const QColor &bottomRight, int width)
{
    for (int i = 0; i < width; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(r.left(), r.bottom(), r.left(), r.top());
        painter.drawLine(r.left(), r.top(), r.right(), r.top());
        painter.setPen(bottomRight);
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.bottom(), r.left(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

void TUcCustomPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect r = rect();
    const QColor color = Color.isValid() ? Color : palette().color(QPalette::Button);
    const auto bevelColors = [&](TBevelCut cut, QColor &topLeft, QColor &bottomRight) {
        topLeft = palette().color(QPalette::Light);
        bottomRight = palette().color(QPalette::Dark);
        if (cut == bvLowered)
            std::swap(topLeft, bottomRight);
    };
    QColor topLeft, bottomRight;
    if (BevelOuter != bvNone) {
        bevelColors(BevelOuter, topLeft, bottomRight);
        Frame3D(painter, r, topLeft, bottomRight, BevelWidth);
    }
    Frame3D(painter, r, color, color, BorderWidth);
    if (BevelInner != bvNone) {
        bevelColors(BevelInner, topLeft, bottomRight);
        Frame3D(painter, r, topLeft, bottomRight, BevelWidth);
    }
    painter.fillRect(r, color);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    const int h = QFontMetrics(font()).height();
    r.setTop((r.top() + r.bottom() + 1 - h) / 2);
    r.setHeight(h);
    uint32_t flags = DT_EXPANDTABS | DT_VCENTER;
    if (Alignment & Qt::AlignRight)
        flags |= DT_RIGHT;
    else if (Alignment & Qt::AlignHCenter)
        flags |= DT_CENTER;
    Uc_DrawTextW(&painter, FCaption.c_str(), -1, &r, flags);
}

// ---- Radio group --------------------------------------------------------------------------------

TUcGroupButton::TUcGroupButton(TUcCustomRadioGroup &group) : TUcRadioButton(&group), FGroup(&group)
{
    group.FButtons.push_back(this);
    setVisible(false);
    setEnabled(group.isEnabled());
    connect(this, &QAbstractButton::clicked, this, [this] { FGroup->ButtonClick(this); });
}

TUcGroupButton::~TUcGroupButton()
{
    auto &buttons = FGroup->FButtons;
    buttons.erase(std::remove(buttons.begin(), buttons.end(), this), buttons.end());
}

void TUcGroupButton::nextCheckState()
{
    if (FGroup->CanModify())
        TUcRadioButton::nextCheckState();
}

TUcCustomRadioGroup::TUcCustomRadioGroup(QWidget *owner) : TUcCustomGroupBox(owner), FItems(std::make_unique<TUcStringList>())
{
    FItems->OnChange = [this](void *) { ItemsChange(); };
}

TUcCustomRadioGroup::~TUcCustomRadioGroup()
{
    FItems->OnChange = nullptr;
    SetButtonCount(0);
}

TUcGroupButton *TUcCustomRadioGroup::GetButtons(int index) const
{
    return index >= 0 && index < ButtonCount() ? FButtons[static_cast<size_t>(index)] : nullptr;
}

void TUcCustomRadioGroup::SetButtonChecked(TUcGroupButton *button, bool checked)
{
    if (!button)
        return;
    // An exclusive button cannot be cleared directly.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(checked);
    button->setAutoExclusive(exclusive);
}

void TUcCustomRadioGroup::SetItemIndex(int value)
{
    if (FReading) {
        FItemIndex = value;
        return;
    }
    value = std::clamp(value, -1, ButtonCount() - 1);
    if (value == FItemIndex)
        return;
    SetButtonChecked(GetButtons(FItemIndex), false);
    FItemIndex = value;
    SetButtonChecked(GetButtons(FItemIndex), true);
}

void TUcCustomRadioGroup::SetColumns(int value)
{
    value = std::clamp(value, 1, 16);
    if (value == FColumns)
        return;
    FColumns = value;
    ArrangeButtons();
    update();
}

void TUcCustomRadioGroup::SetButtonCount(int count)
{
    while (ButtonCount() < count)
        new TUcGroupButton(*this);
    while (ButtonCount() > count)
        delete FButtons.back();
}

void TUcCustomRadioGroup::UpdateButtons()
{
    SetButtonCount(FItems->GetCount());
    for (int i = 0; i < ButtonCount(); ++i)
        FButtons[static_cast<size_t>(i)]->SetCaption(FItems->Get(i));
    // An index that no button has (one read from a stream, say) becomes the last button's.
    FItemIndex = std::min(FItemIndex, ButtonCount() - 1);
    if (FItemIndex >= 0) {
        FUpdating = true;
        SetButtonChecked(FButtons[static_cast<size_t>(FItemIndex)], true);
        FUpdating = false;
    }
    ArrangeButtons();
    update();
}

void TUcCustomRadioGroup::ItemsChange()
{
    if (FReading)
        return;
    if (FItemIndex >= FItems->GetCount())
        FItemIndex = FItems->GetCount() - 1;
    UpdateButtons();
}

void TUcCustomRadioGroup::ButtonClick(TUcGroupButton *sender)
{
    if (FUpdating || !CanModify())
        return;
    const auto at = std::find(FButtons.begin(), FButtons.end(), sender);
    if (at == FButtons.end())
        return;
    SetItemIndex(static_cast<int>(at - FButtons.begin()));
    emit Changed();
    emit Click();
}

void TUcCustomRadioGroup::ArrangeButtons()
{
    if (FButtons.empty() || FReading)
        return;
    const int fontHeight = QFontMetrics(font()).height();
    const int count = ButtonCount();
    const int buttonsPerCol = (count + FColumns - 1) / FColumns;
    const int buttonWidth = (width() - 10) / FColumns;
    const int free = std::max(height() - fontHeight - 5, 0);
    const int buttonHeight = free / buttonsPerCol;
    const int topMargin = fontHeight + 1 + (free % buttonsPerCol) / 2;
    for (int i = 0; i < count; ++i) {
        TUcGroupButton *button = FButtons[static_cast<size_t>(i)];
        button->setLayoutDirection(layoutDirection());
        int left = (i / buttonsPerCol) * buttonWidth + 8;
        if (button->layoutDirection() == Qt::RightToLeft)
            left = width() - left - buttonWidth;
        const int top = (i % buttonsPerCol) * buttonHeight + topMargin;
        button->setGeometry(left, top, buttonWidth, buttonHeight);
        button->setVisible(true);
    }
}

void TUcCustomRadioGroup::resizeEvent(QResizeEvent *event)
{
    TUcCustomGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void TUcCustomRadioGroup::changeEvent(QEvent *event)
{
    TUcCustomGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        ArrangeButtons();
    else if (event->type() == QEvent::EnabledChange)
        for (TUcGroupButton *button : FButtons)
            button->setEnabled(isEnabled());
}

void TUcCustomRadioGroup::DefineProperties(TUcFiler &filer)
{
    filer.DefineProperty(
        "Items",
        [this](TUcReader &reader) {
            FItems->BeginUpdate();
            FItems->Clear();
            reader.ReadListBegin();
            while (!reader.EndOfList())
                FItems->Add(reader.ReadWideString());
            reader.ReadListEnd();
            FItems->EndUpdate();
        },
        [this](TUcWriter &writer) {
            writer.WriteListBegin();
            for (int i = 0; i < FItems->GetCount(); ++i)
                writer.WriteWideString(FItems->Get(i));
            writer.WriteListEnd();
        },
        FItems->GetCount() > 0);
    UcPersistent_AfterInherited_DefineProperties(filer, this);
}

void TUcCustomRadioGroup::ReadState(TUcReader &reader)
{
    FReading = true;
    try {
        reader.ReadProperties(this, [this](TUcFiler &f) { DefineProperties(f); });
    } catch (...) {
        FReading = false;
        UpdateButtons();
        throw;
    }
    FReading = false;
    UpdateButtons();
}

void TUcCustomRadioGroup::WriteState(TUcWriter &writer)
{
    writer.WriteProperties(this, [this](TUcFiler &f) { DefineProperties(f); });
}
