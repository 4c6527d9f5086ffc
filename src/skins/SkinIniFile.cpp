/*
 * Parses skin definitions into sections of key and value pairs and splits values into items. Load
 * reads a file, up to a size limit, and hands its text to FromText; ReadString and HasSection then
 * search the sections in file order. SplitCommaText stands apart and works on a value already
 * read.
 */
#include "skins/SkinIniFile.h"

#include <cstdio>
#include <memory>

#include "base/SysUtils.h"
#include "platform/OwnFiles.h"

namespace {

// The cast keeps bytes above 127 from turning negative where char is signed; they would otherwise
// count as blanks and split accented names.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The largest definition read; a skin definition is a few kilobytes.
constexpr long MaxFileSize = 4 * 1024 * 1024;

} // namespace

// The text a,,"b ""c""", gives four items: a, an empty one, b "c" and a last empty one.
std::vector<std::string> SplitCommaText(const std::string &text)
{
    std::vector<std::string> items;
    // A NUL ends the text, as it would end a C string.
    const std::string value = text.substr(0, text.find('\0'));
    const size_t n = value.size();
    size_t p = 0;
    while (p < n && isBlank(value[p]))
        ++p;
    while (p < n) {
        std::string item;
        if (value[p] == '"') {
            ++p;
            while (p < n) {
                if (value[p] == '"') {
                    if (p + 1 < n && value[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += value[p++];
            }
        } else {
            const size_t start = p;
            while (p < n && !isBlank(value[p]) && value[p] != ',')
                ++p;
            item = value.substr(start, p - start);
        }
        items.push_back(item);
        while (p < n && isBlank(value[p]))
            ++p;
        if (p < n && value[p] == ',') {
            // A comma at the very end has no item after it for the loop to read, so the empty item
            // is added here.
            if (p + 1 == n)
                items.emplace_back();
            do
                ++p;
            while (p < n && isBlank(value[p]));
        }
    }
    return items;
}

SkinIniFile SkinIniFile::FromText(const std::string &text)
{
    SkinIniFile file;
    // Points into FSections and is set anew after each push_back, which may move the sections in
    // memory.
    Section *current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        // Either character ends a line, so a CR LF pair yields an extra empty line, which is
        // skipped below.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // For "[ab]" the bracket is at 3, so the name is the 2 characters from position 1.
            // Text after the bracket is ignored.
            const size_t close = line.find(']');
            // A section header without its bracket still names a section, as Windows reads it.
            const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            file.FSections.push_back(Section{name, {}});
            current = &file.FSections.back();
            continue;
        }
        const size_t equals = line.find('=');
        // Lines before the first section header belong nowhere and are dropped, as are lines
        // without an equals sign.
        if (!current || equals == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, equals));
        std::string value = Trim(line.substr(equals + 1));
        // Trimming came first, so blanks inside the quotes survive. The size test keeps a lone
        // quote from counting as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        current->values.emplace_back(std::move(key), std::move(value));
    }
    return file;
}

bool SkinIniFile::Load(const std::string &path)
{
    *this = SkinIniFile();
    std::unique_ptr<FILE, int (*)(FILE *)> f(OwnFiles::OpenStream(path, "rb"), &std::fclose);
    if (!f)
        return false;
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f.get())) > 0 && static_cast<long>(text.size()) < MaxFileSize)
        text.append(buffer, got);
    // After a read error the object stays empty, as it was reset on entry.
    if (std::ferror(f.get()))
        return false;
    // A longer file is cut at the limit and still parsed.
    if (static_cast<long>(text.size()) > MaxFileSize)
        text.resize(MaxFileSize);
    *this = FromText(text);
    return true;
}

std::string SkinIniFile::ReadString(const std::string &section, const std::string &key,
                                    const std::string &defaultValue) const
{
    // When a section name occurs twice, a key not found in the first section is still looked up in
    // the next.
    for (const Section &s : FSections) {
        if (!AnsiSameText(s.name, section))
            continue;
        for (const auto &[name, value] : s.values)
            if (AnsiSameText(name, key))
                return value;
    }
    return defaultValue;
}

bool SkinIniFile::HasSection(const std::string &section) const
{
    for (const Section &s : FSections)
        if (AnsiSameText(s.name, section))
            return true;
    return false;
}
