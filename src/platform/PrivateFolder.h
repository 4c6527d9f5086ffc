#pragma once
// Folders only this user may enter: working files and locks live there, so that another user
// can neither read them nor put files under their names beforehand.
#include <string>

namespace PrivateFolder {
// Creates the folder (mode 0700; missing parents as usual) when it is missing, and says whether
// it is fit for private files: a real folder (no symbolic link), owned by this user, that no one
// else may enter or write (by its mode or its access-control list). A folder that fails the test
// is left as it is.
bool Make(const std::string &path);
// A new private folder of this process inside parent, with a unique name made from prefix;
// empty when none can be made.
std::string MakeUnique(const std::string &parent, const std::string &prefix);
} // namespace PrivateFolder
