/*
 * Moves wide text to and from the Qt clipboard through one shared object that keeps no text
 * itself. Both directions build the ANSI format name from GetACP(), so written bytes are found
 * again only under the same code page.
 */
#include "Components/Uc/UcClipBrd.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace {

QString ansiMimeType() { return QStringLiteral("text/plain;charset=windows-%1").arg(GetACP()); }

} // namespace

const char *UcAnsiTextMimeType()
{
    // Keeps the bytes alive after the return; the pointer holds until the next call on the same
    // thread.
    static thread_local QByteArray type;
    type = ansiMimeType().toLatin1();
    return type.constData();
}

TUcClipboard &UcClipboard()
{
    static TUcClipboard clipboard;
    return clipboard;
}

WideString TUcClipboard::GetAsWideText() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return {};
    if (data->hasText()) {
        QString text = data->text();
        const qsizetype zero = text.indexOf(QChar(0));
        if (zero >= 0)
            text.truncate(zero); // the text ends at its first zero unit
        // An empty Unicode text does not end the search: the ANSI form is still tried.
        if (!text.isEmpty())
            return QStringToWide(text);
    }
    QByteArray ansi = data->data(ansiMimeType());
    const qsizetype zero = ansi.indexOf('\0');
    if (zero >= 0)
        ansi.truncate(zero);
    return AnsiToWide(ansi.toStdString());
}

void TUcClipboard::SetAsWideText(const WideString &text)
{
    auto *data = new QMimeData;
    data->setText(WideToQString(text));
    const AnsiString ansi = WideToAnsi(text);
    data->setData(ansiMimeType(), QByteArray(ansi.data(), qsizetype(ansi.size())));
    QGuiApplication::clipboard()->setMimeData(data); // the clipboard owns the data from here
}
