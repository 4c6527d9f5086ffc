#pragma once
// TACMConvertor: one conversion stream between an input and an output wave format, driven one
// buffer at a time by the audio converter.
//
// Use: set FormatIn()/FormatOut() (and InputBufferSize) while inactive, SetActive(true), then for
// each block fill InBuffer() and call Convert(count); the converted bytes are in OutBuffer(), the
// count returned. After the last block call Finish(), which flushes what the codec still holds
// (the encoder's last frames, the resampler's tail) into OutBuffer(). Blocks may have any length
// up to InputBufferSize, so a short last block needs no reopening. The stream keeps its state and
// its leftover bytes from block to block; only the first block after an opening (or after a
// Finish) starts a new stream.
//
// Codec failures never throw: they are shown in an error box captioned with the application's
// title + " - MAC #" + "201".."209" (through the program's message-box seam), then OnException
// fires; a failed Convert or Finish makes the component inactive and returns 0. Misuse (changing
// the buffer size or the real-time flag while active) raises EACMConvertor.
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "conversion/codec/AcmWaveFormat.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class CodecDriver;
class CodecManager;
class CodecStream;

class EACMConvertor : public Exception {
    using Exception::Exception;
};

class TACMConvertor {
public:
    TACMConvertor();
    ~TACMConvertor();
    TACMConvertor(const TACMConvertor &) = delete;
    TACMConvertor &operator=(const TACMConvertor &) = delete;

    uint32_t InputBufferSize() const { return FInputBufferSize; }
    void SetInputBufferSize(uint32_t value);
    bool UseRealTime() const { return FUseRealTime; }
    void SetUseRealTime(bool value);
    bool Active() const { return FActive; }
    void SetActive(bool value);
    // Closes an open stream, stores the size and reopens the stream (without size-error boxes).
    void ChangeInputBufferSize(uint32_t value);

    TACMWaveFormat &FormatIn() { return FFormatIn; }
    TACMWaveFormat &FormatOut() { return FFormatOut; }

    // The input buffer (InputBufferSize bytes while active) and the output of the last call.
    uint8_t *InBuffer() { return FInBuffer.data(); }
    const uint8_t *OutBuffer() const { return FOutBuffer.data(); }
    uint32_t OutBufferSize() const { return FOutBufferSize; } // the size estimate for one full block

    // Converts the first count bytes of the input buffer (all of it by default); returns the bytes
    // placed in the output buffer. 0 and inactive on a failure.
    uint32_t Convert();
    uint32_t Convert(uint32_t count);
    // Ends the stream: the bytes the codec still holds go to the output buffer; returns their count.
    uint32_t Finish();

    // Whether an MP3 stream opens with a frame reserved for its info frame (off by default; taken
    // at the next opening). After Finish, InfoFrame() holds the bytes to write over the start of
    // the stream's output: empty when there are none, and once the component is made inactive.
    void SetWriteInfoFrame(bool value) { FWriteInfoFrame = value; }
    std::vector<uint8_t> InfoFrame() const;

    // Runs the installed format chooser on Format. Returns 0 chosen, 1 cancelled, 2 not possible
    // (also for any failure without a number of its own), 3 invalid flag, 4 invalid handle,
    // 5 invalid parameter, 6 no driver (no format fits the filter). Format changes only on 0.
    int ChooseFormat(TACMWaveFormat &format, bool useCurrent, unsigned sampleRate, int channels, bool noFilter);
    int ChooseFormatIn(bool useCurrent, unsigned sampleRate, int channels, bool noFilter);
    int ChooseFormatOut(bool useCurrent, unsigned sampleRate, int channels, bool noFilter);
    // Asks the drivers for a destination format for source; Dest is set only on success. A failure
    // is shown with the prefix "SuggestFormat". Returns the codec result.
    unsigned SuggestFormat(const TACMWaveFormat &source, TACMWaveFormat &dest);

    // The stored form of the two formats (a 32-bit length and the 129-byte record).
    void ReadFormatIn(TStream &stream) { ReadAcmFormat(FFormatIn, stream); }
    void WriteFormatIn(TStream &stream) const { WriteAcmFormat(FFormatIn, stream); }
    void ReadFormatOut(TStream &stream) { ReadAcmFormat(FFormatOut, stream); }
    void WriteFormatOut(TStream &stream) const { WriteAcmFormat(FFormatOut, stream); }

    // The eight error texts of the boxes "201".."208", in order; a host may replace them.
    QStringList &Messages() { return FMessages; }
    // Shows a codec error (nothing for code 0) and then fires OnException.
    void RaiseException(const QString &text, unsigned code);

    // The drivers used; the program's set unless a test gives another (not owned).
    void SetCodecManager(CodecManager *manager) { FCodecs = manager; }

    TNotifyEvent OnException;

private:
    void OpenStream();
    void CloseStream();
    unsigned OpenACMStream();
    bool StreamReady();
    uint32_t Delivered(unsigned result, bool streamEnded);
    CodecManager &Codecs() const;

    uint32_t FInputBufferSize = 2048;
    bool FUseRealTime = false;
    bool FWriteInfoFrame = false;
    bool FActive = false;
    bool FFirstBlock = false;
    bool FReportSizeError = false;
    TACMWaveFormat FFormatIn, FFormatOut;
    std::vector<uint8_t> FInBuffer, FOutBuffer;
    uint32_t FOutBufferSize = 0;
    std::unique_ptr<CodecStream> FStream;
    const CodecDriver *FDriver = nullptr; // the driver the search settled on, when it ran
    CodecManager *FCodecs = nullptr;
    QStringList FMessages;
};
