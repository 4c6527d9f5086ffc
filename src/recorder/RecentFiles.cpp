/*
 * Keeps the recent paths in numbered settings, newest first, and builds their captions.
 */
#include "recorder/RecentFiles.h"

std::string RecentFiles::Caption(int k, const std::string &path)
{
    std::string caption = "&";
    caption.append(std::to_string(k));
    caption.push_back(' ');
    // A single & marks the shortcut key in a caption, so one in the path is doubled: "R&D" becomes
    // "R&&D".
    for (char c : path) {
        caption.push_back(c);
        if (c == '&')
            caption.push_back('&');
    }
    return caption;
}

void RecentFiles::Add(const std::string &path)
{
    std::vector<std::string> candidates{path};
    for (int i = 1; i <= Count; ++i)
        candidates.push_back(FRead("RecentKIVFile" + std::to_string(i)));
    // Written before the early return, so the current file is recorded even when the list stays
    // unchanged.
    FWrite("CurrentKIVFile", path);
    if (path.empty() || candidates[1] == path)
        return;
    // With A, B, C stored and all present, adding B gives B, A, C; files that are gone drop out.
    std::vector<std::string> kept;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string &c = candidates[i];
        if (c.empty() || (i > 0 && c == path) || !FExists(c))
            continue;
        kept.push_back(c);
    }
    // Slots beyond the kept paths are emptied, or old entries would linger there.
    for (int i = 1; i <= Count; ++i)
        FWrite("RecentKIVFile" + std::to_string(i), i <= static_cast<int>(kept.size()) ? kept[static_cast<size_t>(i - 1)] : "");
}

std::vector<std::string> RecentFiles::ExistingEntries() const
{
    std::vector<std::string> entries;
    for (int i = 1; i <= Count; ++i) {
        const std::string path = FRead("RecentKIVFile" + std::to_string(i));
        if (!path.empty() && FExists(path))
            entries.push_back(path);
    }
    return entries;
}
