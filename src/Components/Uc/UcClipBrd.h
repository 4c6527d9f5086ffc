#pragma once
// Wide text on the clipboard: written both as Unicode text and in the ANSI code page, read as
// Unicode text with the ANSI form as a fallback.
#include "Components/Uc/UcSystem.h"

class TUcClipboard {
public:
    WideString GetAsWideText() const;
    void SetAsWideText(const WideString &text);
};

// The shared clipboard object of the program.
TUcClipboard &UcClipboard();

// The clipboard format that carries the ANSI form of the text.
const char *UcAnsiTextMimeType();
