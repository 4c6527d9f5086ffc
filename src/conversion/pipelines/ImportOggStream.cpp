#include "conversion/pipelines/ImportOggStream.h"

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "conversion/MvOggVorbisPages.h"
#include "conversion/OggCutter.h"
#include "platform/OwnFiles.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>
#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

// The TITLE comment of the first link.
std::string TitleComment(OggVorbis_File &vf)
{
    const vorbis_comment *vc = ov_comment(&vf, 0);
    if (!vc)
        return {};
    static constexpr char Key[] = "TITLE=";
    constexpr size_t KeyLength = sizeof Key - 1;
    for (int i = 0; i < vc->comments; ++i) {
        const int length = vc->comment_lengths[i];
        if (length >= static_cast<int>(KeyLength) && strncasecmp(vc->user_comments[i], Key, KeyLength) == 0)
            return std::string(vc->user_comments[i] + KeyLength, static_cast<size_t>(length) - KeyLength);
    }
    return {};
}

// Reads the three header packets of the first stream; false when they are not Vorbis headers.
bool ReadSetup(const std::string &file, TOggStreamFacts &facts)
{
    std::unique_ptr<FILE, FileCloser> in(OwnFiles::OpenStream(file, "rb"));
    if (!in)
        return false;
    OggCutInput input;
    input.In = in.get();
    if (input.ReadHeaders(input.Info.get(), input.Headers) != 0)
        return false;
    const vorbis_info *info = input.Info.get();
    if (!info->codec_setup)
        return false;
    facts.BlockSizes[0] = vorbis_info_blocksize(input.Info.get(), 0);
    facts.BlockSizes[1] = vorbis_info_blocksize(input.Info.get(), 1);
    facts.Setup = input.Headers[2].Data;
    return true;
}

// The logical streams that begin together at the start of the file: every stream of a file that
// carries several at once has its first page there, before any other page.
int32_t StreamsAtOnce(const std::string &file)
{
    std::unique_ptr<FILE, FileCloser> in(OwnFiles::OpenStream(file, "rb"));
    if (!in)
        return 0;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    int32_t streams = 0;
    // The first pages are small; a file whose start holds no page within this reach has none.
    constexpr long Reach = 1 << 20;
    long read = 0;
    bool done = false;
    while (!done) {
        const int r = ogg_sync_pageout(&sync, &page);
        if (r == 1) {
            if (!ogg_page_bos(&page))
                break;
            ++streams;
            continue;
        }
        if (read >= Reach)
            break;
        char *buffer = ogg_sync_buffer(&sync, 4096);
        const size_t got = buffer ? std::fread(buffer, 1, 4096, in.get()) : 0;
        if (got == 0)
            done = true;
        else
            ogg_sync_wrote(&sync, static_cast<long>(got));
        read += static_cast<long>(got);
    }
    ogg_sync_clear(&sync);
    return streams;
}

} // namespace

bool ExtractFirstVorbisStream(const std::string &file, const std::string &target)
{
    std::unique_ptr<FILE, FileCloser> in(OwnFiles::OpenStream(file, "rb"));
    if (!in)
        return false;
    std::unique_ptr<FILE, FileCloser> out;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    bool found = false, ended = false, failed = false;
    int serial = 0;
    while (!ended && !failed) {
        const int r = ogg_sync_pageout(&sync, &page);
        if (r == 1) {
            if (!found && ogg_page_bos(&page) && page.body_len >= 7 && page.body[0] == 1
                && std::memcmp(page.body + 1, "vorbis", 6) == 0) {
                found = true;
                serial = ogg_page_serialno(&page);
                // Made as every file of the class library is (a working file private to the
                // user, never through a symbolic link).
                const int fd = OpenFileByMode(target, fmCreate);
                out.reset(fd < 0 ? nullptr : ::fdopen(fd, "wb"));
                if (fd >= 0 && !out)
                    ::close(fd);
                failed = !out;
            }
            if (found && !failed && ogg_page_serialno(&page) == serial) {
                failed = std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out.get())
                             != static_cast<size_t>(page.header_len)
                         || std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out.get())
                                != static_cast<size_t>(page.body_len);
                ended = ogg_page_eos(&page) != 0;
            }
            continue;
        }
        char *buffer = ogg_sync_buffer(&sync, 65536);
        const size_t got = buffer ? std::fread(buffer, 1, 65536, in.get()) : 0;
        if (got == 0)
            break;
        ogg_sync_wrote(&sync, static_cast<long>(got));
    }
    ogg_sync_clear(&sync);
    if (out && std::fclose(out.release()) != 0)
        failed = true;
    if (found && failed)
        DeleteFile(target);
    return found && !failed;
}

bool TOggStreamFacts::Joinable(const TOggStreamFacts &other) const
{
    return Valid && other.Valid && Links == 1 && other.Links == 1 && Streams == 1 && other.Streams == 1 && Rate == other.Rate && Channels == other.Channels
        && BlockSizes[0] == other.BlockSizes[0] && BlockSizes[1] == other.BlockSizes[1] && Setup == other.Setup;
}

TOggStreamFacts ReadOggStreamFacts(const std::string &file)
{
    TOggStreamFacts facts;
    OggVorbis_File vf;
    // A file whose pages do not fit together is not handed to vorbisfile.
    FILE *in = OggPagesSound(file) ? OwnFiles::OpenStream(file, "rb") : nullptr;
    if (!in)
        return facts;
    // vorbisfile closes the file with ov_clear, but not when it cannot take it.
    if (ov_open(in, &vf, nullptr, 0) != 0) {
        std::fclose(in);
        return facts;
    }
    const vorbis_info *info = ov_info(&vf, 0);
    if (info) {
        facts.Rate = static_cast<int32_t>(info->rate);
        facts.Channels = info->channels;
    }
    facts.Links = static_cast<int32_t>(ov_streams(&vf));
    facts.Samples = ov_seekable(&vf) ? ov_pcm_total(&vf, -1) : -1;
    facts.Title = TitleComment(vf);
    ov_clear(&vf);
    facts.Streams = StreamsAtOnce(file);
    // The set-up decides only whether a single stream joins another.
    facts.Valid = facts.Rate > 0 && facts.Channels > 0 && facts.Samples > 0 && facts.Streams >= 1
                  && (facts.Streams > 1 || ReadSetup(file, facts));
    return facts;
}
