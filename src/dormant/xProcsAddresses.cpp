// The utility unit's mail-address and telephone-number routines.
#include "xProcs.h"

#include <QSettings>

// Recognises mail addresses, converts them between the service's comma form and the Internet form,
// and builds labelled address texts and tidied telephone numbers. A comma pair becomes a dotted
// name at xMailDomain and back again, while the prefix INTERNET: marks an address of another
// domain. The domain is read at call time, so changing it affects later recognition and conversion
// alike. The telephone routine takes missing area and country codes from a location record, built
// in or read from an INI file.
std::string xMailDomain = "compuserve.com";
std::string xMailServiceName = "CompuServe";

namespace {

std::string lowerText(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The position of "@" + domain in s, ignoring case; npos when absent.
size_t domainAt(const std::string &s)
{
    // Lowering keeps the length, so the position found also fits the original s, which
    // comIntToPelk cuts there.
    return lowerText(s).find("@" + lowerText(xMailDomain));
}

bool decimalInteger(const std::string &s, int64_t &value)
{
    // At most 18 characters keep the value within 64 bits, so std::stoll cannot throw once the
    // digits are checked.
    if (s.empty() || s.size() > 18)
        return false;
    size_t i = s[0] == '-' || s[0] == '+' ? 1 : 0;
    if (i == s.size())
        return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return false;
    value = std::stoll(s);
    return true;
}

// A comma-separated record whose fields may be quoted.
std::vector<std::string> splitRecord(const std::string &record)
{
    // Starting with one empty field means the result is never empty; comNormPhone relies on this
    // when it takes element 0 of an empty setting.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : record) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

} // namespace

bool comIsPelk(const std::string &s)
{
    if (domainAt(s) != std::string::npos)
        return true;
    const size_t comma = s.find(',');
    if (comma == std::string::npos)
        return false;
    int64_t a = 0, b = 0;
    // Both halves must be bare integers above 0: "70007,1234" passes, "70007, 1234" fails on the
    // space.
    return decimalInteger(s.substr(0, comma), a) && decimalInteger(s.substr(comma + 1), b) && a >= 1 && b > 0;
}

bool comIsInt(const std::string &s)
{
    const size_t at = s.find('@');
    return at != std::string::npos && at > 0 && at + 1 < s.size();
}

std::string comPelkToInt(const std::string &s)
{
    if (s.rfind("INTERNET:", 0) == 0)
        return s.substr(9);
    std::string out = s;
    const size_t comma = out.find(',');
    if (comma != std::string::npos)
        out[comma] = '.';
    return out + "@" + xMailDomain;
}

std::string comIntToPelk(const std::string &s)
{
    const size_t at = domainAt(s);
    if (at == std::string::npos)
        return "INTERNET:" + s;
    std::string out = s.substr(0, at);
    const size_t dot = out.find('.');
    if (dot != std::string::npos)
        out[dot] = ',';
    return out;
}

std::string comFaxToPelk(const std::string &s)
{
    return "FAX:" + s;
}

std::string comNormPelk(const std::string &name, const std::string &s)
{
    return name + "[" + lowerText(xMailServiceName) + ": " + strTrim(s) + "]";
}

std::string comNormFax(const std::string &name, const std::string &fax)
{
    if (name.empty())
        return "[fax: " + strTrim(fax) + "]";
    return name + "[fax: " + name + "@" + strTrim(fax) + "]";
}

std::string comNormInt(const std::string &name, const std::string &s)
{
    if (!comIsInt(s))
        return std::string();
    return name.empty() ? "smtp: " + strTrim(s) : name + "|smtp: " + strTrim(s);
}

std::string comNormPhone(const std::string &source, const std::string &iniFolder)
{
    std::vector<std::string> location = splitRecord("1,\"Hamburg\",,,\"40\",49");
    if (!iniFolder.empty()) {
        QSettings ini(QString::fromStdString(iniFolder + "/telephon.ini"), QSettings::IniFormat);
        const std::string current = ini.value("Locations/CurrentLocation").toString().toStdString();
        const std::string first = splitRecord(current)[0];
        if (!first.empty()) {
            const QVariant record = ini.value(QString::fromStdString("Locations/Location" + first));
            if (record.isValid()) {
                const QVariant v = record;
                // QSettings reads an INI value with unquoted commas as a string list, so the list
                // is joined into one record again before it is split.
                const std::string text =
                    v.typeId() == QMetaType::QStringList ? v.toStringList().join(',').toStdString() : v.toString().toStdString();
                location = splitRecord(text);
            }
        }
    }
    // A short record is padded so that fields 4 (area code) and 5 (country code) can be read.
    while (location.size() < 6)
        location.emplace_back();
    const std::string areaCode = location[4], countryCode = location[5];

    std::string s = strTrim(source);
    // From the end: other characters become "-", runs collapse to one.
    for (size_t i = s.size(); i-- > 0;) {
        const bool keep = (s[i] >= '0' && s[i] <= '9') || s[i] == '+';
        if (!keep)
            s[i] = '-';
        // Going backwards, an erase moves only characters already handled. "+49 (40) 123-4567"
        // becomes "+49-40-123-4567", which gives country "+49" and leaves "40-123-4567".
        if (!(s[i] >= '0' && s[i] <= '9') && i + 1 < s.size() && s[i] == s[i + 1])
            s.erase(i, 1);
    }
    if (s.empty())
        return std::string();
    std::string country;
    if (s[0] == '+') {
        const size_t dash = s.find('-');
        country = s.substr(0, dash);
        s = dash == std::string::npos ? std::string() : s.substr(dash);
    } else {
        country = "+" + countryCode;
    }
    s = strTrimChL(s, '-');
    if (s.empty())
        return std::string();
    std::string area;
    // A single group of digits has no area code of its own, so the one from the location record is
    // used.
    if (strTokenCount(s, '-') < 2) {
        area = areaCode;
    } else {
        area = strTrimChL(strToken(s, '-'), '0');
    }
    return country + " (" + area + ") " + strNicePhone(strTrimChA(s, '-'));
}
