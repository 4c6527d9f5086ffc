/*
 * Builds the settings paths; a version's key lies directly below the program's.
 */
#include "SettingsKeys.h"

std::string ProgramKeyPath() { return "Software\\Morvanta\\Quorvel"; }

std::string SettingsKeyPath(const std::string &version) { return ProgramKeyPath() + "\\" + version; }
