#pragma once
// The class library's list of 8-bit strings. Text files are written with CR LF line ends and
// read with CR LF, LF or CR ends.
#include <string>
#include <vector>

class TStringList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string &operator[](int index) const { return FItems.at(static_cast<size_t>(index)); }
    std::string &operator[](int index) { return FItems.at(static_cast<size_t>(index)); }
    int Add(const std::string &s);
    void Insert(int index, const std::string &s);
    void Delete(int index);
    void Clear() { FItems.clear(); }
    // Index of the first item equal to s (case-insensitively, as the class library compares), or -1.
    int IndexOf(const std::string &s) const;

    // "name=value" access.
    std::string Names(int index) const;
    std::string Values(const std::string &name) const;
    void SetValue(const std::string &name, const std::string &value);
    int IndexOfName(const std::string &name) const;

    // All items, each followed by CR LF.
    std::string Text() const;
    void SetText(const std::string &text);

    // Raise EFOpenError / EFCreateError / EWriteError as the streams do.
    void LoadFromFile(const std::string &fileName);
    void SaveToFile(const std::string &fileName) const;

    const std::vector<std::string> &Items() const { return FItems; }

private:
    std::vector<std::string> FItems;
};
