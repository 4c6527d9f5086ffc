#pragma once
// The open lecture document: its format, its sections and the current one, the position, the
// lock, the working folder with its working files, the shared stream on the working audio (awake
// while it is open, asleep otherwise) and the states of the transport buttons. The main window
// owns the one document; the transport, the container glue, the directory reader and the notes
// work on it by reference, so no class keeps a copy of this state. Changes made through the
// methods below are announced with Changed().
#include "platform/AudioFormat.h"
#include "platform/FileVersion.h"
#include "recorder/TransportButtons.h"
#include "recorder/WorkingFiles.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TFileStream;
class TStream;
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
    // The lecture file as this session last opened or saved it, with its stamp and checksum then:
    // a save that would replace a file changed since by another program asks first.
    std::string FKnownFile;
    std::optional<FileVersion> FKnownStamp;
    std::string FTickerDocText;
    void SetModified(bool value);

    // ---- working folder and files ----
    std::string FTempFolder;
    // The hold on the working files of FTempFolder: no other session uses them while it lasts.
    WorkingFiles::FolderLock FTempFolderLock;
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
    // When the stream could not be read, unreadable (when given) receives the file and the
    // system's reason: a file that cannot be read is not a damaged one.
    std::optional<SectionDirectory> ReadWorkingDirectory(bool ogg, int64_t &directoryPos,
                                                         std::string *unreadable = nullptr);
    // Takes over a directory read from the working audio: the format from its word, the section
    // count, the lock (irregular entries, or PCM ranges beyond audioEnd) and the first live
    // section as the current one, its range clamped to the audio. Returns the index of that entry,
    // or -1 when the document has no current section.
    int TakeDirectory(const SectionDirectory &directory, bool ogg, int64_t audioEnd, int32_t newOggQuality);
    // Reads the directory from the working files themselves (the Ogg footer, or the end of the
    // PCM cassette), without the shared stream; nullopt when it cannot be read or holds no
    // directory (why, when given, then names the file and says which).
    std::optional<SectionDirectory> ReadWorkingDirectoryFile(bool ogg, std::string *why = nullptr) const;
    // True when the working directory already holds MAX_SECTIONS entries (deleted ones not yet
    // packed away count too), so that no new section can be added to it.
    bool DirectoryFull();

    // ---- kind and working audio (LectureDocumentAudio.cpp) ----
    // What a document without a lecture file yet will be; set by the owner from its settings.
    std::function<bool()> NewDocumentIsOgg = [] { return false; };
    std::function<int32_t()> NewOggQuality = [] { return 3; };
    // Whether the document holds compressed (Ogg Vorbis) audio: known from its kind, else read
    // from the head of its lecture file, else what a new document would be.
    bool CassTypeIsVorbis();
    // The current section's range: bytes of the cassette, or of the section's own file (Ogg).
    int64_t GetMessageStart();
    void SetMessageStart(int64_t value);
    int64_t GetMessageEnd();
    void SetMessageEnd(int64_t value);
    void SetOpenCassPos(int64_t value);
    // Whole seconds of the current section and of the position in it.
    int64_t MessageDuration();
    int64_t MessagePosition();
    double VorbisOneSecondRawBytes();
    double VorbisRawBytesToSeconds(int64_t raw);
    int64_t PcmBytesToVorbisRawBytes(int64_t bytes);
    int64_t GetStreamPosition64(TStream &stream) const;
    int64_t SeekStream64(TStream &stream, int origin, int64_t offset) const;
    int64_t GetStreamSize64(TStream &stream) const;
    // The shared stream on the Ogg footer, or on the current section's file.
    void OpenFooterStream();
    void OpenSectionStream();
    void WriteAudioData(const void *data, int64_t length);
    int64_t ReadAudioData(void *buffer, int64_t count);
    void PrepareNextPlayBlock(bool reopenAtEnd);
    bool IsAudioEmpty() const;
    // The working audio: the cassette, or the current (else the first, made empty) section file.
    std::string GetFTmpCassetteFileName();
    std::string SectionTempFileName(int n) const;
    std::string InWorkingFolder(const std::string &name) const;
    bool WorkingAudioPresent();
    // The directory's format word for the document's format.
    uint32_t DocumentFormatWord();
    // Positions stream after the directory marker (PCM: found from the end; Ogg: at the start).
    bool SeekFooterMagic(TStream &stream, uint32_t &word);

    // ---- the transport buttons ----
    TTransportButtons Buttons;
    // Announces a change of the button states made through Buttons.
    void ButtonsChanged() { emit Changed(); }

signals:
    void Changed();
};
