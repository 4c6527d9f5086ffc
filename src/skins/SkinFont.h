#pragma once
// Fonts a skin brings along for the ticker and the counters.
#include <string>

// Makes the font file of the skin folder available to this program under its own family name,
// so that a skin font key naming faceName finds it. A missing file, a file name that leaves the
// skin folder, or a file that is not a font adds nothing; each file is added once per run.
// Returns true when the font is available afterwards. The font is not registered for other
// programs.
bool InstallSkinFont(const std::string &programFolder, const std::string &skinName, const std::string &faceName,
                     const std::string &fontFile);
