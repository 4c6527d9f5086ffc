#include "conversion/pipelines/ImportOggStream.h"

#include "conversion/OggCutter.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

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
    std::unique_ptr<FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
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

} // namespace

bool TOggStreamFacts::Joinable(const TOggStreamFacts &other) const
{
    return Valid && other.Valid && Links == 1 && other.Links == 1 && Rate == other.Rate && Channels == other.Channels
        && BlockSizes[0] == other.BlockSizes[0] && BlockSizes[1] == other.BlockSizes[1] && Setup == other.Setup;
}

TOggStreamFacts ReadOggStreamFacts(const std::string &file)
{
    TOggStreamFacts facts;
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0)
        return facts;
    const vorbis_info *info = ov_info(&vf, 0);
    if (info) {
        facts.Rate = static_cast<int32_t>(info->rate);
        facts.Channels = info->channels;
    }
    facts.Links = static_cast<int32_t>(ov_streams(&vf));
    facts.Samples = ov_seekable(&vf) ? ov_pcm_total(&vf, -1) : -1;
    facts.Title = TitleComment(vf);
    ov_clear(&vf);
    facts.Valid = facts.Rate > 0 && facts.Channels > 0 && facts.Samples > 0 && ReadSetup(file, facts);
    return facts;
}
