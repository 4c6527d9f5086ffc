#pragma once
// The maker's own rich edit: the same control under its own name.
#include "controls/LrRichEdit.h"

class TMvRichEdit : public TLrRichEdit {
    Q_OBJECT
public:
    using TLrRichEdit::TLrRichEdit;
};
