#include "conversion/MvOggVorbisState.h"
#include "conversion/MvOggVorbisPages.h"
#include "conversion/OggCutOut.h"
#include "conversion/OggCutter.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "platform/OwnFiles.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileCloser {
    void operator()(FILE *f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Creates an output the way every file of the class library is created (a working file private
// to the user and never through a symbolic link).
FILE *CreateOutput(const std::string &name)
{
    const int fd = OpenFileByMode(name, fmCreate);
    if (fd < 0)
        return nullptr;
    FILE *f = ::fdopen(fd, "wb");
    if (!f)
        ::close(fd);
    return f;
}

// A file handle with a buffer of its own of up to 1 MB, so that the 4 KB reads and the page writes
// of a cut or a join reach the system in large blocks; a file of fewer bytes (bytes: its size, or
// what is about to be written to it) gets a buffer of its size. The buffer outlives the handle.
struct BufferedFile {
    static constexpr int64_t MaxSize = 1 << 20;
    BufferedFile(FILE *file, int64_t bytes) : File(file)
    {
        if (File) {
            const auto size = static_cast<size_t>(std::clamp<int64_t>(bytes, 4096, MaxSize));
            Buffer = std::make_unique_for_overwrite<char[]>(size);
            std::setvbuf(File.get(), Buffer.get(), _IOFBF, size);
        }
    }
    std::unique_ptr<char[]> Buffer;
    FilePtr File;
};

// Closes an output; false when buffered bytes could not be written, with error (unless it holds
// one already) the system's reason.
bool CloseOutput(FilePtr &file, int &error)
{
    FILE *f = file.release();
    if (!f)
        return true;
    const bool failed = std::ferror(f) != 0;
    errno = 0;
    const bool closed = std::fclose(f) == 0;
    if (!closed && error == 0)
        error = errno;
    return closed && !failed;
}

// "Couldn't open <name> for <what>", with the system's reason for the open that failed.
std::string CouldNotOpen(const std::string &name, const char *what)
{
    return "Couldn't open " + name + " for " + what + "." + SystemSaysText(errno);
}

// text, followed by the file a read or write failed on and the system's reason (error) when one
// did: the input when its read failed, else the first of the other files whose read or write
// failed.
std::string WithFailedFile(const std::string &text, int error, FILE *in, const std::string &inName,
                           std::initializer_list<std::pair<FILE *, const std::string *>> outs)
{
    if (error == 0)
        return text;
    std::string file;
    if (in && std::ferror(in))
        file = inName;
    for (const auto &[f, name] : outs)
        if (file.empty() && f && std::ferror(f))
            file = *name;
    return text + (file.empty() ? std::string() : "\n" + file + ".") + SystemSaysText(error);
}

// The text of a cut or join refused because an input's pages do not fit together.
const char *const DamagedInput = "Page error. Corrupt input.\nProcessing failed";

// The same file, unchanged: device, inode, size and change times.
bool Unchanged(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
           && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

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
    BufferedFile input(OwnFiles::OpenStream(FileName, "rb"), length);
    FilePtr &in = input.File;
    if (!in) {
        DoErrorMsg(CouldNotOpen(FileName, "reading"));
        return false;
    }
    if (CheckOggPages(FileName) == TOggPages::Damaged) {
        DoErrorMsg(DamagedInput);
        return false;
    }
    // An empty name: that part is not wanted and not written.
    BufferedFile output1(out1.empty() ? nullptr : CreateOutput(out1), length);
    FilePtr &f1 = output1.File;
    if (!f1 && !out1.empty()) {
        DoErrorMsg(CouldNotOpen(out1, "writing"));
        return false;
    }
    BufferedFile output2(out2.empty() ? nullptr : CreateOutput(out2), length);
    FilePtr &f2 = output2.File;
    if (!f2 && !out2.empty()) {
        DoErrorMsg(CouldNotOpen(out2, "writing"));
        return false;
    }
    DoSplitBegin(length);
    auto state = oggcut_new_split();
    // The progress is the bytes read so far, counted rather than asked of the file.
    int64_t read = 0;
    state->Input.OnRead = [&read](int n) { read += n; };
    oggcut_register_split(*state, [this, &read] { SplitProgress(read); });
    oggcut_set_files(*state, in.get(), f1.get(), f2.get());
    oggcut_set_cutpoint(*state, sample, 0);
    // A read that failed ends the input as its end does: the split fails then, never a shorter part.
    bool ok = oggcut_split(*state) == 0 && state->Input.Errors.SystemError() == 0;
    std::string text = oggcut_error_text(*state);
    int error = state->Input.Errors.SystemError();
    const std::string failed = WithFailedFile(std::string(), error, in.get(), FileName, {{f1.get(), &out1}, {f2.get(), &out2}});
    state.reset();
    if (!CloseOutput(f1, error)) {
        text += "Error writing first output file " + out1 + "\n";
        ok = false;
    }
    if (!CloseOutput(f2, error)) {
        text += "Error writing second output file " + out2 + "\n";
        ok = false;
    }
    if (!ok)
        DoErrorMsg(text + "Processing failed" + (failed.empty() ? SystemSaysText(error) : failed));
    in.reset();
    DoSplitEnd();
    return ok;
}

TOggCutOut TMvOggVorbis::FileCutOut(const std::string &source, const std::string &output, int64_t first,
                                    int64_t last, int64_t &samples)
{
    samples = 0;
    if (FEncoding || GetDecoding())
        return TOggCutOut::Unsuited;
    FileName = source;
    const int64_t length = GetFileLength(source);
    // The pass reads in large blocks of its own, which the file's small buffer passes straight
    // through: a large one would only copy them once more.
    FilePtr in(OwnFiles::OpenStream(source, "rb"));
    if (!in) {
        DoErrorMsg(CouldNotOpen(source, "reading"));
        return TOggCutOut::Failed;
    }
    // The single pass checks the pages as it reads them, so the file is read once; it must not
    // change while it is read.
    struct stat opened {};
    if (::fstat(::fileno(in.get()), &opened) != 0)
        return TOggCutOut::Unsuited;
    if (SameFile(source, output)) {
        DoErrorMsg("Couldn't open " + output + " for writing");
        return TOggCutOut::Failed;
    }
    // The output goes to the system in blocks of 256 KB: as large as a write needs to be, and
    // small enough that the buffer's first use costs few page faults.
    FilePtr out(CreateOutput(output));
    if (!out) {
        DoErrorMsg(CouldNotOpen(output, "writing"));
        return TOggCutOut::Failed;
    }
    constexpr size_t OutBlock = size_t {256} << 10;
    const auto outBuffer = std::make_unique_for_overwrite<char[]>(OutBlock);
    std::setvbuf(out.get(), outBuffer.get(), _IOFBF, OutBlock);
    DoSplitBegin(length);
    auto state = std::make_unique<TOggCutOutState>();
    OggPageWalk walk;
    state->Input.Walk = &walk;
    int64_t read = 0;
    state->Input.OnRead = [&read](int n) { read += n; };
    // The caller forces the result to the disk once it is written: the bytes written so far are
    // sent on their way every few megabytes, so that little is left to wait for then.
    int64_t sent = 0;
    const int outFd = ::fileno(out.get());
    state->OnPage = [this, &read, &sent, outFd] {
        SplitProgress(read);
        if (read - sent >= (int64_t {4} << 20)) {
            sent = read;
            (void)::sync_file_range(outFd, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    };
    state->Input.In = in.get();
    state->Out = out.get();
    state->First = first;
    state->Last = last;
    TOggCutOut result = oggcut_cut_out(*state);
    std::string text = state->Input.Errors.Text();
    // A read or write that failed is a failure of the file, whatever the pass made of it: never a
    // section unsuited to the pass, nor a cut that ended early at what looked like the input's end.
    if (state->Input.Errors.SystemError() != 0)
        result = TOggCutOut::Failed;
    struct stat after {};
    if (result == TOggCutOut::Done && (::fstat(::fileno(in.get()), &after) != 0 || !Unchanged(opened, after))) {
        text += "Input changed while it was read\n";
        result = TOggCutOut::Failed;
    }
    samples = state->Samples;
    const bool damaged = state->Input.Damaged;
    int error = state->Input.Errors.SystemError();
    const std::string failed = WithFailedFile(std::string(), error, in.get(), source, {{out.get(), &output}});
    state.reset();
    if (!CloseOutput(out, error) && result == TOggCutOut::Done) {
        text += "Error writing output file " + output + "\n";
        result = TOggCutOut::Failed;
    }
    if (result == TOggCutOut::Failed)
        DoErrorMsg(damaged ? std::string(DamagedInput)
                           : text + "Processing failed" + (failed.empty() ? SystemSaysText(error) : failed));
    in.reset();
    DoSplitEnd();
    return result;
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
    BufferedFile firstFile(OwnFiles::OpenStream(list[0], "rb"), total);
    FilePtr &first = firstFile.File;
    if (!first) {
        DoErrorMsg(CouldNotOpen(list[0], "reading"));
        return false;
    }
    BufferedFile outFile(CreateOutput(output), total);
    FilePtr &out = outFile.File;
    if (!out) {
        DoErrorMsg(CouldNotOpen(output, "writing"));
        return false;
    }
    fseeko(first.get(), 0, SEEK_END);
    const std::string firstName = list[0];
    list[0] = std::to_string(ftello(first.get()));
    fseeko(first.get(), 0, SEEK_SET);

    DoMergeBegin(total);
    auto state = oggcut_new_join();
    oggcut_register_join(*state, [this](int count) { DoMergeProgress(count); });
    OggStream stream;
    bool ok = true;
    std::string text;
    for (int j = 1; j < list.Count(); ++j) {
        BufferedFile nextFile(OwnFiles::OpenStream(list[j], "rb"), total);
        FilePtr &next = nextFile.File;
        if (!next) {
            text = CouldNotOpen(list[j], "reading");
            ok = false;
            break;
        }
        oggcut_set_join_files(*state, j == 1 ? first.get() : out.get(), next.get(), out.get(), j == list.Count() - 1);
        // A read that failed ends an input as its end does: the join fails then, never a shorter file.
        if (oggcut_join_step(*state, stream) != 0 || state->Input.Errors.SystemError() != 0) {
            // The first input is read in the first step only.
            text = oggcut_error_text(*state) + "Processing failed"
                   + WithFailedFile(std::string(), state->Input.Errors.SystemError(), next.get(), list[j],
                                    {{first.get(), &firstName}, {out.get(), &output}});
            ok = false;
            break;
        }
        if (std::fflush(out.get()) != 0) {
            text = "Error writing output file " + output + "\nProcessing failed." + SystemSaysText(errno);
            ok = false;
            break;
        }
        list[j] = std::to_string(ftello(out.get()));
        if (j == 1)
            first.reset();
    }
    state.reset();
    first.reset();
    int closeError = 0;
    if (!CloseOutput(out, closeError) && ok) {
        text = "Error writing output file " + output + "\nProcessing failed." + SystemSaysText(closeError);
        ok = false;
    }
    if (!ok)
        DoErrorMsg(text);
    DoMergeEnd();
    return ok;
}
