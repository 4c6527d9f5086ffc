#pragma once
// Sample-frame access to the "data" chunk of RIFF WAVE files. All positions and counts are in
// sample frames (blocks of the format's block align), not bytes. Failures raise the class
// library's Exception with the texts the program shows ("Not a wave file!", ...).
//
// TWaveStream reads or writes a WAVE file held by a RiffFile it does not own: given a format it
// writes a new file (RIFF "WAVE", an 18 + extra-size byte "fmt " chunk, then "data"); given none
// it checks the file and stands at the first data byte. Reading never goes past the data chunk
// (nor past the end of the file when the chunk claims more than the file holds). Close finishes a
// written file (chunk sizes filled in, flushed) and raises when that fails; the destructor closes
// too but swallows the error, so callers that must know call Close first.
// TFileWaveStream and TMemoryWaveStream supply the RiffFile for a file or a memory block.
// TPCMWaveReader reads any source a codec driver can decode as PCM, frame by frame.
#include "conversion/codec/AcmWaveFormat.h"
#include "conversion/riff/RiffFile.h"

#include <QString>
#include <memory>
#include <vector>

class CodecStream;
class QIODevice;

class TWaveStream {
public:
    TWaveStream(RiffFile *handle, const TACMWaveFormat *format);
    virtual ~TWaveStream();
    TWaveStream(const TWaveStream &) = delete;
    TWaveStream &operator=(const TWaveStream &) = delete;

    // Count frames; the result is the whole frames moved. "Error reading from file." /
    // "Error writing to file." on an I/O error.
    virtual int64_t Read(void *buffer, int64_t count);
    // Origin 0 from the first data byte, 1 from the current position, 2 from the end of the data;
    // returns the new position in frames; "Seeking to an invalid location in the file." when the
    // result would be negative.
    virtual int64_t Seek(int64_t offset, int origin);
    virtual int64_t Write(const void *buffer, int64_t count);

    int64_t GetPosition() { return Seek(0, 1); }
    void SetPosition(int64_t value) { Seek(value, 0); }

    // Finishes the file once: the data and RIFF chunks are closed (a written file gets its sizes)
    // and flushed. "Cannot ascend chunk." / "Cannot flush.".
    void Close();

    const TACMWaveFormat &Format() const { return FFormat; }
    int64_t Size() const { return FSize; }             // data length in frames (reading)
    int64_t DataOffset() const { return FDataOffset; }
    int64_t FactSamples() const { return FFactSamples; } // the "fact" sample count, -1 when none

protected:
    TWaveStream() = default;
    // What the constructor does; for subclasses that make their handle first.
    void Init(RiffFile *handle, const TACMWaveFormat *format);
    void CloseQuietly() noexcept;
    int64_t CheckMMIOWave();

private:
    void CreateWave(const TACMWaveFormat &format);
    void ReadFact();
    int64_t FrameBytes() const { return FFormat.nBlockAlign; }

    TACMWaveFormat FFormat = TACMWaveFormat::Zero();
    int64_t FDataOffset = 0;
    int64_t FDataBytes = 0;  // data bytes present (reading)
    int64_t FSize = 0;
    int64_t FFactSamples = -1;
    RiffFile *FHandle = nullptr;
    RiffChunk FDataChunk, FRiffChunk;
    bool FWriting = false;
    bool FClosed = false;
};

class TFileWaveStream : public TWaveStream {
public:
    // Reads fileName (format nullptr) or creates it for writing; "Can't open file stream.".
    TFileWaveStream(const QString &fileName, const TACMWaveFormat *format);
    ~TFileWaveStream() override;

private:
    std::unique_ptr<QIODevice> FDevice;
    std::unique_ptr<RiffFile> FRiff;
};

class TMemoryWaveStream : public TWaveStream {
public:
    // Reads a WAVE file held in memory (not copied; it must outlive the stream);
    // "Can't open memory stream.".
    TMemoryWaveStream(const void *memory, int64_t size, const TACMWaveFormat *format);
    ~TMemoryWaveStream() override;

private:
    std::unique_ptr<QIODevice> FDevice;
    std::unique_ptr<RiffFile> FRiff;
};

class TPCMWaveReader {
public:
    // The source is not owned. A PCM source is read directly; any other is decoded by the codec
    // driver that suggests a PCM format for it ("Can't suggest pcm format.", "Can't open acm
    // stream.", "Can't recommend an acm stream size.").
    explicit TPCMWaveReader(TWaveStream *source);
    ~TPCMWaveReader();
    TPCMWaveReader(const TPCMWaveReader &) = delete;
    TPCMWaveReader &operator=(const TPCMWaveReader &) = delete;

    // Up to count PCM frames from the current position; fewer at the end, 0 past it. A decoder
    // that yields nothing for a block ends the read there instead of waiting for frames.
    int64_t Read(void *buffer, int64_t count);
    int64_t GetPosition() const { return FPosition; }
    // "Position out of bounds." unless 0 <= value < Size() (or value is the current position).
    void SetPosition(int64_t value);
    int64_t Size() const { return FSize; }
    int BufferLength() const { return FBufferLength; }
    // Ignored when equal to the current value or below 1024.
    void SetBufferLength(int value);
    const TACMWaveFormat &PCMFormat() const { return FPCMFormat; }
    int64_t Ratio() const { return FRatio; }
    // The bytes one read of a compressed source takes at most (0 for a PCM source).
    int64_t SourceBufferBytes() const { return static_cast<int64_t>(FSrcBuffer.size()); }

private:
    void AllocBuffers();
    void DestroyBuffers();
    void ReadSamples(int64_t sourceFrame);
    int64_t PcmAlign() const { return FPCMFormat.nBlockAlign; }

    int64_t FPosition = 0;
    int64_t FSize = 0;
    int FBufferLength = 20000;
    TWaveStream *FSource = nullptr;
    TACMWaveFormat FPCMFormat = TACMWaveFormat::Zero();
    std::vector<uint8_t> FSrcBuffer;
    int64_t FSrcFrames = 0;
    std::unique_ptr<CodecStream> FStream;
    std::vector<uint8_t> FDstBuffer;
    int64_t FBufferFrames = 0;
    int64_t FRatio = 1;
    int64_t FBufferPos = 0;
    bool FBuffersAllocated = false;
};
