#pragma once
// Streams of the class library: a common byte-stream interface, handle and file streams on
// POSIX descriptors with 64-bit positions, and a memory stream.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

// Open modes: low nibble is the access, high nibble the sharing wish.
inline constexpr uint16_t fmCreate = 0xFFFF;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

// The class library's plain event: the sender is the object that raised it.
using TNotifyEvent = std::function<void(void *sender)>;

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual int64_t Read(void *buffer, int64_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual int64_t Write(const void *buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(int64_t size) = 0;

    int64_t GetPosition() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    virtual int64_t GetSize();

    // Reads or writes exactly count bytes or raises EReadError / EWriteError.
    void ReadBuffer(void *buffer, int64_t count);
    void WriteBuffer(const void *buffer, int64_t count);
    // Copies count bytes (all from the start when count is 0) from source; returns the count.
    int64_t CopyFrom(TStream &source, int64_t count);
    // The file a failed read or write names in its error; empty for a stream on no named file.
    virtual std::string FileNameForErrors() const { return {}; }
};

// A stream on an open operating-system file descriptor; it does not own the descriptor.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    int Handle() const { return FHandle; }

protected:
    int FHandle = -1;
};

// A stream on a named file. Raises EFCreateError / EFOpenError with the path when it cannot.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string &fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;
    const std::string &FileName() const { return FFileName; }
    std::string FileNameForErrors() const override { return FFileName; }
    // Forces written bytes to the disk; raises EWriteError when the disk refuses.
    void Flush();

private:
    std::string FFileName;
};

// Opens a file by the class library's mode word; returns the descriptor or -1 (errno set). One
// of the program's own files (a "~$..." working file, a partial file) is opened, for reading
// too, through platform/OwnFiles: only when it is a regular file of this user reached without a
// symbolic link. Any other file (one the user chose, one a note names) is opened only when it is a
// regular file, and a FIFO is never waited on (errno ENXIO for what is not a file).
int OpenFileByMode(const std::string &fileName, uint16_t mode);

class TMemoryStream : public TStream {
public:
    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t size) override;
    void Clear() { FData.clear(); FPosition = 0; }
    const std::vector<uint8_t> &Data() const { return FData; }
    std::vector<uint8_t> &Data() { return FData; }
    void LoadFromFile(const std::string &fileName);
    void SaveToFile(const std::string &fileName);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};
