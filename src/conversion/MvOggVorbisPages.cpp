#include "conversion/MvOggVorbisPages.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "conversion/OggVorbisHandles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <tuple>

namespace {

// A granule position no stream reaches (about 800 years at 48 kHz): sums of such positions
// would overflow.
constexpr int64_t MaxGranule = int64_t(1) << 60;

// The bytes of the next read of a walk over the whole stream: large pieces, but none larger than
// what is left of the stream, so that a short file is read into a buffer of its own size.
long ReadPiece(TStream &stream, long block)
{
    const int64_t left = stream.GetSize() - stream.GetPosition();
    return static_cast<long>(std::clamp<int64_t>(left, 4096, block));
}

// A read that fails is a failure of the file, not its end: the walk stops with the file and the
// system's reason rather than judging the pages read so far.
int64_t ReadOrRaise(TStream &stream, void *buffer, int64_t count)
{
    errno = 0;
    const int64_t n = stream.Read(buffer, count);
    if (n < 0)
        throw EReadError(SReadError, errno != 0 ? errno : EIO, stream.FileNameForErrors());
    return n;
}

} // namespace

bool OggPageWalk::Take(const ogg_page &page)
{
    if (ogg_page_version(&page) != 0)
        return false;
    const int serial = ogg_page_serialno(&page);
    const bool continued = ogg_page_continued(&page) != 0;
    auto found = FStreams.find(serial);
    const bool bos = ogg_page_bos(&page) != 0;
    if (bos) {
        // A first page begins a stream, or begins it again after its end (a chained file). The
        // streams a link carries at once all begin before any other page of it: a first page among
        // the audio pages of a stream still open is a foreign stream's.
        int open = 0;
        const bool linkOpen = OpenStreams(open) > 0;
        if (continued || (found != FStreams.end() && !found->second.Ended) || (linkOpen && FLinkHasPages))
            return false;
        if (!linkOpen)
            FLinkHasPages = false;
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
    FLinkHasPages = FLinkHasPages || !bos;
    return true;
}

long OggPageWalk::NextPage(int serial) const
{
    const auto found = FStreams.find(serial);
    return found == FStreams.end() ? 0 : found->second.NextPage;
}

int OggPageWalk::OpenStreams(int &serial) const
{
    int open = 0;
    for (const auto &[number, s] : FStreams) {
        if (!s.Ended) {
            ++open;
            serial = number;
        }
    }
    return open;
}

bool OggPageWalk::AtPacketEnds() const
{
    return std::none_of(FStreams.begin(), FStreams.end(),
                        [](const auto &entry) { return !entry.second.Ended && entry.second.Unfinished; });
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
    bool pages = false;     // a page was taken
    bool skipped = false;   // bytes that are no page were passed after a page
    bool linkEnded = false; // every stream begun so far was ended at some page
    int open = 0;
    for (;;) {
        const long r = ogg_sync_pageseek(sync.get(), &page);
        if (r > 0) {
            // Junk before the first page or after the last is left alone by the readers; junk
            // between two pages is damage.
            if (skipped || !walk.Take(page))
                return TOggPages::Damaged;
            pages = true;
            linkEnded = linkEnded || walk.OpenStreams(open) == 0;
            continue;
        }
        if (r < 0) {
            skipped = skipped || pages;
            continue;
        }
        const long piece = ReadPiece(stream, Block);
        char *buffer = ogg_sync_buffer(sync.get(), piece);
        const int64_t n = buffer ? ReadOrRaise(stream, buffer, piece) : 0;
        if (n <= 0)
            break;
        ogg_sync_wrote(sync.get(), static_cast<long>(n));
    }
    // A stream begun after whole ones and never ended is the start of a foreign one (bytes of the
    // next section in a range that overlaps it): the readers cannot take it as a link of its own.
    if (linkEnded && walk.OpenStreams(open) > 0)
        return TOggPages::Damaged;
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
    // A handful of files is enough: the sections of the document at hand. They are kept in a
    // ring of fixed size, the oldest making room for the newest, so that remembering a file never
    // allocates.
    constexpr size_t Remembered = 64;
    struct Checked {
        FileIdentity Identity;
        TOggPages Result = TOggPages::None;
        bool Used = false;
    };
    static std::mutex mutex;
    static std::array<Checked, Remembered> checked;
    static size_t next = 0;
    FileIdentity identity;
    if (!IdentityOf(stream, identity))
        return CheckOggPages(static_cast<TStream &>(stream));
    {
        const std::lock_guard lock(mutex);
        for (const Checked &known : checked)
            if (known.Used && known.Identity == identity) {
                stream.Seek(0, soEnd);
                return known.Result;
            }
    }
    const TOggPages result = CheckOggPages(static_cast<TStream &>(stream));
    // The file changed while it was read: what was read may be neither the old nor the new file.
    FileIdentity after;
    if (!IdentityOf(stream, after) || after != identity)
        return result;
    const std::lock_guard lock(mutex);
    checked[next] = {identity, result, true};
    next = (next + 1) % Remembered;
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

// ---- The view of a damaged file's sound pages ----

namespace {

// Page numbers of one stream in the view: a page's number in the file less Shift.
struct Numbering {
    long Shift = 0;
    long LastTaken = -1; // file page number of the last page taken
};

struct MapState {
    OggPageWalk Walk;
    std::map<int, Numbering> Numbers;
    int64_t ViewSize = 0;
    int64_t LastPage = -1; // where the last page taken starts in the view
};

void PutLE32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutLE64(unsigned char *p, int64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(static_cast<uint64_t>(v) >> (8 * i));
}

} // namespace

std::unique_ptr<TOggPageView> TOggPageView::OfSoundPages(TStream &stream)
{
    constexpr long Block = 1 << 20;
    const int64_t fileSize = stream.GetSize();
    if (stream.Seek(0, soBeginning) != 0)
        return nullptr;
    std::unique_ptr<TOggPageView> view(new TOggPageView(stream, fileSize));
    OggSync sync;
    ogg_page page;
    MapState now;
    MapState clean; // the last point at which no open stream had a packet unfinished
    std::vector<unsigned char> header;
    int64_t fileOffset = 0; // of the bytes the next page search starts at
    bool lost = false;      // pages are passed over until one of lostSerial goes on with it
    int64_t linkEnd = 0;    // the view's size where its streams last were all ended
    int someOpen = 0;
    int lostSerial = 0;
    long lostAfter = -1;    // file page number of the last page of lostSerial taken before it
    for (;;) {
        const long r = ogg_sync_pageseek(sync.get(), &page);
        if (r == 0) {
            const long piece = ReadPiece(stream, Block);
            char *buffer = ogg_sync_buffer(sync.get(), piece);
            const int64_t n = buffer ? ReadOrRaise(stream, buffer, piece) : 0;
            if (n <= 0)
                break;
            ogg_sync_wrote(sync.get(), static_cast<long>(n));
            continue;
        }
        const int64_t at = fileOffset;
        fileOffset += r > 0 ? r : -r;
        if (r < 0)
            continue; // bytes that are no page
        const int serial = ogg_page_serialno(&page);
        const long number = ogg_page_pageno(&page);
        const bool bos = ogg_page_bos(&page) != 0;
        // Takes the page (its header changed to header when given) with its body from bodySkip on.
        const auto take = [&](bool ownHeader, long bodySkip) {
            const int64_t pageStart = view->FSize;
            ogg_page candidate = page;
            if (ownHeader) {
                candidate.header = header.data();
                candidate.header_len = static_cast<long>(header.size());
                candidate.body = page.body + bodySkip;
                candidate.body_len = page.body_len - bodySkip;
                ogg_page_checksum_set(&candidate);
            }
            if (!now.Walk.Take(candidate))
                return false;
            const bool renumberedOnly = ownHeader && candidate.header_len == page.header_len && bodySkip == 0 &&
                                        std::equal(page.header, page.header + 18, candidate.header) &&
                                        std::equal(page.header + 26, page.header + page.header_len, candidate.header + 26);
            if (renumberedOnly) {
                // Only the number and the checksum differ from the file's page.
                Renumbered patch {now.ViewSize, {}};
                std::memcpy(patch.Bytes, candidate.header + 18, 8);
                view->FRenumbered.push_back(patch);
                view->Add(at, page.header_len + page.body_len);
            } else if (ownHeader) {
                view->FHeaders.push_back(header);
                view->FPieces.push_back({view->FSize, at, candidate.header_len, int(view->FHeaders.size()) - 1});
                view->FSize += candidate.header_len;
                view->Add(at + page.header_len + bodySkip, candidate.body_len);
            } else {
                view->Add(at, page.header_len + page.body_len);
            }
            now.ViewSize = view->FSize;
            now.LastPage = pageStart;
            Numbering &numbering = now.Numbers[serial];
            numbering.Shift = number - ogg_page_pageno(&candidate);
            numbering.LastTaken = number;
            if (now.Walk.AtPacketEnds())
                clean = now;
            if (now.Walk.OpenStreams(someOpen) == 0)
                linkEnd = now.ViewSize;
            return true;
        };
        if (!lost) {
            const long viewNumber = number - (bos ? 0 : now.Numbers[serial].Shift);
            if (viewNumber != number) {
                header.assign(page.header, page.header + page.header_len);
                PutLE32(header.data() + 18, static_cast<uint32_t>(viewNumber));
            }
            if (take(viewNumber != number, 0))
                continue;
            int open = 0;
            const int streams = now.Walk.OpenStreams(open);
            if (streams == 0)
                continue; // after the end of every stream: left out
            if (streams > 1)
                return nullptr;
            if (serial != open)
                continue; // a foreign stream's page among those of the one open: left out
            if (bos)
                break; // the open stream's serial number begun anew: the rest is a foreign stream's
            // The pages since the last packet end go with the damage: the packet they begin
            // cannot be finished.
            lostSerial = open;
            lostAfter = now.Numbers[open].LastTaken;
            now = clean;
            view->Truncate(now.ViewSize);
            lost = true;
        }
        // A page of the stream that lost some, past the pages seen of it: taken from the first
        // packet that starts on it (the end of a packet begun on a page lost is left out), under
        // the number that follows the last page kept.
        if (serial != lostSerial)
            continue;
        if (bos)
            break; // a foreign stream of the same serial number: nothing after it goes on with this one
        if (number <= lostAfter)
            continue;
        const int segments = page.header[26];
        int skip = 0;
        long skipBytes = 0;
        if (ogg_page_continued(&page)) {
            while (skip < segments && page.header[27 + skip] == 255)
                skipBytes += page.header[27 + skip++];
            if (skip == segments)
                continue; // nothing but the middle of a packet
            skipBytes += page.header[27 + skip++];
        }
        if (skip == segments)
            continue;
        header.assign(page.header, page.header + 27);
        header.insert(header.end(), page.header + 27 + skip, page.header + 27 + segments);
        header[5] &= static_cast<unsigned char>(~1u);
        header[26] = static_cast<unsigned char>(segments - skip);
        PutLE32(header.data() + 18, static_cast<uint32_t>(now.Walk.NextPage(serial)));
        // Without the packet that ended on it, the page may end none.
        if (std::all_of(header.begin() + 27, header.end(), [](unsigned char v) { return v == 255; }))
            PutLE64(header.data() + 6, -1);
        if (take(true, skipBytes))
            lost = false;
    }
    // The start of a foreign stream after whole ones is left out, as CheckOggPages has it.
    if (linkEnd > 0 && now.Walk.OpenStreams(someOpen) > 0)
        view->Truncate(linkEnd);
    else if (now.Walk.OpenStreams(someOpen) == 1 && now.LastPage >= 0)
        view->EndStreamAt(now.LastPage);
    if (view->FPieces.empty())
        return nullptr;
    return view;
}

TOggPageView::TOggPageView(TStream &file, int64_t fileSize) : FFile(file), FFileSize(fileSize) {}

void TOggPageView::Add(int64_t fileStart, int64_t length)
{
    if (length <= 0)
        return;
    Piece *last = FPieces.empty() ? nullptr : &FPieces.back();
    if (last && last->Header < 0 && last->FileStart + last->Length == fileStart && last->ViewStart + last->Length == FSize)
        last->Length += length;
    else
        FPieces.push_back({FSize, fileStart, length, -1});
    FSize += length;
}

void TOggPageView::Truncate(int64_t size)
{
    while (!FPieces.empty() && FPieces.back().ViewStart >= size) {
        if (FPieces.back().Header >= 0)
            FHeaders.pop_back();
        FPieces.pop_back();
    }
    if (!FPieces.empty())
        FPieces.back().Length = std::min(FPieces.back().Length, size - FPieces.back().ViewStart);
    while (!FRenumbered.empty() && FRenumbered.back().ViewStart >= size)
        FRenumbered.pop_back();
    FSize = std::min(FSize, size);
}

void TOggPageView::EndStreamAt(int64_t viewStart)
{
    constexpr int HeaderSize = 27;
    std::vector<unsigned char> header(HeaderSize + 255);
    if (Seek(viewStart, soBeginning) != viewStart || Read(header.data(), HeaderSize) != HeaderSize)
        return;
    const int segments = header[26];
    if (Read(header.data() + HeaderSize, segments) != segments)
        return;
    int keep = segments;
    while (keep > 0 && header[static_cast<size_t>(HeaderSize + keep - 1)] == 255)
        --keep;
    if (keep == 0)
        return;
    int64_t bodyLength = 0;
    for (int i = 0; i < keep; ++i)
        bodyLength += header[static_cast<size_t>(HeaderSize + i)];
    const int64_t bodyView = viewStart + HeaderSize + segments;
    std::vector<unsigned char> body(static_cast<size_t>(bodyLength));
    if (Seek(bodyView, soBeginning) != bodyView || Read(body.data(), bodyLength) != bodyLength)
        return;
    const int64_t headerFile = FileOffset(viewStart), bodyFile = FileOffset(bodyView);
    header.resize(static_cast<size_t>(HeaderSize + keep));
    header[5] |= 4;
    header[26] = static_cast<unsigned char>(keep);
    ogg_page page {header.data(), static_cast<long>(header.size()), body.data(), static_cast<long>(bodyLength)};
    ogg_page_checksum_set(&page);
    Truncate(viewStart);
    FHeaders.push_back(header);
    FPieces.push_back({FSize, headerFile, static_cast<int64_t>(header.size()), int(FHeaders.size()) - 1});
    FSize += static_cast<int64_t>(header.size());
    Add(bodyFile, bodyLength);
    FPosition = 0;
}

int64_t TOggPageView::Read(void *buffer, int64_t count)
{
    auto *out = static_cast<unsigned char *>(buffer);
    int64_t done = 0;
    while (done < count && FPosition < FSize) {
        const auto piece = std::prev(std::upper_bound(FPieces.begin(), FPieces.end(), FPosition,
                                                      [](int64_t at, const Piece &p) { return at < p.ViewStart; }));
        const int64_t inside = FPosition - piece->ViewStart;
        const int64_t n = std::min(count - done, piece->Length - inside);
        int64_t got = 0;
        if (piece->Header >= 0) {
            std::memcpy(out + done, FHeaders[static_cast<size_t>(piece->Header)].data() + inside, static_cast<size_t>(n));
            got = n;
        } else if (FFile.Seek(piece->FileStart + inside, soBeginning) == piece->FileStart + inside) {
            got = FFile.Read(out + done, n);
        }
        // A failed read of the file fails the read of the view (errno as the file's read left it).
        if (got < 0 && done == 0)
            return -1;
        if (got <= 0)
            break;
        // The new numbers and checksums of the pages numbered anew, where they fall in the bytes.
        const int64_t from = FPosition, to = FPosition + got;
        for (auto r = std::lower_bound(FRenumbered.begin(), FRenumbered.end(), from - 26,
                                       [](const Renumbered &p, int64_t at) { return p.ViewStart < at; });
             r != FRenumbered.end() && r->ViewStart + 18 < to; ++r) {
            for (int64_t i = 0; i < 8; ++i) {
                const int64_t at = r->ViewStart + 18 + i;
                if (at >= from && at < to)
                    out[done + (at - from)] = r->Bytes[i];
            }
        }
        done += got;
        FPosition += got;
        if (got < n)
            break;
    }
    return done;
}

int64_t TOggPageView::Write(const void *, int64_t) { return 0; }

int64_t TOggPageView::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : FSize;
    if (base + offset < 0)
        return -1;
    FPosition = base + offset;
    return FPosition;
}

void TOggPageView::SetSize(int64_t) { throw EWriteError("The pages of an Ogg file are read only."); }

int64_t TOggPageView::FileOffset(int64_t viewOffset) const
{
    const auto next = std::upper_bound(FPieces.begin(), FPieces.end(), viewOffset,
                                       [](int64_t at, const Piece &p) { return at < p.ViewStart; });
    if (next == FPieces.begin())
        return viewOffset;
    const Piece &piece = *std::prev(next);
    // A header of the view's own stands for the header of the file's page.
    return piece.Header >= 0 ? piece.FileStart : piece.FileStart + (viewOffset - piece.ViewStart);
}

int64_t TOggPageView::ViewOffset(int64_t fileOffset) const
{
    const auto next = std::upper_bound(FPieces.begin(), FPieces.end(), fileOffset,
                                       [](int64_t at, const Piece &p) { return at < p.FileStart; });
    if (next == FPieces.begin())
        return 0;
    const Piece &piece = *std::prev(next);
    if (fileOffset < piece.FileStart + piece.Length)
        return piece.ViewStart + std::min(fileOffset - piece.FileStart, piece.Length - 1);
    return next == FPieces.end() ? FSize : next->ViewStart;
}
