#pragma once
// The cassette outputs of a conversion pass: MAC (raw audio and an 8-byte trailer: marker and
// sample rate), MDC and MCC (audio, then a directory). A new file is created; an existing one is
// opened at its trailer or directory so that the new audio overwrites it, and Finish writes the
// old directory back after the audio with one entry more. An output that is abandoned (a failed
// pass) or whose finishing fails puts the file back as it was: an appended file gets its old
// trailer or directory again at its old place, a new file is removed.
#include "conversion/CassetteDirectory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TFileStream;
struct TConverterReport;

enum class TCassetteKind { MAC, MDC, MCC };

// The output format and, for a new MCC file, the directory version to write (1 or 2).
struct TCassetteFormat {
    int Channels = 1;
    int Bits = 8;
    uint32_t SampleRate = 11025;
    int MCCFileVersion = 1;
};

class TCassetteOutput {
public:
    TCassetteOutput() = default;
    ~TCassetteOutput();
    TCassetteOutput(const TCassetteOutput &) = delete;
    TCassetteOutput &operator=(const TCassetteOutput &) = delete;

    // Opens or creates the file. An existing MDC or MCC file needs its directory (read with
    // ReadImportTarget). Failures fill failure ("151" to "154"); an MDC file at a rate above
    // 65535 Hz, which its format word cannot carry, is refused as a format not supported.
    bool Open(TCassetteKind kind, const std::string &fileName, const TCassetteFormat &format,
              const TCassetteDirectory *existing, TConverterReport &failure);
    bool Existed() const { return FExisted; }
    // Writes converted audio; false when not all of it was written (errno holds why).
    bool WriteAudio(const void *data, int64_t count);
    // Writes the trailer or the directory (with the new entry and its title) and closes. False
    // when that cannot be written; the file is then put back as it was.
    bool Finish(const std::string &title);
    // Closes after a failure and puts the file back as it was.
    void Abandon();

    // The directory head of a new MDC or MCC file: marker, format word and, in version 2, the
    // rate. A rate above 65535 needs version 2, which an MCC file then gets.
    static std::vector<uint8_t> NewDirectoryHead(TCassetteKind kind, const TCassetteFormat &format);

private:
    void Close();

    TCassetteKind FKind = TCassetteKind::MAC;
    TCassetteFormat FFormat;
    std::string FFileName;
    std::unique_ptr<TFileStream> FStream;
    bool FExisted = false;
    int64_t FAudioStart = 0;            // where the new audio begins
    std::vector<uint8_t> FOldTail;      // the old trailer or directory, as stored
    int FSectionCount = 0;              // valid entries of the old directory
    int FOldVersion = 0;
};
