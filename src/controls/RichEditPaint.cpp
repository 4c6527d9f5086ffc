// The rich edit on screen and on paper: the second line of double underlines, and printing a
// copy of the document that shows what the field shows.
#include "controls/LrRichEdit.h"

#include "controls/rtf/RtfFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <memory>

void TLrCustomRichEdit::paintEvent(QPaintEvent *event)
{
    QTextEdit::paintEvent(event);
    // Qt draws one line under every underlined run: double underlines get their second one here.
    QPainter painter(viewport());
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-scroll);
    DrawDoubleUnderlines(painter, *document(), QRectF(event->rect()).translated(scroll),
                         palette().color(QPalette::Text));
}

QRect TLrCustomRichEdit::PageRectTwips(int dpiX, int dpiY, QSize pagePixels) const
{
    dpiX = std::max(dpiX, 1);
    dpiY = std::max(dpiY, 1);
    if (PageRect.isEmpty())
        return QRect(QPoint(0, 0), QPoint(pagePixels.width() * 1440 / dpiX, pagePixels.height() * 1440 / dpiY));
    // PageRect holds the platform's (left, top, right, bottom); QRect's right() is one less.
    return QRect(QPoint(PageRect.left() * 1440 / dpiX, PageRect.top() * 1440 / dpiY),
                 QPoint((PageRect.right() + 1) * 1440 / dpiX, (PageRect.bottom() + 1) * 1440 / dpiY));
}

void TLrCustomRichEdit::Print(const QString &caption)
{
    QPrinter printer(QPrinter::HighResolution);
    PrintTo(printer, caption);
}

void TLrCustomRichEdit::PrintTo(QPrinter &printer, const QString &caption)
{
    printer.setDocName(caption);
    if (!PageRect.isEmpty()) {
        // PageRect is in printer pixels: it becomes the page's margins.
        const int dpi = std::max(1, printer.resolution());
        const QRect full = printer.pageLayout().fullRectPixels(dpi);
        auto points = [dpi](int pixels) { return std::max(0, pixels) * 72.0 / dpi; };
        printer.setPageMargins(QMarginsF(points(PageRect.left()), points(PageRect.top()),
                                         points(full.width() - PageRect.right()),
                                         points(full.height() - PageRect.bottom())),
                               QPageLayout::Point);
    }
    std::unique_ptr<QTextDocument> copy(document()->clone());
    PreparePrintCopy(*copy);
    copy->print(&printer);
}

QColor DisabledTextColour() { return QColor(128, 128, 128); }

void DrawDoubleUnderlines(QPainter &painter, const QTextDocument &document, const QRectF &clip,
                          const QColor &textColour)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout || !block.isVisible()
            || !document.documentLayout()->blockBoundingRect(block).intersects(clip))
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (cf.intProperty(rtf::PropUnderlineType) != 3 || cf.boolProperty(rtf::PropHidden))
                continue;
            const QFontMetricsF metrics(cf.font(), painter.device());
            const qreal thickness = std::max<qreal>(1.0, metrics.lineWidth());
            QColor colour = cf.underlineColor();
            if (!colour.isValid())
                colour = cf.foreground().style() != Qt::NoBrush ? cf.foreground().color() : textColour;
            if (cf.boolProperty(rtf::PropDisabled))
                colour = DisabledTextColour();
            const int start = f.position() - block.position(), end = start + f.length();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int a = std::max(start, line.textStart());
                const int b = std::min(end, line.textStart() + line.textLength());
                if (a >= b)
                    continue;
                const qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
                // The layout draws the first line at the underline position; the second lies
                // below it with a gap of two line widths between.
                const qreal y = layout->position().y() + line.y() + line.ascent() + metrics.underlinePos()
                    + 3 * thickness;
                painter.fillRect(QRectF(layout->position().x() + std::min(x1, x2), y, std::abs(x2 - x1), thickness),
                                 colour);
            }
        }
    }
}

void PreparePrintCopy(QTextDocument &document)
{
    // From the end, so that the positions still to visit stay where they were.
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().boolProperty(rtf::PropHidden))
                runs.emplace_back(it.fragment().position(), it.fragment().position() + it.fragment().length());
    QTextCursor c(&document);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        c.setPosition(run->first);
        c.setPosition(run->second, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // Disabled text is printed greyed, as the field shows it.
    std::vector<std::pair<int, int>> greyed;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().boolProperty(rtf::PropDisabled))
                greyed.emplace_back(it.fragment().position(), it.fragment().position() + it.fragment().length());
    QTextCharFormat grey;
    grey.setForeground(DisabledTextColour());
    for (const auto &run : greyed) {
        c.setPosition(run.first);
        c.setPosition(run.second, QTextCursor::KeepAnchor);
        c.mergeCharFormat(grey);
    }
}
