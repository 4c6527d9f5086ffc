#pragma once
// Reading a skin definition: an INI file whose keys are looked up the way the Windows profile
// functions look them up, and the comma-text split of a value into items.
#include <string>
#include <utility>
#include <vector>

// Splits a value into items like a comma text: items are separated by commas, blanks or control
// characters; blanks around a separating comma are skipped; two commas in a row give an empty
// item, a final comma one more empty item; an item that starts with a double quote runs to the
// closing quote, two double quotes inside standing for one.
std::vector<std::string> SplitCommaText(const std::string &text);

class SkinIniFile {
public:
    // An empty file: every read gives its default.
    SkinIniFile() = default;
    // Parses the text of a file. Never fails: lines it cannot read are skipped.
    static SkinIniFile FromText(const std::string &text);
    // Reads the file; false (and an empty file) when it cannot be opened.
    bool Load(const std::string &path);

    // Section and key are compared without regard to case; the first match wins; the value is
    // trimmed and one pair of enclosing quotes (single or double) is removed.
    std::string ReadString(const std::string &section, const std::string &key, const std::string &defaultValue) const;
    bool HasSection(const std::string &section) const;

private:
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> values;
    };
    std::vector<Section> FSections;
};
