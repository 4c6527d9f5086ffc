// The open document's access to its working audio: its kind, the current section's range and
// durations, the streams on the working cassette or footer and the section files, reading and
// writing audio.
#include "recorder/LectureDocument.h"

#include <cerrno>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "recorder/ByteOrder.h"
#include "recorder/DocumentAudio.h"
#include "recorder/LectureFile.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>

// Works the flag out anew on each call, as the kind or the lecture file may have changed since.
// For a kind still unknown it opens CurrentKIVFile, so it costs a file read, and it may set
// FOggQuality as a side effect. A ctPCM document matches neither branch and keeps false.
bool LectureDocument::CassTypeIsVorbis()
{
    FCassTypeIsVorbis = false;
    if (FCassType == ctOgg) {
        FCassTypeIsVorbis = true;
    } else if (FCassType == ctUnknown) {
        if (FileExists(CurrentKIVFile)) {
            try {
                TFileStream file(CurrentKIVFile, fmOpenRead | fmShareDenyNone);
                uint8_t head[8] = {};
                const int64_t got = file.Read(head, 8);
                FCassTypeIsVorbis = IsOggDocumentHead(head, got);
                // A head that begins with the directory marker carries the format word in bytes 4
                // to 7, and the quality comes from there. A head that begins "OggS" has no such
                // word, so FOggQuality stays as it was.
                if (FCassTypeIsVorbis && std::string(reinterpret_cast<char *>(head), 4) != "OggS")
                    FOggQuality = DecodeFormatWord(GetLE32(head + 4), NewOggQuality()).OggQuality;
            } catch (const std::exception &) {
                FCassTypeIsVorbis = false;
            }
        } else {
            FCassTypeIsVorbis = NewDocumentIsOgg();
        }
    }
    return FCassTypeIsVorbis;
}

// A compressed section has a file of its own and so starts at 0. FMessageStart counts only for
// PCM, where sections share one cassette.
int64_t LectureDocument::GetMessageStart() { return CassTypeIsVorbis() ? 0 : FMessageStart; }

void LectureDocument::SetMessageStart(int64_t value) { FMessageStart = value; }

int64_t LectureDocument::GetMessageEnd()
{
    // Asked of the disk each time, so the end follows the section file as it grows. A negative
    // size counts as 0, as does having no current section.
    if (CassTypeIsVorbis())
        return FMessageNumber > 0 ? std::max<int64_t>(0, FileSizeOf(SectionTempFileName(FMessageNumber))) : 0;
    return FMessageEnd;
}

void LectureDocument::SetMessageEnd(int64_t value) { FMessageEnd = value; }

// Keeps the position both in bytes and in seconds from the section's start. At 176400 bytes a
// second, a PCM value 441000 bytes past the start gives 2.5.
void LectureDocument::SetOpenCassPos(int64_t value)
{
    FOpenCassPos = value;
    FLastWaveOutPos = 0;
    if (CassTypeIsVorbis())
        FOpenCassSeconds = VorbisRawBytesToSeconds(value - GetMessageStart());
    else
        FOpenCassSeconds = OneSecondBytes() > 0 ? static_cast<double>(value - GetMessageStart()) / OneSecondBytes() : 0.0;
}

int64_t LectureDocument::MessageDuration()
{
    if (CassTypeIsVorbis())
        return static_cast<int64_t>(VorbisRawBytesToSeconds(GetMessageEnd()));
    return DocumentMath::PcmSeconds(GetMessageEnd() - GetMessageStart(), OneSecondBytes());
}

int64_t LectureDocument::MessagePosition()
{
    // A compressed position already counts from the start of the section's file, while a PCM
    // position is an offset in the cassette and needs the start taken off.
    if (CassTypeIsVorbis())
        return static_cast<int64_t>(VorbisRawBytesToSeconds(GetCurrentPos()));
    return DocumentMath::PcmSeconds(GetCurrentPos() - GetMessageStart(), OneSecondBytes());
}

// The average number of file bytes per second of sound, kept until FVorbisRawBytesStale is set
// again: 480000 bytes over 30 seconds give 16000. Measuring replaces the shared stream with one on
// the working audio, so a caller must not count on a stream it had open before, such as the one on
// the footer.
double LectureDocument::VorbisOneSecondRawBytes()
{
    if (!FVorbisRawBytesStale)
        return FVorbisOneSecondRawBytes;
    IOggSectionProbe &probe = OggSectionProbe::Current();
    FVorbisOneSecondRawBytes = 0.0;
    if (!probe.Available())
        return 0.0; // stays stale: measured once the Ogg component can
    CloseCassetteStream();
    int64_t raw = 0;
    double seconds = 0;
    // A failed measure or a length of zero seconds leaves the value 0 and the flag stale, so the
    // next call measures again.
    if (probe.Totals(GetFTmpCassetteFileName(), raw, seconds) && seconds != 0) {
        FVorbisOneSecondRawBytes = static_cast<double>(raw) / seconds;
        FVorbisRawBytesStale = false;
    }
    // A measure that failed leaves its reason in errno for the caller to tell, past the reopening.
    const int error = errno;
    OpenCassetteStream(GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
    errno = error;
    return FVorbisOneSecondRawBytes;
}

double LectureDocument::VorbisRawBytesToSeconds(int64_t raw)
{
    return DocumentMath::VorbisRawBytesToSeconds(raw, VorbisOneSecondRawBytes());
}

int64_t LectureDocument::PcmBytesToVorbisRawBytes(int64_t bytes)
{
    return DocumentMath::PcmBytesToVorbisRawBytes(bytes, OneSecondBytes(), VorbisOneSecondRawBytes());
}

int64_t LectureDocument::GetStreamPosition64(TStream &stream) const { return stream.Seek(0, soCurrent); }

int64_t LectureDocument::SeekStream64(TStream &stream, int origin, int64_t offset) const
{
    return stream.Seek(offset, static_cast<TSeekOrigin>(origin));
}

// Finds the size by seeking to the end, then puts the stream back where the caller had it.
int64_t LectureDocument::GetStreamSize64(TStream &stream) const
{
    const int64_t position = stream.Seek(0, soCurrent);
    const int64_t size = stream.Seek(0, soEnd);
    stream.Seek(position, soBeginning);
    return size;
}

void LectureDocument::OpenFooterStream()
{
    if (!CassTypeIsVorbis())
        return;
    FTmpFooterFileName = WorkingFiles::Footer(FTempFolder);
    CloseCassetteStream();
    OpenCassetteStream(FTmpFooterFileName, fmOpenReadWrite | fmShareDenyWrite);
}

void LectureDocument::OpenSectionStream()
{
    // Tests the flag as the last CassTypeIsVorbis call left it, without working it out again.
    if (!FCassTypeIsVorbis)
        return;
    CloseCassetteStream();
    OpenCassetteStream(GetFTmpCassetteFileName(), fmOpenReadWrite | fmShareDenyWrite);
}

void LectureDocument::WriteAudioData(const void *data, int64_t length)
{
    // Compressed audio is encoded by the transport's Ogg recording session into the section
    // file; the shared stream never takes PCM bytes for it.
    if (CassTypeIsVorbis())
        throw EWriteError(SWriteError);
    // Throws rather than returning, so that recorded audio is not dropped unnoticed.
    if (!FCassetteStream)
        throw EWriteError(SWriteError);
    FCassetteStream->WriteBuffer(data, length);
}

int64_t LectureDocument::ReadAudioData(void *buffer, int64_t count)
{
    if (CassTypeIsVorbis() || !FCassetteStream)
        return 0; // compressed sections play from the transport's decoded blocks
    return FCassetteStream->Read(buffer, count);
}

void LectureDocument::PrepareNextPlayBlock(bool)
{
    if (CassTypeIsVorbis() || !FCassetteStream)
        return;
    // The last block is cut to what is left of the section: end 5000 and position 4000 leave 1000
    // bytes. A position past the end gives 0, not a negative size.
    const int64_t left = GetMessageEnd() - FCassetteStream->GetPosition();
    FPlayBlockSize = left <= PLAY_BLOCK_SIZE ? static_cast<int32_t>(std::max<int64_t>(left, 0)) : PLAY_BLOCK_SIZE;
}

bool LectureDocument::IsAudioEmpty() const { return !FCassetteIn || FSectionCount <= 0; }

std::string LectureDocument::GetFTmpCassetteFileName()
{
    if (!CassTypeIsVorbis()) {
        FTmpCassetteFileName = WorkingFiles::Cassette(FTempFolder);
        return FTmpCassetteFileName;
    }
    if (FMessageNumber > 0) {
        FTmpCassetteFileName = SectionTempFileName(FMessageNumber);
        return FTmpCassetteFileName;
    }
    FTmpCassetteFileName = SectionTempFileName(1);
    // Only a missing file is created, since fmCreate would empty one that is there. A failed
    // creation is passed over here and the name is returned all the same.
    if (!FileExists(FTmpCassetteFileName)) {
        try {
            TFileStream create(FTmpCassetteFileName, fmCreate);
        } catch (const std::exception &) {
        }
        WorkingFiles::HideFile(FTmpCassetteFileName);
    }
    return FTmpCassetteFileName;
}

std::string LectureDocument::SectionTempFileName(int n) const { return WorkingFiles::SectionFile(FTempFolder, n); }

// Adds no separator, so FTempFolder has to end in one.
std::string LectureDocument::InWorkingFolder(const std::string &name) const { return FTempFolder + name; }

uint32_t LectureDocument::DocumentFormatWord()
{
    // The kind is asked first because that call may update FOggQuality, which goes into the word.
    if (CassTypeIsVorbis())
        return MakeOggFormatWord(FOggQuality, static_cast<uint32_t>(FSampleRate));
    return MakePcmFormatWord(CassChannels, CassBits, static_cast<uint32_t>(FSampleRate));
}

// On success the stream stands just past the four marker bytes, where the format word begins. On
// failure word is 0 for PCM, but for Ogg it holds whatever four bytes were read.
bool LectureDocument::SeekFooterMagic(TStream &stream, uint32_t &word)
{
    uint8_t bytes[4] = {};
    if (CassTypeIsVorbis()) {
        stream.Seek(0, soBeginning);
        word = stream.Read(bytes, 4) == 4 ? GetLE32(bytes) : 0;
        return word == DIRECTORY_MAGIC;
    }
    const int64_t size = stream.GetSize();
    const int64_t pos = FindDirectoryMagic(stream, size, DIRECTORY_SCAN_LIMIT, true);
    if (pos < 0) {
        word = 0;
        return false;
    }
    stream.Seek(pos + 4, soBeginning);
    word = DIRECTORY_MAGIC;
    return true;
}

bool LectureDocument::WorkingAudioPresent()
{
    // For compressed audio the footer alone decides; the section files are not looked at.
    return FileExists(CassTypeIsVorbis() ? WorkingFiles::Footer(FTempFolder) : WorkingFiles::Cassette(FTempFolder));
}
