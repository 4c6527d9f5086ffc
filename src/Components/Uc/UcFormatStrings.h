#pragma once
// Checks on format strings: every argument given an explicit index, and two formats (a text and
// its translation) compared for the arguments they take.
#include "Components/Uc/UcClasses.h"

// The format with every argument index explicit ("%s %d" -> "%0:s %1:d"); a format that is
// already unambiguous comes back unchanged. A bad specifier raises EUcGeneralError
// "Invalid Format Specifier: ...".
WideString GetCanonicalFormatStr(const WideString &format);
// Raises EUcGeneralError when the two formats differ in their number of arguments or in the
// type of an argument. An argument taken by "*" counts as an integer at its own index.
void CompareFormatStrings(const WideString &format1, const WideString &format2);

// Parses format specifiers one at a time into a text with explicit indexes.
class TFormatStrParser {
public:
    explicit TFormatStrParser(const WideString &format);
    // Parses the specifier at the current position (which holds "%"); false when it is none
    // ("%%", "% ", or "%" at the end).
    bool ParseFormatSpecifier();
    // Copies the text up to the next "%" into the parsed text; false when there is none.
    bool CopyToNextPercent();
    WideString Rest() const { return FFormat.substr(FPos); }
    TBufferedWideString &ParsedText() { return FParsedString; }
    int ExplicitCount() const { return FExplicitCount; }
    int ImplicitCount() const { return FImplicitCount; }

private:
    bool Accept(WideChar c);
    void Force(WideChar c);
    bool AcceptNumber();
    bool PeekIndex(int &index) const;
    [[noreturn]] void RaiseInvalid();

    TBufferedWideString FParsedString;
    WideString FFormat;
    size_t FPos = 0;
    int FLastIndex = -1;
    int FExplicitCount = 0;
    int FImplicitCount = 0;
};
