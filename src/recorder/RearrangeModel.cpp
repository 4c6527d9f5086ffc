/*
 * Builds the list of items from either kind of document and edits it in memory, in step with
 * selection flags that the caller holds. The moves, Delete and Merge first bring the flags to the
 * length of Items, then change both together, so that an index means the same item in each. A call
 * refused for its selection leaves the items as they were. Merge only gathers section numbers,
 * byte ranges and lengths; no audio is read or written here.
 */
#include "recorder/RearrangeModel.h"

#include <algorithm>

#include "recorder/SectionEditing.h"

RearrangeModel RearrangeModel::FromPcmDirectory(const SectionDirectory &directory, int32_t oneSecondBytes,
                                                int64_t audioEnd)
{
    RearrangeModel model;
    model.OneSecondBytes = oneSecondBytes;
    for (const auto &section : SectionEditing::PcmSectionList(directory, oneSecondBytes, audioEnd)) {
        TRearrangeItem item;
        item.Title = section.TitleText;
        // A section with a bad range still becomes an item, with no ranges and zero bytes, so that
        // its title and number stay in the list.
        const bool valid = section.Start <= section.End && static_cast<int64_t>(section.End) <= audioEnd;
        if (valid) {
            item.Ranges.emplace_back(section.Start, section.End);
            item.Bytes = section.End - section.Start;
        }
        item.Numbers.push_back(section.Number);
        item.Line = section.Line;
        model.Items.push_back(std::move(item));
    }
    return model;
}

RearrangeModel RearrangeModel::FromOggList(const std::vector<SectionEditing::TSectionListItem> &sections)
{
    RearrangeModel model;
    model.Ogg = true;
    for (const auto &section : sections) {
        TRearrangeItem item;
        item.Title = section.TitleText;
        item.Numbers.push_back(section.Number);
        item.Seconds = section.ExactSeconds;
        item.Line = section.Line;
        model.Items.push_back(std::move(item));
    }
    return model;
}

namespace {
bool any(const std::vector<bool> &selected) { return std::find(selected.begin(), selected.end(), true) != selected.end(); }
} // namespace

RearrangeModel::TResult RearrangeModel::MoveUp(std::vector<bool> &selected)
{
    selected.resize(Items.size());
    if (!any(selected))
        return rrNoSelection;
    // Going from the top lets a block move as one: with B and C selected in A B C D, B passes A,
    // then C passes A, giving B C A D. A selected first item ends the loop, so nothing moves, yet
    // the result is rrDone.
    for (size_t i = 0; i < Items.size(); ++i) {
        if (!selected[i])
            continue;
        if (i == 0)
            break;
        if (selected[i - 1])
            continue;
        std::swap(Items[i], Items[i - 1]);
        selected[i - 1] = true;
        selected[i] = false;
    }
    return rrDone;
}

RearrangeModel::TResult RearrangeModel::MoveDown(std::vector<bool> &selected)
{
    selected.resize(Items.size());
    if (!any(selected))
        return rrNoSelection;
    // From the bottom, for the same reason: with B and C selected, A B C D becomes A D B C.
    for (size_t i = Items.size(); i-- > 0;) {
        if (!selected[i])
            continue;
        if (i + 1 == Items.size())
            break;
        if (selected[i + 1])
            continue;
        std::swap(Items[i], Items[i + 1]);
        selected[i + 1] = true;
        selected[i] = false;
    }
    return rrDone;
}

RearrangeModel::TResult RearrangeModel::Delete(std::vector<bool> &selected)
{
    selected.resize(Items.size());
    if (!any(selected))
        return rrNoSelection;
    // Backwards, so that an erase shifts only items already looked at.
    for (size_t i = Items.size(); i-- > 0;)
        if (selected[i]) {
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
            selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(i));
        }
    return rrDone;
}

RearrangeModel::TResult RearrangeModel::CheckMergeCount(const std::vector<bool> &selected) const
{
    // The flags are const here and cannot be resized, so those beyond the last item are left out
    // of the count.
    const auto count = std::count(selected.begin(), selected.begin() + static_cast<std::ptrdiff_t>(
                                                                           std::min(selected.size(), Items.size())),
                                  true);
    return count < 2 ? rrNeedTwo : rrDone;
}

RearrangeModel::TResult RearrangeModel::CheckMergeParts(const std::vector<bool> &selected) const
{
    for (size_t i = 0; i < Items.size() && i < selected.size(); ++i)
        if (selected[i] && Items[i].Merged)
            return rrAlreadyMerged;
    return rrDone;
}

RearrangeModel::TResult RearrangeModel::Merge(std::vector<bool> &selected, const std::string &name,
                                              const std::string &colour1, const std::string &colour2, double now)
{
    selected.resize(Items.size());
    // Both checks come before any change; passing the first also guarantees that the search below
    // finds a selected item.
    if (const TResult refusal = CheckMergeCount(selected); refusal != rrDone)
        return refusal;
    if (const TResult refusal = CheckMergeParts(selected); refusal != rrDone)
        return refusal;
    const size_t first = static_cast<size_t>(std::find(selected.begin(), selected.end(), true) - selected.begin());
    TRearrangeItem &target = Items[first];
    // Parts are appended in list order, which becomes the play order of the merged section.
    for (size_t i = first + 1; i < Items.size(); ++i) {
        if (!selected[i])
            continue;
        const TRearrangeItem &part = Items[i];
        target.Ranges.insert(target.Ranges.end(), part.Ranges.begin(), part.Ranges.end());
        target.Numbers.insert(target.Numbers.end(), part.Numbers.begin(), part.Numbers.end());
        target.Bytes += part.Bytes;
        target.Seconds += part.Seconds;
    }
    // Stopping above first keeps the reference target valid, since erasing from a vector leaves
    // the elements before the erased one in place.
    for (size_t i = Items.size(); i-- > first + 1;)
        if (selected[i]) {
            Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
            selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(i));
        }

    const std::string given = name.empty() ? std::string(MergedSectionName) : name;
    // The title: date and time of the merge, then the name, within the 127 bytes of a title.
    const std::string stamp = DefaultTitleText(colour1, colour2, now);
    std::string stored;
    // The list line below shows the name as handed back in stored, not as given.
    target.Title = SectionEditing::NamedTitleText(stamp, colour1, given, &stored);
    target.Merged = true;

    int64_t seconds = 0;
    if (Ogg)
        seconds = static_cast<int64_t>(target.Seconds);
    else if (OneSecondBytes > 0)
        seconds = target.Bytes / OneSecondBytes;
    // The line keeps its text up to the first ")", so one starting "3)" is still 3 after the
    // merge; without a ")" the whole old line stays in front.
    const size_t paren = target.Line.find(')');
    const std::string head = paren == std::string::npos ? target.Line : target.Line.substr(0, paren + 1);
    target.Line = head + " " + SectionEditing::TitleLineText(stamp) + " " + stored + " (" +
                  SectionEditing::DurationText(seconds) + ")";
    return rrDone;
}
