/*
 * Finds a file's kind by looking its extension up in a small table, one for each use of a file.
 */
#include "conversion/ConverterKinds.h"

#include "base/SysUtils.h"

#include <utility>

namespace {

std::string KindOf(const std::string &path, std::initializer_list<std::pair<const char *, const char *>> table)
{
    // Upper case makes the match case-insensitive, since the tables hold capitals with their dot:
    // "talk.Cst" becomes ".CST" and gives "MDC".
    const std::string ext = UpperCase(ExtractFileExt(path));
    for (const auto &[extension, kind] : table)
        if (ext == extension)
            return kind;
    return "";
}

} // namespace

namespace ConverterKinds {

std::string Cassette(const std::string &path)
{
    return KindOf(path, {{".MDC", "MDC"}, {".MAC", "MAC"}, {".MCC", "MCC"}, {".CST", "MDC"}, {".CAS", "MDC"}});
}

std::string ExportTarget(const std::string &path)
{
    return KindOf(path, {{".WAV", "WAV"}, {".MP3", "MP3"}, {".EXE", "EXE"}});
}

std::string ImportSource(const std::string &path) { return KindOf(path, {{".MP3", "MP3"}, {".WAV", "WAV"}}); }

} // namespace ConverterKinds
