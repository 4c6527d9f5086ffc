/*
 * Makes a label act as a link whose colour follows its state: unvisited or visited at rest,
 * hovered under the mouse if hovering is on, activated while pressed. The mouse handlers switch
 * the shown colour and keep FPressed and FVisited, which the colour setters consult to tell
 * whether a new colour is on show. A left press followed by a release inside opens the link.
 */
#include "skins/ProUrlLabel.h"

#include "skins/ProUtils.h"

#include <QMouseEvent>

TProUrlLabel::TProUrlLabel(QWidget *parent) : TProLabel(parent)
{
    ShowColor(FUnvisitedColor);
    SetUnderline(true);
    setCursor(ProCursor(FCursor));
}

void TProUrlLabel::SetUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void TProUrlLabel::SetFontColor(const QColor &color)
{
    ShowColor(color);
    // With hovering on or the button down, the colour shown may be a passing one, so it is not
    // stored as the resting colour.
    if (FCanHover || FPressed)
        return;
    if (FVisited)
        FVisitedColor = color;
    else
        FUnvisitedColor = color;
}

void TProUrlLabel::SetUnvisitedColor(const QColor &value)
{
    if (value == FUnvisitedColor)
        return;
    if (FVisited)
        FUnvisitedColor = value;
    else
        SetFontColor(value);
}

void TProUrlLabel::SetVisitedColor(const QColor &value)
{
    if (value == FVisitedColor)
        return;
    if (FVisited)
        SetFontColor(value);
    else
        FVisitedColor = value;
}

void TProUrlLabel::SetCanHover(bool value)
{
    FCanHover = value;
    // With hovering on, the underline is left to MouseEnter and MouseLeave.
    SetUnderline(!value);
}

void TProUrlLabel::SetCursor(int value)
{
    FCursor = value;
    setCursor(ProCursor(value));
}

void TProUrlLabel::mousePressEvent(QMouseEvent *event)
{
    TProLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = true;
    ShowColor(ActivatedColor);
}

void TProUrlLabel::mouseReleaseEvent(QMouseEvent *event)
{
    TProLabel::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    const bool outside = p.x() < 0 || p.y() < 0 || p.x() > width() || p.y() > height();
    if (outside) {
        // Letting go outside cancels the click: the resting colour returns and FVisited stays
        // unchanged.
        ShowColor(FVisited ? FVisitedColor : FUnvisitedColor);
    } else if (FPressed) {
        FVisited = true;
        ShowColor(FCanHover ? FHoveredColor : FVisitedColor);
        // Without a URL, the caption itself serves as the address.
        OpenURL(URL.isEmpty() ? Caption() : URL);
    }
    FPressed = false;
}

void TProUrlLabel::MouseEnter()
{
    TProLabel::MouseEnter();
    if (FCanHover)
        SetUnderline(true);
    if (FPressed)
        ShowColor(ActivatedColor);
    else if (FCanHover)
        ShowColor(FHoveredColor);
}

void TProUrlLabel::MouseLeave()
{
    TProLabel::MouseLeave();
    if (FCanHover)
        SetUnderline(false);
    // FPressed is left set, so dragging out and back before the release still counts as a click.
    ShowColor(FVisited ? FVisitedColor : FUnvisitedColor);
}
