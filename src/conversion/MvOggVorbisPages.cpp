#include "conversion/MvOggVorbisPages.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "conversion/OggVorbisHandles.h"

#include <map>
#include <mutex>
#include <sys/stat.h>
#include <tuple>

namespace {

// A granule position no stream reaches (about 800 years at 48 kHz): sums of such positions
// would overflow.
constexpr int64_t MaxGranule = int64_t(1) << 60;

} // namespace

bool OggPageWalk::Take(const ogg_page &page)
{
    if (ogg_page_version(&page) != 0)
        return false;
    const int serial = ogg_page_serialno(&page);
    const bool continued = ogg_page_continued(&page) != 0;
    auto found = FStreams.find(serial);
    if (ogg_page_bos(&page)) {
        // A first page begins a stream, or begins it again after its end (a chained file).
        if (continued || (found != FStreams.end() && !found->second.Ended))
            return false;
        found = FStreams.insert_or_assign(serial, LogicalStream {ogg_page_pageno(&page), -1, false, false}).first;
    } else if (found == FStreams.end() || found->second.Ended) {
        return false;
    }
    LogicalStream &s = found->second;
    if (ogg_page_pageno(&page) != s.NextPage || continued != s.Unfinished)
        return false;
    const int segments = page.header[26];
    bool packetEnds = false;
    for (int i = 0; i < segments; ++i)
        packetEnds = packetEnds || page.header[27 + i] < 255;
    const int64_t granule = ogg_page_granulepos(&page);
    if (granule < -1 || granule > MaxGranule || (packetEnds && granule == -1))
        return false;
    if (granule >= 0) {
        if (granule < s.Granule)
            return false;
        s.Granule = granule;
    }
    if (segments > 0)
        s.Unfinished = page.header[27 + segments - 1] == 255;
    ++s.NextPage;
    s.Ended = ogg_page_eos(&page) != 0;
    return true;
}

TOggPages CheckOggPages(TStream &stream)
{
    // Large reads: every edit, decode and join walks the whole file first.
    constexpr long Block = 1 << 20;
    if (stream.Seek(0, soBeginning) != 0)
        return TOggPages::None;
    OggSync sync;
    OggPageWalk walk;
    ogg_page page;
    bool pages = false;   // a page was taken
    bool skipped = false; // bytes that are no page were passed after a page
    for (;;) {
        const long r = ogg_sync_pageseek(sync.get(), &page);
        if (r > 0) {
            // Junk before the first page or after the last is left alone by the readers; junk
            // between two pages is damage.
            if (skipped || !walk.Take(page))
                return TOggPages::Damaged;
            pages = true;
            continue;
        }
        if (r < 0) {
            skipped = skipped || pages;
            continue;
        }
        char *buffer = ogg_sync_buffer(sync.get(), Block);
        const int64_t n = buffer ? stream.Read(buffer, Block) : 0;
        if (n <= 0)
            break;
        ogg_sync_wrote(sync.get(), static_cast<long>(n));
    }
    return pages ? TOggPages::Sound : TOggPages::None;
}

namespace {

using FileIdentity = std::tuple<dev_t, ino_t, off_t, int64_t, int64_t, int64_t, int64_t>;

// False for what is not a regular file, and on a file system that keeps whole seconds only: there
// a file written again within the second of its check, of the same size (or a new one on a reused
// inode), would pass for the one checked.
bool IdentityOf(const TFileStream &stream, FileIdentity &identity)
{
    struct stat st {};
    if (::fstat(stream.Handle(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0))
        return false;
    identity = {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
                st.st_ctim.tv_nsec};
    return true;
}

} // namespace

TOggPages CheckOggPages(TFileStream &stream)
{
    // A handful of files is enough: the sections of the document at hand.
    constexpr size_t Remembered = 64;
    static std::mutex mutex;
    static std::map<FileIdentity, TOggPages> checked;
    FileIdentity identity;
    if (!IdentityOf(stream, identity))
        return CheckOggPages(static_cast<TStream &>(stream));
    {
        const std::lock_guard lock(mutex);
        if (const auto it = checked.find(identity); it != checked.end()) {
            stream.Seek(0, soEnd);
            return it->second;
        }
    }
    const TOggPages result = CheckOggPages(static_cast<TStream &>(stream));
    // The file changed while it was read: what was read may be neither the old nor the new file.
    FileIdentity after;
    if (!IdentityOf(stream, after) || after != identity)
        return result;
    const std::lock_guard lock(mutex);
    if (checked.size() >= Remembered)
        checked.clear();
    checked.emplace(identity, result);
    return result;
}

TOggPages CheckOggPages(const std::string &file)
{
    try {
        TFileStream stream(file, fmOpenRead | fmShareDenyNone);
        return CheckOggPages(stream);
    } catch (const Exception &) {
        return TOggPages::None;
    }
}
