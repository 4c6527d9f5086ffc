/*
 * Checks and opens link addresses and adds a wrapping clock, a wait, a font lookup and a free-name
 * search. OpenURL passes on only what AllowedUrl returns, so the handler gets the parsed and
 * encoded link, not the raw text.
 */
#include "skins/ProUtils.h"

#include "platform/Shell.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QUrl>
#include <QWidget>

QString AllowedUrl(const QString &address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return {};
    const QString link = text.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? QStringLiteral("http://") + text : text;
    const QUrl url(link, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid())
        return {};
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url.toString(QUrl::FullyEncoded);
    return {};
}

bool OpenURL(const QString &address)
{
    const QString link = AllowedUrl(address);
    return !link.isEmpty() && Shell::Open(link.toStdString());
}

uint32_t TickCount()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return static_cast<uint32_t>(clock.elapsed());
}

void Delay(uint32_t milliseconds, const std::function<uint32_t()> &tickCount)
{
    // With a first reading of 1000 and a wait of 500, the loop ends at the first reading of 1500
    // or more. Events are handled at least once, even for a wait of 0.
    const uint32_t first = tickCount();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const uint32_t now = tickCount();
        if (now < first || now - first >= milliseconds)
            return;
    }
}

bool FontInstalled(const QString &faceName)
{
    return QFontDatabase::families().contains(faceName, Qt::CaseInsensitive);
}

bool FontTahomaInstalled() { return FontInstalled(QStringLiteral("Tahoma")); }

QString GetNewComponentName(const QWidget *form, const QString &baseName)
{
    for (int i = 1;; ++i) {
        const QString name = baseName + QString::number(i);
        // The form's own name is tested apart because findChild searches only descendants. Without
        // a form the first candidate is free.
        if (!form || (form->objectName() != name && !form->findChild<QObject *>(name)))
            return name;
    }
}
