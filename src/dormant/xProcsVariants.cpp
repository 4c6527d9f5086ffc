// The utility unit's variant routines over QVariant: the kinds the class library's variants have
// map to Qt's types (short, int, unsigned char; float, double; TCurrency; QDate, QDateTime; bool;
// QString, QByteArray, std::string).
#include "xProcs.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <cstdio>

QVariant varIIF(bool condition, const QVariant &a, const QVariant &b)
{
    return condition ? a : b;
}

std::string xFloatText(long double x)
{
    if (std::isnan(x) || std::isinf(x))
        return std::isnan(x) ? "NAN" : (x > 0 ? "INF" : "-INF");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15Lg", x);
    std::string out = buf;
    for (char &c : out)
        if (c == '.')
            c = xLocale().DecimalSeparator;
    return out;
}

std::string varToStr(const QVariant &v)
{
    if (!v.isValid())
        return std::string(); // empty
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::UChar:
        return std::to_string(v.toInt());
    case QMetaType::Float:
    case QMetaType::Double:
        return xFloatText(v.toDouble());
    case QMetaType::QDate:
        return xDateText(TDateTime(QDate(1899, 12, 30).daysTo(v.toDate())));
    case QMetaType::QDateTime:
        return xDateText(TDateTime(QDate(1899, 12, 30).daysTo(v.toDateTime().date())));
    case QMetaType::Bool:
        return v.toBool() ? "True" : "False";
    case QMetaType::QString:
        return v.toString().toStdString();
    case QMetaType::QByteArray:
        return v.toByteArray().toStdString();
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<TCurrency>())
        return xFloatText(static_cast<long double>(v.value<TCurrency>().Value) / 10000.0L);
    if (v.metaType() == QMetaType::fromType<std::string>())
        return v.value<std::string>();
    return std::string(); // null, arrays, references, objects and other kinds
}

void varDebug(const QVariant &v)
{
    strDebug(varToStr(v));
}
