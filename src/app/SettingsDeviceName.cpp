#include "app/SettingsDeviceName.h"

QString ShortenDeviceName(const QString &name, int width, const std::function<int(const QString &)> &textWidth)
{
    QString text = name;
    const qsizetype open = text.lastIndexOf(QLatin1Char('('));
    if (open >= 0)
        text.truncate(open);
    text = text.trimmed();
    static const QString ellipsis = QStringLiteral("...");
    while (textWidth(text) > width) {
        // Each round drops at least one character of the name: "abcde..." (8) gives "abcd...".
        const qsizetype keep = text.size() - 4;
        if (keep <= 0) {
            text = ellipsis;
            break;
        }
        text = text.left(keep) + ellipsis;
    }
    return text;
}
