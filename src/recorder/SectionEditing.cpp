/*
 * Turns section names, deletions and lists into changes or values in memory; no file is opened
 * here. A new name travels from the entry's stored title through TitleText and NamedTitleText to
 * MakeSectionTitle, which gives the 128 bytes copied back into the entry. List lines run the other
 * way: PcmSectionList reads each live entry and has SectionLine join the plain title with the
 * duration. No state is kept between calls, so a changed directory has to be written out by the
 * caller.
 */
#include "recorder/SectionEditing.h"
#include "conversion/TitleCodePage.h"

#include <algorithm>
#include <cstring>

namespace SectionEditing {

std::string CleanSectionName(const std::string &name) { return TitleCodePage::CleanName(name); }

std::string NamedTitleText(const std::string &titleText, const std::string &colour1, const std::string &name,
                           std::string *storedName)
{
    std::string text = titleText;
    // A third "%" belongs to the colour code of a name field. The cleaned name holds no "|", so
    // the last bar opens that field and erasing from there leaves date and time.
    if (std::count(text.begin(), text.end(), '%') == 3) {
        const size_t bar = text.rfind('|');
        if (bar != std::string::npos)
            text.erase(bar);
    }
    std::string cleaned = CleanSectionName(name);
    text += "|" + colour1;
    // The text and its CR fit the 128-byte title.
    const size_t limit = SECTION_TITLE_SIZE - 1;
    if (text.size() > limit)
        text.resize(limit);
    // Cannot wrap below zero, as text was just cut to the limit: 40 bytes of text leave 87 for the
    // name.
    const size_t room = limit - text.size();
    if (cleaned.size() > room)
        cleaned.resize(room);
    if (storedName)
        *storedName = cleaned;
    return text + cleaned;
}

bool SetSectionName(SectionDirectory &directory, int32_t number, const std::string &colour1,
                    const std::string &name, std::string *storedName)
{
    // Without this check, 0xFFFF would match an entry already marked deleted.
    if (!IsLiveSection(number))
        return false;
    const int index = directory.IndexOfNumber(number);
    if (index < 0)
        return false;
    TSectionEntry &entry = directory.Entries[static_cast<size_t>(index)];
    const std::string title = MakeSectionTitle(NamedTitleText(TitleText(entry.Title), colour1, name, storedName));
    std::memcpy(entry.Title, title.data(), SECTION_TITLE_SIZE);
    return true;
}

TDeleteResult DeleteSection(SectionDirectory &directory, int32_t number, int count)
{
    TDeleteResult result;
    if (count <= 0 || !IsLiveSection(number))
        return result;
    const int index = directory.IndexOfNumber(number);
    if (index < 0)
        return result;
    directory.Entries[static_cast<size_t>(index)].Number = DELETED_SECTION;
    // Deleting 2 from 1, 2, 3, 4 leaves 1, 0xFFFF, 2, 3; marked and irregular entries keep their
    // numbers.
    for (size_t i = static_cast<size_t>(index) + 1; i < directory.Entries.size(); ++i) {
        int32_t &n = directory.Entries[i].Number;
        if (IsLiveSection(n) && n > number)
            --n;
    }
    result.Deleted = true;
    if (count > 1) {
        result.NewCount = count - 1;
        // Deleting 4 of 4 makes 3 current; deleting 2 of 4 keeps 2, which is now the former
        // section 3.
        result.NextNumber = number == count ? std::max(1, number - 1) : number;
    }
    return result;
}

std::string DurationText(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    // 3725 seconds give "62:05".
    return two(seconds / 60) + ":" + two(seconds % 60);
}

std::string TitleLineText(const std::string &titleText)
{
    const size_t first = titleText.find('%');
    std::string rest = first == std::string::npos ? titleText : titleText.substr(first + 1);
    std::string out;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '|') {
            out += rest[i];
            continue;
        }
        out += ' ';
        // "|<colour>%" becomes one blank; a "|" without a following "%" just a blank.
        const size_t percent = rest.find('%', i + 1);
        const size_t nextBar = rest.find('|', i + 1);
        // The loop's own increment then steps past the "%": "A%05.03|B%09:04" comes out as "05.03
        // 09:04".
        if (percent != std::string::npos && (nextBar == std::string::npos || percent < nextBar))
            i = percent;
    }
    return out;
}

std::string SectionLine(int index, const std::string &titleText, int64_t seconds)
{
    return std::to_string(index) + ") " + TitleLineText(titleText) + " (" + DurationText(seconds) + ")";
}

std::vector<TSectionListItem> PcmSectionList(const SectionDirectory &directory, int32_t oneSecondBytes,
                                             int64_t audioEnd)
{
    std::vector<TSectionListItem> items;
    for (const auto &entry : directory.Entries) {
        if (!IsLiveSection(entry.Number))
            continue;
        TSectionListItem item;
        item.Number = entry.Number;
        item.TitleText = TitleText(entry.Title);
        item.Name = SectionNameOf(item.TitleText);
        item.Start = entry.Start;
        item.End = entry.End;
        // Start and End are unsigned, so a reversed range would otherwise subtract to a huge
        // length.
        const bool valid = entry.Start <= entry.End && static_cast<int64_t>(entry.End) <= audioEnd;
        item.Seconds = valid && oneSecondBytes > 0 ? (entry.End - entry.Start) / oneSecondBytes : 0;
        // The line shows the position among the live entries, which can differ from entry.Number.
        item.Line = SectionLine(static_cast<int>(items.size()) + 1, item.TitleText, item.Seconds);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace SectionEditing
