#pragma once
// The folder where the audio converter keeps its work files and its log: a folder of the user's
// own inside the system's temporary folder ("quorvel-<uid>", mode 0700), so that the fixed work
// file names can be neither watched nor replaced by anyone else. When that folder cannot be made
// safe (it belongs to another user, is open to others or is a link), a fresh private folder is
// made instead. The path ends with "/"; "" when no folder can be made.
#include <string>

std::string ConverterWorkFolder();
