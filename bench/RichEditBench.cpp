// Reading and writing a 1 MB RTF note: the RTF reader and writer alone, and the rich edit's
// stream load and save as the notes use them.
#include "base/Classes.h"
#include "controls/LrRichEdit.h"
#include "controls/rtf/RtfReader.h"
#include "controls/rtf/RtfWriter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A note of about 1 MB in the Windows control's dialect: formatted runs, Cyrillic text in its own
// code page, Unicode escapes, bullets and links.
const QByteArray &note()
{
    // Built on the first call and kept, so all three benchmarks work on the same bytes.
    static const QByteArray data = [] {
        QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                         "{\\f1\\fswiss\\fcharset204 Arial CYR;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
                         "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
                         "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
        int i = 0;
        // The size is checked once per round of three paragraphs, so the note ends on a whole
        // round, slightly above 1,048,576 bytes.
        while (rtf.size() < 1024 * 1024) {
            const QByteArray n = QByteArray::number(i++);
            rtf += "\\pard The lecture covered point " + n + " in some detail, \\b with emphasis\\b0 , "
                   "\\i asides\\i0  and a \\cf1 coloured\\cf0  remark.\\par\r\n";
            rtf += "\\f1\\'cf\\'f0\\'e8\\'ec\\'e5\\'f0 \\'ed\\'ee\\'ec\\'e5\\'f0 " + n + " \\u1087?\\u1088?\\f0\\par\r\n";
            rtf += "{\\pntext\\f2\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'b7}}\\fi-200\\li200 item " + n +
                   " {\\field{\\*\\fldinst{HYPERLINK \"http://example.com/" + n + "\" }}{\\fldrslt{\\ul\\cf2 link}}}\\par\r\n";
        }
        // Closes the group opened by {\rtf1 at the very start.
        rtf += "}\r\n";
        return rtf;
    }();
    return data;
}

void BM_ReadRtf(benchmark::State &state)
{
    for (auto _ : state) {
        // A fresh document for each pass, so the reader always fills an empty one; creating and
        // destroying it is part of the time.
        QTextDocument doc;
        QTextCursor c(&doc);
        rtf::ReadRtf(note(), c);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * note().size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State &state)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    // Parsed once, before the loop, so that only the writing is timed.
    rtf::ReadRtf(note(), c);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray out = rtf::WriteRtf(&doc);
        // The writer's output need not be as long as the note, so the rate is based on the bytes
        // really produced.
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

void BM_RichEditLoadSave(benchmark::State &state)
{
    TMemoryStream source;
    source.Write(note().constData(), note().size());
    for (auto _ : state) {
        TLrRichEdit edit;
        // The stream is shared by all passes and stands at its end after the filling or the
        // previous load.
        source.SetPosition(0);
        edit.Lines.LoadFromStream(source);
        TMemoryStream out;
        edit.Lines.SaveToStream(out);
        benchmark::DoNotOptimize(out.GetSize());
    }
    // Counts the note once per pass, although each pass both loads and saves it.
    state.SetBytesProcessed(int64_t(state.iterations()) * note().size());
}
BENCHMARK(BM_RichEditLoadSave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QApplication, whose constructor picks the platform plugin; with offscreen
    // no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
