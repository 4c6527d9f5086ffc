/*
 * Gives format arguments visible indexes and checks that two formats take the same arguments.
 * TFormatStrParser walks a format once, copying what it accepts into its parsed text and adding
 * missing indexes. Callers alternate CopyToNextPercent, which stops on a "%", with
 * ParseFormatSpecifier, which must start on one. The comparison builds a table of argument types
 * by index for either format and compares the two.
 */
#include "Components/Uc/UcFormatStrings.h"
#include "Components/Uc/UcSysUtils.h"

#include <QString>

#include <algorithm>

namespace {

enum ArgType { atInteger = 0, atFloat = 1, atPointer = 2, atString = 3, atNone = -1 };

// The letter's case does not matter. Letters of one group are interchangeable, so "%d" matches
// "%x" but not "%f"; ParseFormatSpecifier refuses a letter that gives atNone.
ArgType typeOf(WideChar c)
{
    switch (QChar(c).toLower().unicode()) {
    case u'd': case u'u': case u'x': return atInteger;
    case u'e': case u'f': case u'g': case u'm': case u'n': return atFloat;
    case u'p': return atPointer;
    case u's': return atString;
    default: return atNone;
    }
}

WideString number(int value) { return QStringToWide(QString::number(value)); }

[[noreturn]] void raiseMismatch(int index, const WideString &a, const WideString &b)
{
    throw EUcGeneralError(u"Argument types for index " + number(index) + u" do not match. (" + a + u" <> " + b + u")");
}

struct Argument {
    ArgType type = atNone;
    WideString spec;
};

// The arguments a format takes, by index.
std::vector<Argument> argumentsOf(const WideString &format)
{
    TFormatStrParser parser(format);
    std::vector<std::pair<WideString, int>> specs; // text, first index
    while (parser.CopyToNextPercent()) {
        // Drops the literal text just copied, so that the parsed text holds one specifier only.
        parser.ParsedText().Clear();
        if (parser.ParseFormatSpecifier())
            specs.push_back({parser.ParsedText().Value(), 0});
    }
    std::vector<Argument> table;
    int previous = -1;
    // Indexes may arrive in any order; entries skipped when the table grows stay atNone until a
    // specifier fills them. An index used twice must keep its type: "%0:s %0:d" raises.
    auto put = [&](int index, ArgType type, const WideString &spec) {
        if (index >= static_cast<int>(table.size()))
            table.resize(size_t(index) + 1);
        Argument &entry = table[size_t(index)];
        if (entry.type != atNone && entry.type != type)
            raiseMismatch(index, entry.spec, spec);
        entry.type = type;
        entry.spec = spec;
    };
    for (auto &[spec, first] : specs) {
        const size_t colon = spec.find(u':');
        int index = previous + 1;
        // The parser has written an index into implicit specifiers too: "%s" arrives as "%0:s".
        // For "%12:s" the colon is at 3, and the two characters from 1 give 12.
        if (colon != WideString::npos)
            index = QString(WideToQString(spec.substr(1, colon - 1))).toInt();
        const ArgType type = typeOf(spec.empty() ? 0 : spec.back());
        if (type == atNone)
            throw EUcInternalError(u"Internal Error: Unexpected format type (" + spec + u")");
        // Each "*" takes an integer argument before the value.
        const int stars = static_cast<int>(std::count(spec.begin(), spec.end(), u'*'));
        for (int k = 0; k < stars; ++k)
            put(index + k, atInteger, spec);
        put(index + stars, type, spec);
        previous = index + stars;
    }
    return table;
}

} // namespace

TFormatStrParser::TFormatStrParser(const WideString &format) : FFormat(format) {}

void TFormatStrParser::RaiseInvalid()
{
    throw EUcGeneralError(u"Invalid Format Specifier: " + FParsedString.Value() + Rest());
}

bool TFormatStrParser::Accept(WideChar c)
{
    if (FPos < FFormat.size() && FFormat[FPos] == c) {
        FParsedString.AddChar(c);
        ++FPos;
        return true;
    }
    return false;
}

void TFormatStrParser::Force(WideChar c)
{
    if (!Accept(c))
        RaiseInvalid();
}

bool TFormatStrParser::AcceptNumber()
{
    int digits = 0;
    while (FPos < FFormat.size() && FFormat[FPos] >= u'0' && FFormat[FPos] <= u'9') {
        if (++digits > 6)
            RaiseInvalid();
        Accept(FFormat[FPos]);
    }
    return digits > 0;
}

// Looks ahead without moving FPos, since digits are an index only when a colon follows: "%5:d" has
// index 5, "%5d" has width 5. The limit of six digits keeps value well within int.
bool TFormatStrParser::PeekIndex(int &index) const
{
    size_t p = FPos;
    int value = 0, digits = 0;
    while (p < FFormat.size() && FFormat[p] >= u'0' && FFormat[p] <= u'9') {
        if (++digits > 6)
            const_cast<TFormatStrParser *>(this)->RaiseInvalid();
        value = value * 10 + (FFormat[p] - u'0');
        ++p;
    }
    if (digits > 0 && p < FFormat.size() && FFormat[p] == u':') {
        index = value;
        return true;
    }
    return false;
}

bool TFormatStrParser::ParseFormatSpecifier()
{
    Force(u'%');
    // The "%" is already consumed here, so a false return still moves the caller's loop past it.
    if (FPos >= FFormat.size() || Accept(u' ') || Accept(u'%'))
        return false;
    int index;
    if (PeekIndex(index)) {
        ++FExplicitCount;
        // An implicit specifier takes the index after the highest one so far: in "%2:s %d" the
        // second becomes "%3:d".
        FLastIndex = std::max(FLastIndex, index);
    } else {
        ++FImplicitCount;
        ++FLastIndex;
        FParsedString.AddString(number(FLastIndex) + u":");
    }
    // Each "*" uses up an index of its own, so the next specifier starts after it: "%*d %s"
    // becomes "%0:*d %2:s".
    if (Accept(u'*')) {
        ++FImplicitCount;
        ++FLastIndex;
        Accept(u':');
    } else if (AcceptNumber()) {
        Accept(u':');
    }
    Accept(u'-');
    if (Accept(u'*')) {
        ++FImplicitCount;
        ++FLastIndex;
    } else {
        AcceptNumber();
    }
    if (Accept(u'.')) {
        if (Accept(u'*')) {
            ++FImplicitCount;
            ++FLastIndex;
        } else {
            AcceptNumber();
        }
    }
    if (FPos >= FFormat.size() || typeOf(FFormat[FPos]) == atNone)
        RaiseInvalid();
    Accept(FFormat[FPos]);
    return true;
}

bool TFormatStrParser::CopyToNextPercent()
{
    const size_t at = FFormat.find(u'%', FPos);
    if (at == WideString::npos)
        return false;
    FParsedString.AddString(FFormat.substr(FPos, at - FPos));
    FPos = at;
    return true;
}

WideString GetCanonicalFormatStr(const WideString &format)
{
    TFormatStrParser parser(format);
    while (parser.CopyToNextPercent())
        parser.ParseFormatSpecifier();
    // The counts are known only after the whole format is parsed, so a bad specifier raises even
    // where the text would come back unchanged. "%*d" counts two implicit arguments and is
    // rewritten to "%0:*d".
    if ((parser.ExplicitCount() == 0 && parser.ImplicitCount() == 1)
        || (parser.ExplicitCount() > 0 && parser.ImplicitCount() == 0))
        return format;
    return parser.ParsedText().Value() + parser.Rest();
}

void CompareFormatStrings(const WideString &format1, const WideString &format2)
{
    const std::vector<Argument> a = argumentsOf(format1), b = argumentsOf(format2);
    if (a.size() != b.size())
        throw EUcGeneralError(u"Number of format specifiers do not match.");
    for (size_t i = 0; i < a.size(); ++i) {
        // A gap in the indexes counts as an integer: "%1:s" has nothing at 0 and so matches "%d
        // %s".
        const ArgType ta = a[i].type == atNone ? atInteger : a[i].type;
        const ArgType tb = b[i].type == atNone ? atInteger : b[i].type;
        if (ta != tb)
            raiseMismatch(static_cast<int>(i), a[i].spec, b[i].spec);
    }
}
