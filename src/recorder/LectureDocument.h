#pragma once
// The open lecture document: its format, its sections and the current one, the position, the
// lock, the working folder with its working files, the shared stream on the working audio (awake
// while it is open, asleep otherwise) and the states of the transport buttons. The main window
// owns the one document; the transport, the container glue, the directory reader and the notes
// work on it by reference, so no class keeps a copy of this state. Changes made through the
// methods below are announced with Changed().
#include "platform/AudioFormat.h"
#include "recorder/TransportButtons.h"

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TFileStream;
class SectionDirectory;

enum TCassType { ctUnknown, ctPCM, ctOgg };

class LectureDocument : public QObject {
    Q_OBJECT

public:
    LectureDocument();
    ~LectureDocument() override;

    // ---- format ----
    TCassType FCassType = ctUnknown;
    bool FCassTypeIsVorbis = false;
    int32_t FSampleRate = 44100;
    int32_t FPlayRate = 44100;
    int32_t CassChannels = 2;
    int32_t CassBits = 16;
    int32_t FOggQuality = 3;
    TWaveFormat Format() const { return {CassChannels, FSampleRate, CassBits}; }
    void SetFormat(const TWaveFormat &format);
    int32_t OneSecondBytes() const;

    // ---- sections ----
    int32_t FSectionCount = 0;
    int32_t FMessageNumber = 0;
    int64_t FMessageStart = 0;
    int64_t FMessageEnd = 0;
    std::string FSectionName;
    // Recording into the document is refused (its directory was found irregular).
    bool FCassetteLocked = false;
    // Makes section number current with its range; the neighbour buttons follow.
    void SetSection(int32_t number, int64_t start, int64_t end);
    // No section is current: number, range, position and name are cleared and the lock lifted.
    void ClearSections();

    // ---- position ----
    int64_t FCurrentPosBase = 0;
    int64_t FCurrentPosDelta = 0;
    int64_t FOggReadPos = 0;
    int64_t FOpenCassPos = 0;
    double FOpenCassSeconds = 0;
    int32_t FLastWaveOutPos = 0;
    int32_t FPlayBlockSize = 0;
    bool FVorbisRawBytesStale = true;
    double FVorbisOneSecondRawBytes = 0;
    int64_t GetCurrentPos() const { return FCurrentPosBase + FCurrentPosDelta; }
    void SetCurrentPos(int64_t value);

    // ---- the document as a whole ----
    bool FCassetteIn = false;
    bool FModified = false;
    bool FBusy = false; // a long file operation runs; transport commands wait
    std::string CurrentKIVFile;
    std::string FTickerDocText;
    void SetModified(bool value);

    // ---- working folder and files ----
    std::string FTempFolder;
    std::string FTmpCassetteFileName, FTmpFooterFileName, FTmpRTFFileName, FTmpInsertFileName;
    // The working folder ending in "/".
    std::string WorkingFolder() const;
    // Names the working files of the working folder.
    void NameWorkingFiles();
    // Bytes of the notes part files of the document (the size limit counts them).
    int64_t NotesSize() const;

    // ---- the shared stream on the working audio ----
    std::unique_ptr<TFileStream> FCassetteStream;
    bool FSleep = true;
    bool OpenCassetteStream(const std::string &path, uint16_t mode);
    void CloseCassetteStream();
    bool GetSleep() const { return FSleep && FCassetteIn; }

    // ---- the section directory of the working audio ----
    // Reads the directory from the shared stream: an Ogg footer file whole, or the directory at
    // the end of the PCM cassette (directoryPos receives its offset). nullopt when the stream is
    // closed, the directory is damaged, or an Ogg footer names a rate the format cannot hold.
    std::optional<SectionDirectory> ReadWorkingDirectory(bool ogg, int64_t &directoryPos);
    // Takes over a directory read from the working audio: the format from its word, the section
    // count, the lock (irregular entries, or PCM ranges beyond audioEnd) and the first live
    // section as the current one, its range clamped to the audio. Returns the index of that entry,
    // or -1 when the document has no current section.
    int TakeDirectory(const SectionDirectory &directory, bool ogg, int64_t audioEnd, int32_t newOggQuality);

    // ---- the transport buttons ----
    TTransportButtons Buttons;
    // Announces a change of the button states made through Buttons.
    void ButtonsChanged() { emit Changed(); }

signals:
    void Changed();
};
