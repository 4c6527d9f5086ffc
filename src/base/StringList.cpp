/*
 * Keeps an ordered list of strings that doubles as a table of name=value lines. Nothing is indexed
 * or cached: the lookups scan the items from the front, so the first match wins among duplicates.
 * File access goes through Text and SetText, which turn the list into one text and back.
 */
#include "StringList.h"
#include "Classes.h"
#include "SysUtils.h"

int TStringList::Add(const std::string &s)
{
    FItems.push_back(s);
    return Count() - 1;
}

void TStringList::Insert(int index, const std::string &s)
{
    // Valid positions run from 0 to Count(), the last of which appends.
    FItems.insert(FItems.begin() + index, s);
}

void TStringList::Delete(int index)
{
    FItems.erase(FItems.begin() + index);
}

int TStringList::IndexOf(const std::string &s) const
{
    for (int i = 0; i < Count(); ++i)
        if (AnsiSameText(FItems[static_cast<size_t>(i)], s))
            return i;
    return -1;
}

std::string TStringList::Names(int index) const
{
    const std::string &item = (*this)[index];
    const auto eq = item.find('=');
    return eq == std::string::npos ? std::string() : item.substr(0, eq);
}

int TStringList::IndexOfName(const std::string &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string &item = FItems[static_cast<size_t>(i)];
        const auto eq = item.find('=');
        if (eq != std::string::npos && AnsiSameText(item.substr(0, eq), name))
            return i;
    }
    return -1;
}

std::string TStringList::Values(const std::string &name) const
{
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const std::string &item = FItems[static_cast<size_t>(i)];
    // Cuts at the first "=", so the item "a=b=c" gives "b=c".
    return item.substr(item.find('=') + 1);
}

void TStringList::SetValue(const std::string &name, const std::string &value)
{
    const int i = IndexOfName(name);
    // An empty value removes the line, since Values returns an empty string for a missing name as
    // well.
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
    } else if (i >= 0) {
        FItems[static_cast<size_t>(i)] = name + "=" + value;
    } else {
        Add(name + "=" + value);
    }
}

std::string TStringList::Text() const
{
    std::string text;
    for (const auto &item : FItems) {
        text += item;
        text += "\r\n";
    }
    return text;
}

void TStringList::SetText(const std::string &text)
{
    FItems.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        FItems.push_back(text.substr(start, end - start));
        // Taking CR and then LF makes a pair one line end: "a\r\n\r\nb" gives "a", "" and "b". A
        // final line end adds no empty item.
        if (end < text.size() && text[end] == '\r')
            ++end;
        if (end < text.size() && text[end] == '\n')
            ++end;
        start = end;
    }
}

void TStringList::LoadFromFile(const std::string &fileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(fileName);
    // The list is replaced after the file has been read, so a load that raises leaves the old
    // items.
    SetText(std::string(stream.Data().begin(), stream.Data().end()));
}

void TStringList::SaveToFile(const std::string &fileName) const
{
    const std::string text = Text();
    TFileStream file(fileName, fmCreate);
    file.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}
