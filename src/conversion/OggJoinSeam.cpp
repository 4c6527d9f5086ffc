#include "conversion/OggJoinSeam.h"

#include "conversion/MvOggVorbisPages.h"

#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

int64_t OggJoinSeamLimit(const std::string &file)
{
    OggVorbis_File vf;
    if (!OggPagesSound(file) || ov_fopen(file.c_str(), &vf) != 0)
        return 0;
    const vorbis_info *info = ov_info(&vf, -1);
    const int64_t longBlock = info ? vorbis_info_blocksize(const_cast<vorbis_info *>(info), 1) : 0;
    ov_clear(&vf);
    return longBlock > 0 ? longBlock * 3 / 2 : 0;
}
