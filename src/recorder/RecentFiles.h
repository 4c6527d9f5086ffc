#pragma once
// The recent files list kept in the settings RecentKIVFile1..RecentKIVFile5 beside
// CurrentKIVFile, most recent first.
#include <functional>
#include <string>
#include <vector>

class RecentFiles {
public:
    using ReadFn = std::function<std::string(const std::string &)>;
    using WriteFn = std::function<void(const std::string &, const std::string &)>;
    using ExistsFn = std::function<bool(const std::string &)>;
    static constexpr int Count = 5;

    RecentFiles(ReadFn read, WriteFn write, ExistsFn exists)
        : FRead(std::move(read)), FWrite(std::move(write)), FExists(std::move(exists)) {}

    // Records path as the current and most recent file; entries whose files are gone drop out.
    void Add(const std::string &path);
    // The entries whose files exist, in list order (what the File menu shows).
    std::vector<std::string> ExistingEntries() const;
    // Menu caption of the k-th shown entry (1-based); "&" in the path is doubled so that it shows.
    static std::string Caption(int k, const std::string &path);

private:
    ReadFn FRead;
    WriteFn FWrite;
    ExistsFn FExists;
};
