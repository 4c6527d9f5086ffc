#pragma once
// Printing the composed text of a lecture file: the job is named "Quorvel - Print File: " and the
// file name, each page holds the text inside one-inch margins on every side, with no header or
// footer, and an empty text prints one empty page. Where no printer is installed the job goes to
// a PDF file.
#include <functional>
#include <string>

#include <QString>

class QPrinter;
class QTextDocument;
class QWidget;

namespace LecturePrint {

// "Quorvel - Print File: " + the file name without its folder.
QString JobName(const std::string &lectureFile);

// Prepares a printer for the job: the job name, one-inch margins and, where no printer is
// installed, PDF output into pdfFile.
void PreparePrinter(QPrinter &printer, const std::string &lectureFile, const std::string &pdfFile);

// Prints the document on the printer, page after page as the text breaks; returns the number of
// pages printed, 0 when the printer could not be started.
int PrintDocument(const QTextDocument &document, QPrinter &printer);

// The printer setup dialog: true when the user chose to print. The program shows the print
// dialog; tests replace it (for instance with one that picks a PDF file).
using PrinterSetup = std::function<bool(QPrinter &printer, QWidget *parent)>;
PrinterSetup &PrinterSetupDialog();

} // namespace LecturePrint
