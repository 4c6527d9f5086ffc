#include "conversion/MvOggVorbisState.h"
#include "conversion/MvOggVorbisPages.h"
#include "conversion/OggCutter.h"

#include <QFileInfo>

#include <cstdio>

namespace {

struct FileCloser {
    void operator()(FILE *f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Closes an output; false when buffered bytes could not be written.
bool CloseOutput(FilePtr &file)
{
    FILE *f = file.release();
    if (!f)
        return true;
    const bool failed = std::ferror(f) != 0;
    return std::fclose(f) == 0 && !failed;
}

// The text of a cut or join refused because an input's pages do not fit together.
const char *const DamagedInput = "Page error. Corrupt input.\nProcessing failed";

bool SameFile(const std::string &a, const std::string &b)
{
    const QString ca = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(QString::fromStdString(b)).canonicalFilePath();
}

} // namespace

bool TMvOggVorbis::FileSplit(const std::string &source, const std::string &out1, const std::string &out2, int64_t pos,
                             TCutType cutType)
{
    FileName = source;
    return Split(out1, out2, pos, cutType);
}

bool TMvOggVorbis::Split(const std::string &out1, const std::string &out2, int64_t pos, TCutType cutType)
{
    if (FEncoding || GetDecoding())
        return false;
    switch (cutType) {
    case cutRawBytes: {
        int64_t sample = 0;
        if (OpenDecodeLevel(FileName)) {
            if (ov_raw_seek(&FDecoder->File, pos) == 0)
                sample = ov_pcm_tell(&FDecoder->File);
            CloseDecodeLevel();
        }
        if (sample <= 0)
            return false;
        return Split_vcut(out1, out2, sample);
    }
    case cutPCMSamples:
        return Split_vcut(out1, out2, pos);
    case cutPCMBytes: {
        int channels = 0;
        if (OpenDecodeLevel(FileName)) {
            channels = ov_info(&FDecoder->File, -1)->channels;
            CloseDecodeLevel();
        }
        if (channels <= 0)
            return false;
        return Split_vcut(out1, out2, pos / (2 * channels));
    }
    }
    return false;
}

void TMvOggVorbis::SplitProgress(int64_t readPosition)
{
    if (readPosition < 0)
        return;
    FProgress = readPosition;
    DoProgress(FProgress);
}

bool TMvOggVorbis::Split_vcut(const std::string &out1, const std::string &out2, int64_t sample)
{
    if (FEncoding || GetDecoding())
        return false;
    const int64_t length = GetFileLength(FileName);
    FilePtr in(std::fopen(FileName.c_str(), "rb"));
    if (!in) {
        DoErrorMsg("Couldn't open " + FileName + " for reading");
        return false;
    }
    if (CheckOggPages(FileName) == TOggPages::Damaged) {
        DoErrorMsg(DamagedInput);
        return false;
    }
    FilePtr f1(std::fopen(out1.c_str(), "wb"));
    if (!f1) {
        DoErrorMsg("Couldn't open " + out1 + " for writing");
        return false;
    }
    FilePtr f2(std::fopen(out2.c_str(), "wb"));
    if (!f2) {
        DoErrorMsg("Couldn't open " + out2 + " for writing");
        return false;
    }
    DoSplitBegin(length);
    auto state = oggcut_new_split();
    FILE *source = in.get();
    oggcut_register_split(*state, [this, source] { SplitProgress(ftello(source)); });
    oggcut_set_files(*state, in.get(), f1.get(), f2.get());
    oggcut_set_cutpoint(*state, sample, 0);
    bool ok = oggcut_split(*state) == 0;
    std::string text = oggcut_error_text(*state);
    state.reset();
    if (!CloseOutput(f1)) {
        text += "Error writing first output file\n";
        ok = false;
    }
    if (!CloseOutput(f2)) {
        text += "Error writing second output file\n";
        ok = false;
    }
    if (!ok)
        DoErrorMsg(text + "Processing failed");
    in.reset();
    DoSplitEnd();
    return ok;
}

void TMvOggVorbis::DoMergeProgress(int count)
{
    FMergeBytes += count;
    FProgress = FMergeBytes;
    DoProgress(FProgress);
}

bool TMvOggVorbis::Merge(TStringList &list, const std::string &output)
{
    if (output.empty() || list.Count() < 2 || FEncoding || GetDecoding())
        return false;
    int64_t total = 0;
    for (int i = 0; i < list.Count(); ++i) {
        // Writing the output over one of its inputs would destroy that input.
        if (SameFile(list[i], output)) {
            DoErrorMsg("Couldn't open " + output + " for writing");
            return false;
        }
        total += std::max<int64_t>(GetFileLength(list[i]), 0);
    }
    for (int i = 0; i < list.Count(); ++i) {
        if (CheckOggPages(list[i]) == TOggPages::Damaged) {
            DoErrorMsg(DamagedInput);
            return false;
        }
    }
    FilePtr first(std::fopen(list[0].c_str(), "rb"));
    if (!first) {
        DoErrorMsg("Couldn't open " + list[0] + " for reading");
        return false;
    }
    FilePtr out(std::fopen(output.c_str(), "wb"));
    if (!out) {
        DoErrorMsg("Couldn't open " + output + " for writing");
        return false;
    }
    fseeko(first.get(), 0, SEEK_END);
    list[0] = std::to_string(ftello(first.get()));
    fseeko(first.get(), 0, SEEK_SET);

    DoMergeBegin(total);
    auto state = oggcut_new_join();
    oggcut_register_join(*state, [this](int count) { DoMergeProgress(count); });
    OggStream stream;
    bool ok = true;
    std::string text;
    for (int j = 1; j < list.Count(); ++j) {
        FilePtr next(std::fopen(list[j].c_str(), "rb"));
        if (!next) {
            text = "Couldn't open " + list[j] + " for reading";
            ok = false;
            break;
        }
        oggcut_set_join_files(*state, j == 1 ? first.get() : out.get(), next.get(), out.get(), j == list.Count() - 1);
        if (oggcut_join_step(*state, stream) != 0) {
            text = oggcut_error_text(*state) + "Processing failed";
            ok = false;
            break;
        }
        if (std::fflush(out.get()) != 0) {
            text = "Error writing output file\nProcessing failed";
            ok = false;
            break;
        }
        list[j] = std::to_string(ftello(out.get()));
        if (j == 1)
            first.reset();
    }
    state.reset();
    first.reset();
    if (!CloseOutput(out) && ok) {
        text = "Error writing output file\nProcessing failed";
        ok = false;
    }
    if (!ok)
        DoErrorMsg(text);
    DoMergeEnd();
    return ok;
}
