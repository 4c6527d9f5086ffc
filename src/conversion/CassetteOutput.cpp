#include "conversion/CassetteOutput.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/ConverterReport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t MacTrailerSize = 8;

void PutLE32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutLE64(std::vector<uint8_t> &out, uint64_t v)
{
    PutLE32(out, uint32_t(v));
    PutLE32(out, uint32_t(v >> 32));
}

// MCC directories carry versions 1 and 2; any other wish is taken as 1. Rates above the 16-bit
// field need version 2.
int McVersion(const TCassetteFormat &format)
{
    if (format.SampleRate > 0xFFFF)
        return 2;
    return format.MCCFileVersion == 2 ? 2 : 1;
}

struct OpenCodes {
    const char *ExistingCode, *ExistingLog, *NewCode, *NewLog;
};
const OpenCodes MacCodes = {"151", "[ACMConvert]: Import1: Cannot Open File: ", "152",
                            "[ACMConvert]: Import2: Cannot Open File: "};
const OpenCodes DirCodes = {"153", "[ACMConvert]: Import3: Cannot Open File: ", "154",
                            "[ACMConvert]: Import4: Cannot Open File: "};

} // namespace

TCassetteOutput::~TCassetteOutput()
{
    if (FStream)
        Abandon();
}

std::vector<uint8_t> TCassetteOutput::NewDirectoryHead(TCassetteKind kind, const TCassetteFormat &format)
{
    const uint32_t base = uint32_t(format.Channels) << 24 | uint32_t(format.Bits) << 16;
    std::vector<uint8_t> head;
    PutLE32(head, Cassette::DIRECTORY_MAGIC);
    if (kind == TCassetteKind::MDC) {
        PutLE32(head, base + (format.SampleRate & 0xFFFF));
    } else if (McVersion(format) == 2) {
        PutLE32(head, base + 0x20000000u);
        PutLE32(head, format.SampleRate);
    } else {
        PutLE32(head, base + format.SampleRate + 0x10000000u);
    }
    return head;
}

bool TCassetteOutput::Open(TCassetteKind kind, const std::string &fileName, const TCassetteFormat &format,
                           const TCassetteDirectory *existing, TConverterReport &failure)
{
    Close();
    FKind = kind;
    FFormat = format;
    FFileName = fileName;
    FOldTail.clear();
    FSectionCount = 0;
    FOldVersion = kind == TCassetteKind::MDC ? 0 : McVersion(format);
    FExisted = FileExists(fileName);
    const OpenCodes &codes = kind == TCassetteKind::MAC ? MacCodes : DirCodes;
    const char *code = FExisted ? codes.ExistingCode : codes.NewCode;
    const std::string log = std::string(FExisted ? codes.ExistingLog : codes.NewLog) + fileName;
    // The 16-bit rate field of an MDC word has no room for higher rates.
    const bool formatFits = kind != TCassetteKind::MDC || format.SampleRate <= 0xFFFF;
    const bool directoryKnown = kind == TCassetteKind::MAC || !FExisted || existing != nullptr;
    if (!formatFits || !directoryKnown) {
        failure = {formatFits ? 10 : 20, fileName, code, log};
        return false;
    }
    try {
        if (!FExisted) {
            FStream = std::make_unique<TFileStream>(fileName, fmCreate);
            FAudioStart = 0;
            return true;
        }
        FStream = std::make_unique<TFileStream>(fileName, fmOpenReadWrite | fmShareDenyWrite);
        const int64_t size = FStream->GetSize();
        if (kind == TCassetteKind::MAC) {
            FAudioStart = std::max<int64_t>(0, size - int64_t(MacTrailerSize));
            FOldTail.resize(static_cast<size_t>(size - FAudioStart));
            FStream->SetPosition(FAudioStart);
            FStream->ReadBuffer(FOldTail.data(), static_cast<int64_t>(FOldTail.size()));
        } else {
            if (existing->MarkerPos < 0 || existing->MarkerPos > size) {
                Close();
                failure = {10, fileName, code, log};
                return false;
            }
            FAudioStart = existing->MarkerPos;
            FOldTail = existing->Bytes;
            FSectionCount = existing->ValidCount();
            FOldVersion = existing->Version;
        }
        FStream->SetPosition(FAudioStart);
        return true;
    } catch (const EStreamError &e) {
        Close();
        failure = {10, fileName, code, log, e.ErrorCode};
        return false;
    }
}

bool TCassetteOutput::WriteAudio(const void *data, int64_t count)
{
    if (!FStream)
        return false;
    // A write that moves part of the bytes goes on with the rest, so that a refusal is the
    // system's own answer and leaves its reason in errno.
    const auto *p = static_cast<const uint8_t *>(data);
    while (count > 0) {
        const int64_t n = FStream->Write(p, count);
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // a write that takes nothing has found no room
            return false;
        }
        p += n;
        count -= n;
    }
    return true;
}

bool TCassetteOutput::Finish(const std::string &title)
{
    if (!FStream)
        return false;
    try {
        const int64_t end = FStream->GetPosition();
        std::vector<uint8_t> tail;
        if (FKind == TCassetteKind::MAC) {
            PutLE32(tail, Cassette::DIRECTORY_MAGIC);
            PutLE32(tail, FFormat.SampleRate);
        } else {
            uint32_t number = 1;
            int64_t start = 0;
            if (FExisted) {
                tail = FOldTail;
                number = static_cast<uint32_t>(FSectionCount + 1);
                start = FAudioStart;
            } else {
                tail = NewDirectoryHead(FKind, FFormat);
            }
            PutLE32(tail, number);
            // The entry takes the layout of the directory it joins.
            const bool wide = FExisted ? FOldVersion != 0 : FKind == TCassetteKind::MCC;
            if (wide) {
                PutLE64(tail, uint64_t(start));
                PutLE64(tail, uint64_t(end));
            } else {
                if (end > int64_t(UINT32_MAX))
                    throw EWriteError(SWriteError);   // a 32-bit entry cannot reach the audio's end
                PutLE32(tail, uint32_t(start));
                PutLE32(tail, uint32_t(end));
            }
            std::string field = title.substr(0, Cassette::TITLE_SIZE);
            field.resize(Cassette::TITLE_SIZE, '\0');
            tail.insert(tail.end(), field.begin(), field.end());
        }
        // Every write went to the file system at once and was checked there; the working
        // cassette is not forced to the disk, which would make the import wait for all of it.
        FStream->WriteBuffer(tail.data(), static_cast<int64_t>(tail.size()));
        FStream.reset();
        return true;
    } catch (const EStreamError &e) {
        Abandon();
        errno = e.ErrorCode; // the refused write's reason, for the failure's box
        return false;
    }
}

void TCassetteOutput::Abandon()
{
    if (!FStream)
        return;
    if (!FExisted) {
        Close();
        DeleteFile(FFileName);
        return;
    }
    try {
        FStream->SetSize(FAudioStart);
        FStream->SetPosition(FAudioStart);
        FStream->WriteBuffer(FOldTail.data(), static_cast<int64_t>(FOldTail.size()));
        FStream->Flush();
    } catch (const EStreamError &) {
        // Nothing more can be done for the file; the pass reports its own failure.
    }
    Close();
}

void TCassetteOutput::Close() { FStream.reset(); }
