#pragma once
// What the import's steps share: their texts and limits, small whole-file helpers, the progress of
// one job and the decoder set-up.
#include "platform/UserInterface.h"
#include "recorder/SectionDirectory.h"

#include <cstdint>
#include <memory>
#include <string>

class IProgress;
class QWidget;
class TMvOggVorbis;
struct TOggStreamFacts;
struct TWaveFormat;

namespace ImportSteps {

inline constexpr const char *ImportingCaption = "Importing...";
inline constexpr const char *DecodingErrorCaption = "KIV (decoding error)";
inline constexpr const char *EncodingErrorCaption = "KIV (encoding error)";
inline constexpr const char *ConverterCaption = "Quorvel - MAC";
inline constexpr int CompletionMessage = 16;  // "Conversion Done! File %1 imported!"
inline constexpr int UnsupportedMessage = 20; // "File Format not Supported!"
inline constexpr int64_t CopyBlock = 64 * 1024;
inline constexpr int64_t WavHeaderSize = 44;
// Section ranges of a PCM directory are 32-bit.
inline constexpr int64_t MaxPcmOffset = 0xFFFFFFFFLL;
// The work files of an import, in the working folder.
inline constexpr const char *ImportWavName = "~$mvkiv_import.wav";
inline constexpr const char *ImportOggName = "~$mvkiv_import.ogg";

std::string ReadBytes(const std::string &name, int64_t from, int64_t to);
void WriteWholeFile(const std::string &name, const std::string &bytes);
// Cuts the file at size and appends tail: puts a cassette's directory back after its audio.
void PutTailBack(const std::string &name, int64_t size, const std::string &tail);
// Every complete entry of a directory ends with the title end mark where its title has room for
// it after the carriage return, as the readers of older documents expect.
void MarkTitleEnds(SectionDirectory &directory);
TSectionEntry NewEntry(int32_t n, int64_t start, int64_t end, const std::string &title);
// The text of a UTF-8 name in the 8-bit code page of section titles.
std::string TitleName(const std::string &utf8);
// The progress caption of a converter pass, by the title index the converter gives its begin event
// ("Copying..." for its copies, "Converting..." for a pass at rest, "Importing..." for the import
// pass itself).
const char *ConverterPassCaption(int titleIndex);

// Progress of one job through the user-interface services.
class ImportProgress {
public:
    explicit ImportProgress(QWidget *parent);
    ~ImportProgress();
    void Begin(int64_t maximum, const char *caption = ImportingCaption);
    void Position(int64_t position);
    void End();
    // The gauge colour of the jobs begun after it: blue (Ogg imports) unless the converter
    // reports its own.
    void SetColour(uint32_t colour) { FColour = colour; }

private:
    QWidget *FParent;
    uint32_t FColour = ProgressBlue;
    std::unique_ptr<IProgress> FProgress;
};

// The Ogg file an import reads for file, whose facts are given: file itself, or for a file that
// carries several streams at once its first Vorbis stream written alone into work (facts then
// become that stream's). Empty when that stream cannot be taken out.
std::string SingleOggStream(const std::string &file, const std::string &work, TOggStreamFacts &facts);

// True when file is a WAV file of 8- or 16-bit PCM samples in one or two channels, which the Ogg
// Vorbis component encodes as it is.
bool IsPlainPcmWav(const std::string &file);
// The sample frames of a WAV file's data, as far as the file holds them; -1 when it cannot be read.
int64_t WavFrames(const std::string &file);
// Converts a WAV file of any format the codec layer reads (PCM of any width, float, ADPCM, A-law,
// the extensible header, any number of channels) into a 16-bit PCM WAV file of at most two
// channels at its own rate; false with error set when it cannot be read or written.
bool ConvertWavToPcm16(const std::string &source, const std::string &target, ImportProgress &progress,
                       std::string &error);

// Sets ogg up to decode file into PCM of the given format, showing its progress and keeping its
// first error message; expected receives the PCM bytes the decode is to give.
void PrepareDecoder(TMvOggVorbis &ogg, const std::string &file, const TWaveFormat &format, ImportProgress &progress,
                    std::string &error, int64_t &expected);

} // namespace ImportSteps
