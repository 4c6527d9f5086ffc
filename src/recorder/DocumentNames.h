#pragma once
// Names the document commands make: the default name of a new document, the name Save As
// proposes, and the ".kiv" form of a chosen name.
#include <functional>
#include <string>

namespace DocumentNames {

using ExistsFn = std::function<bool(const std::string &)>;

// folder + "Untitled " + date ("dd-mm-yyyy") + " " + time ("hh-nn") + ".kiv"; when that exists,
// the smallest free "(n)" with n >= 2 before the extension. The search is bounded; past the bound
// the last candidate is returned.
std::string DefaultFileName(const std::string &folder, double now, const ExistsFn &exists);

// For a name whose file part begins with "Untitled" and a course text that is not blank: the
// path up to "Untitled" + the course + the rest after "Untitled". Characters a file name cannot
// hold ("/" and control characters) become blanks. Otherwise the name unchanged.
std::string ProposedSaveName(const std::string &currentName, const std::string &course);

// The name with everything from the last "." of its file part replaced by ".kiv", or ".kiv"
// appended when the file part holds no ".".
std::string WithKivExtension(const std::string &path);

// The name a lecture file recovered for document is made from: the document's name with ".kiv" as
// its extension; fallback's, so made, when the document's gives no plain name (empty, a folder's
// name ending in "/", a NUL in it, or nothing but dots before its extension).
std::string RecoverableName(const std::string &document, const std::string &fallback);

// The name of a recovered lecture file: name without its extension + " (recovered).kiv", or
// " (recovered <n>).kiv" with the smallest n >= 2 when taken says that one is taken. The search
// is bounded; past the bound the last candidate is returned.
std::string RecoveredName(const std::string &name, const ExistsFn &taken);

// True when the last three characters, upper-cased, are "KIV".
bool HasKivExtension(const std::string &path);

} // namespace DocumentNames
