// RIFF chunk handling, WAV frame streams and the WAV header reader on crafted and real files.
#include "WavFixtures.h"
#include "base/Exceptions.h"
#include "conversion/Waveio.h"
#include "conversion/riff/RawWavFile.h"
#include "conversion/riff/RiffFile.h"
#include "fakes/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace wav;

namespace {

// Opens the bytes as a wave stream and returns the message of the exception thrown by the
// constructor. An empty string means that the open succeeded, so a case that should fail but does
// not shows up as a message mismatch.
std::string OpenError(const Bytes &file)
{
    try {
        TMemoryWaveStream stream(file.data(), static_cast<int64_t>(file.size()), nullptr);
    } catch (const Exception &e) {
        return e.Message();
    }
    return "";
}

const Bytes kFmt16 = Fmt(1, 1, 22050, 16);

} // namespace

TEST(WaveStream, CraftedHeadersGiveTheirMessages)
{
    Bytes nonPcmLongExtra = Fmt(0x11, 1, 22050, 4, 256);
    Put16(nonPcmLongExtra, 40); // claims 40 extra bytes in an 18-byte chunk
    Bytes truncatedFmt = PcmWav({});
    // Leaves 10 of the 16 fmt bytes: 12 bytes of RIFF header and 8 of chunk header come first.
    truncatedFmt.resize(30);
    Bytes noAlign = kFmt16;
    // Block align sits at offset 12 of the fmt data, after the tag, channels, rate and byte rate
    // (2 + 2 + 4 + 4). Frame counts are found by dividing by it, so 0 must be refused.
    noAlign[12] = noAlign[13] = 0;
    // A third argument to Chunk declares a size other than that of the bytes given, which makes
    // the chunks that run past the file. Several cases share a message, so the name is printed to
    // tell them apart.
    const struct {
        const char *name;
        Bytes file;
        const char *message;
    } cases[] = {
        {"empty", {}, "Invalid multimedia file!"},
        {"list first", Riff({Chunk("fmt ", kFmt16)}, "INFO"), "Not a wave file!"},
        {"other chunk first", Chunk("JUNK", Bytes(20)), "Not a wave file!"},
        {"avi", Riff({}, "AVI "), "Not a wave file!"},
        {"no fmt", Riff({Chunk("data", Bytes(8))}), "Couldn't find 'fmt' chunk!"},
        {"fmt of 14 bytes", Riff({Chunk("fmt ", Bytes(kFmt16.begin(), kFmt16.begin() + 14)), Chunk("data", {})}),
         "Abnormal 'fmt' size!"},
        {"fmt cut by the end of the file", truncatedFmt, "Error reading 'fmt' chunk!"},
        {"extra size past the chunk", Riff({Chunk("fmt ", nonPcmLongExtra), Chunk("data", Bytes(256))}),
         "Error reading 'waveformatex'!"},
        {"block align 0", Riff({Chunk("fmt ", noAlign), Chunk("data", Bytes(8))}), "Error reading 'fmt' chunk!"},
        {"fmt size past the file", Riff({Chunk("fmt ", kFmt16, 4000)}), "Error ascending from 'fmt' chunk!"},
        {"no data", Riff({Chunk("fmt ", kFmt16)}), "Error seeking data!"},
        {"chunk before data lies", Riff({Chunk("fmt ", kFmt16), Chunk("LIST", Bytes(4), 100000), Chunk("data", Bytes(4))}),
         "Error seeking data!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenError(c.file), c.message) << c.name;
}

TEST(WaveStream, ReadsOnlyTheDataChunkAndNeverPastTheFile)
{
    // 100 frames of mono 16-bit audio, 200 bytes. Size, Read and Seek all count in frames, so the
    // 400-byte buffer below has room for the 200 frames asked for.
    const Bytes audio = Sine16(22050, 1, 100);
    // A LIST chunk after the data is not audio; a data chunk that claims more than the file holds
    // gives what is there.
    const Bytes withTrailer = Riff({Chunk("fmt ", kFmt16), Chunk("LIST", Bytes(30)), Chunk("data", audio),
                                    Chunk("LIST", Bytes(64, 0x7F))});
    Bytes lying = PcmWav(audio);
    lying[40] = 0x00, lying[41] = 0x00, lying[42] = 0x10; // data size 1 MiB

    // The cast gives both list elements the same pointer type; withTrailer is const and lying is
    // not, and the list's type could not be deduced from a mixture.
    for (const Bytes *file : {&withTrailer, static_cast<const Bytes *>(&lying)}) {
        TMemoryWaveStream stream(file->data(), static_cast<int64_t>(file->size()), nullptr);
        EXPECT_EQ(stream.Size(), 100);
        Bytes read(400);
        EXPECT_EQ(stream.Read(read.data(), 200), 100); // asks past the end: only what remains
        read.resize(200);
        EXPECT_EQ(read, audio);
        EXPECT_EQ(stream.Read(read.data(), 10), 0);
        // Origin 2 counts from the end, so 100 - 10 gives 90. A position before the start is an
        // error and is not clamped to 0.
        EXPECT_EQ(stream.Seek(-10, 2), 90);
        EXPECT_THROW(stream.Seek(-1, 0), Exception);
    }
}

TEST(WaveStream, WrittenFileHasAnEighteenByteFmtAndItsSizes)
{
    TempDir dir;
    const std::string path = dir.file("out.wav");
    const Bytes audio = Sine16(8000, 2, 333);
    {
        const TACMWaveFormat pcm = TACMWaveFormat::Pcm(8000, 2, 16, 0);
        TFileWaveStream out(QString::fromStdString(path), &pcm);
        EXPECT_EQ(out.Write(audio.data(), 300), 300);
        // Write takes frames while the pointer moves in bytes: 300 frames of 4 bytes put the
        // remaining 33 at offset 1200.
        EXPECT_EQ(out.Write(audio.data() + 1200, 33), 33);
        out.Close();
    }
    const Bytes file = ReadFile(path);
    // The header takes 46 bytes, 2 more than with a 16-byte fmt, so the data size is found at
    // offset 42 and the audio at 46.
    ASSERT_EQ(file.size(), 12 + 8 + 18 + 8 + audio.size());
    EXPECT_EQ(Get32(file, 4), file.size() - 8);
    EXPECT_EQ(Get32(file, 16), 18u);
    EXPECT_EQ(Get32(file, 42), audio.size());
    EXPECT_EQ(Bytes(file.begin() + 46, file.end()), audio);

    // Read back through the PCM reader: a PCM source is read directly, frame for frame.
    TFileWaveStream in(QString::fromStdString(path), nullptr);
    TPCMWaveReader reader(&in);
    EXPECT_EQ(reader.Size(), 333);
    reader.SetBufferLength(512);
    // The 512 asked for is raised to 20000, so callers should read the length back rather than
    // assume they got what they asked for.
    EXPECT_EQ(reader.BufferLength(), 20000);
    // Three of the 333 frames remain from here, so a request for 10 yields 3 frames, 12 bytes.
    reader.SetPosition(330);
    Bytes tail(40);
    EXPECT_EQ(reader.Read(tail.data(), 10), 3);
    EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 12), Bytes(audio.end() - 12, audio.end()));
    reader.SetPosition(0);
    // The last valid position is 332; one equal to the size is refused, unlike a read at the end,
    // which gives 0.
    EXPECT_THROW(reader.SetPosition(333), Exception);
}

// Compressed headers claiming the largest block: the reader's buffer is sized from what the file
// holds (here not one whole block, so no audio), not from the claim.
TEST(WaveReader, BuffersAreBoundedByWhatTheFileHolds)
{
    TempDir dir;
    const struct {
        const char *name;
        uint16_t tag, bits;
    } cases[] = {{"gsm", 0x31, 0}, {"ima", 0x11, 4}, {"msadpcm", 0x02, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The block align is 65535, the most its 16-bit field can hold. The two values appended
        // next are the extension's length, 2, and its 2 bytes of content.
        Bytes fmt = Fmt(c.tag, 1, 8000, c.bits, 65535);
        Put16(fmt, 2);
        Put16(fmt, 320);
        const std::string path = dir.file(std::string(c.name) + ".wav");
        // 300 bytes are less than one block of 65535, so the reader opens the file but has no
        // frames to give.
        WriteFile(path, Riff({Chunk("fmt ", fmt), Chunk("data", Bytes(300, 0x5A))}));
        TFileWaveStream in(QString::fromStdString(path), nullptr);
        TPCMWaveReader reader(&in);
        EXPECT_EQ(reader.Size(), 0);
        EXPECT_LE(reader.SourceBufferBytes(), 65535);
        Bytes out(4096);
        EXPECT_EQ(reader.Read(out.data(), 1000), 0);
    }
}

TEST(RiffFile, SizesAbove4GiBAreRefusedNotWrapped)
{
    TempDir dir;
    QFile file(QString::fromStdString(dir.file("big.wav")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    RiffFile riff(file);
    RiffChunk form{RiffId, 0, FourCC('W', 'A', 'V', 'E')};
    ASSERT_EQ(riff.CreateChunk(form, true), RiffStatus::Ok);
    RiffChunk data{FourCC('d', 'a', 't', 'a')};
    // The data chunk is opened inside the RIFF chunk, so chunks are closed from the inside out:
    // Ascend on data first, then on form.
    ASSERT_EQ(riff.CreateChunk(data), RiffStatus::Ok);
    // A write that would carry the RIFF size past 32 bits is refused (the file stays sparse).
    ASSERT_GE(riff.Seek(form.DataOffset + RiffFile::MaxChunkSize - 2, 0), 0);
    const char bytes[4] = {};
    EXPECT_EQ(riff.Write(bytes, 4), -1);
    EXPECT_EQ(riff.Write(bytes, 2), 2);
    EXPECT_EQ(riff.Ascend(data), RiffStatus::Ok);
    // Seeking past the limit is allowed; the refusal comes from Ascend, since the RIFF chunk would
    // then be one byte larger than its size field may state.
    EXPECT_EQ(riff.Seek(form.DataOffset + RiffFile::MaxChunkSize + 1, 0), form.DataOffset + RiffFile::MaxChunkSize + 1);
    EXPECT_EQ(riff.Ascend(form), RiffStatus::TooLarge);
}

TEST(RawWavFile, ErrorCodesAndDataExtent)
{
    TempDir dir;
    Bytes shortFmt = PcmWav({});
    // Keeps 8 of the 16 fmt bytes, after 20 bytes of headers.
    shortFmt.resize(28);
    Bytes shortData = PcmWav(Bytes(100, 1));
    shortData.resize(44 + 50);
    Bytes align0 = Fmt(1, 1, 22050, 16);
    align0[12] = align0[13] = 0;
    const Bytes extraChunks = Riff({Chunk("fmt ", kFmt16), Chunk("LIST", Bytes(26)), Chunk("data", Bytes(10, 7)),
                                    Chunk("LIST", Bytes(8))});
    // A code of 0 means success, and only then are head, offset and size compared. Head holds at
    // most the first 1024 bytes of audio, while size gives the full extent: 5000 data bytes give a
    // head of 1024 and a size of 5000. In the last case the offset adds up the RIFF header, the
    // fmt chunk, the LIST chunk of 8 + 26 bytes and the data header, 78 in all.
    const struct {
        const char *name;
        Bytes file;
        int code;
        size_t head;
        int64_t offset, size;
    } cases[] = {
        {"missing", {}, 101, 0, 0, 0},
        {"not riff", Chunk("LIST", Bytes(40)), 102, 0, 0, 0},
        {"riff of another form", Riff({Chunk("fmt ", kFmt16)}, "AVI "), 102, 0, 0, 0},
        {"no fmt", Riff({Chunk("data", Bytes(4))}), 103, 0, 0, 0},
        {"fmt reads short", shortFmt, 104, 0, 0, 0},
        {"no data", Riff({Chunk("fmt ", kFmt16), Chunk("LIST", Bytes(4))}), 105, 0, 0, 0},
        {"fmt lies past the file", Riff({Chunk("fmt ", kFmt16, 5000)}), 104, 0, 0, 0},
        {"data cut short", shortData, 0, 50, 44, 50}, // the declared size runs past the end
        {"block align 0", Riff({Chunk("fmt ", align0), Chunk("data", Bytes(10, 7))}), 107, 0, 0, 0},
        {"10 data bytes", PcmWav(Bytes(10, 3)), 0, 10, 44, 10},
        {"5000 data bytes", PcmWav(Bytes(5000, 3)), 0, 1024, 44, 5000},
        {"data after other chunks", extraChunks, 0, 10, 12 + 24 + 34 + 8, 10},
    };
    for (const auto &c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".wav");
        // Code 101 stands for a file that cannot be opened, so that case is never written to disk.
        if (c.code != 101)
            WriteFile(path, c.file);
        TACMWaveFormat format = TACMWaveFormat::Zero();
        RawWavData data;
        EXPECT_EQ(RawWavFile::Read(QString::fromStdString(path), format, data), c.code) << c.name;
        if (c.code)
            continue;
        EXPECT_EQ(data.Head.size(), c.head) << c.name;
        EXPECT_EQ(data.DataOffset, c.offset) << c.name;
        EXPECT_EQ(data.DataSize, c.size) << c.name;
        EXPECT_EQ(format.nSamplesPerSec, 22050u);
        EXPECT_EQ(format.nBlockAlign, 2);
    }
    // The text ends with "File: " so that the path can be put right after it.
    EXPECT_STREQ(RawWavFile::LogText(104), "[ReadRawWavFile]: Error reading format header. File: ");
}

TEST(RawWavFile, LongFmtChunkFillsOnlyTheRecord)
{
    TempDir dir;
    Bytes fmt = Fmt(0x55, 1, 22050, 0, 1);
    Put16(fmt, 300);
    // The chunk really holds the 300 extra bytes it claims, more than the format record has room
    // for, so the reader has to limit the copy to the record and skip the rest.
    fmt.resize(fmt.size() + 300, 0xAB);
    const std::string path = dir.file("long.wav");
    WriteFile(path, Riff({Chunk("fmt ", fmt), Chunk("data", Bytes(4))}));
    TACMWaveFormat format;
    RawWavData data;
    EXPECT_EQ(RawWavFile::Read(QString::fromStdString(path), format, data), 0);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_MPEGLAYER3);
    // The last byte of Extra is filled, so the copy used the whole record; finding the 4 data
    // bytes then shows that reading went on after the full fmt chunk.
    EXPECT_EQ(format.Extra.back(), 0xAB);
    EXPECT_EQ(data.Head.size(), 4u);
}
