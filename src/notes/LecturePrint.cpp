#include "notes/LecturePrint.h"

#include "base/SysUtils.h"
#include "controls/LrRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <memory>

namespace LecturePrint {

QString JobName(const std::string &lectureFile)
{
    return QStringLiteral("Quorvel - Print File: ") + QString::fromStdString(ExtractFileName(lectureFile));
}

void PreparePrinter(QPrinter &printer, const std::string &lectureFile, const std::string &pdfFile)
{
    printer.setDocName(JobName(lectureFile));
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdfFile));
    }
}

int PrintDocument(const QTextDocument &document, QPrinter &printer)
{
    // The text is laid out for the printer itself, one page the size of the area inside the
    // margins, and each page drawn from its slice of the layout.
    std::unique_ptr<QTextDocument> copy(document.clone());
    PreparePrintCopy(*copy); // hidden text left out, disabled text greyed
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    copy->documentLayout()->setPaintDevice(&printer);
    QTextFrameFormat frame = copy->rootFrame()->frameFormat();
    frame.setMargin(0);
    copy->rootFrame()->setFrameFormat(frame);
    const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    copy->setPageSize(page);
    const int pages = std::max(1, copy->pageCount());
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !printer.newPage())
            break;
        painter.save();
        const QRectF slice(0, i * page.height(), page.width(), page.height());
        painter.translate(0, -slice.top());
        painter.setClipRect(slice);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout draws every block that touches the clip, so the first line of the next page
        // (which starts on this page's bottom edge) is left out by ending the clip a pixel above.
        context.clip = slice.adjusted(0, 0, 0, -1);
        context.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, context);
        DrawDoubleUnderlines(painter, *copy, context.clip, Qt::black);
        painter.restore();
    }
    painter.end();
    return pages;
}

PrinterSetup &PrinterSetupDialog()
{
    static PrinterSetup setup = [](QPrinter &printer, QWidget *parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return setup;
}

} // namespace LecturePrint
