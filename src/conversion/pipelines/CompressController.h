#pragma once
// Compress and decompress of the open document, without any window.
//
// Compress turns the PCM working cassette into one Ogg Vorbis section file per section and moves
// the section directory into the footer file with an Ogg format word; decompress decodes every
// section file back into one PCM cassette, the sections back to back in number order, with the
// directory appended at its end. Both are transactions: the new files are written and checked
// first, and only then are the old ones removed. On a failure the new files are removed again,
// the document stays as it was and one error box is shown. The sections run in a loop, so the
// stack does not grow with their number; each call returns when its job has ended, ok or failed.
// Compress encodes the sections side by side on a few worker threads; progress and errors still
// reach the window on the calling thread.
#include <cstdint>
#include <functional>
#include <string>

class LectureDocument;
class TMvOggVorbis;
class QWidget;

// What the controller needs of the window that owns the document.
class ICompressHost {
public:
    virtual ~ICompressHost() = default;
    // Makes section n current (after the document changed its kind).
    virtual void GoToSection(int32_t n) = 0;
    // The owner of message boxes and progress displays (may be null).
    virtual QWidget *DialogParent() = 0;
};

class CompressController {
public:
    // The Vorbis comments written into every section stream, in this order.
    static constexpr const char *SectionComments[3] = {"TITLE=KIV Audio Section", "DESCRIPTION=Quorvel",
                                                       "COMMENT=Quorvel"};
    static constexpr int32_t SectionSerial = 1234567890;

    CompressController(LectureDocument &doc, TMvOggVorbis &ogg, ICompressHost &host);

    // Compresses the PCM document at rate (Hz) and quality (0..10). True when the document is an
    // Ogg document afterwards; false when nothing was started or the job failed (the PCM
    // document is then kept as it was).
    bool CompressCassette(int32_t rate, int32_t quality);
    // Decompresses the Ogg document at rate (Hz) into 16-bit PCM with the channels of its
    // streams. True when the document is a PCM document afterwards.
    bool DecompressCassette(int32_t rate);

private:
    // Runs one job with the document busy, its shared stream closed and the component's events
    // taken over; commit applies a successful result to the document. A failure shows one box.
    bool RunJob(const std::function<bool(std::string &)> &job, const std::function<void()> &commit,
                const char *errorCaption);
    bool CompressSections(int32_t rate, int32_t quality, std::string &error);
    // left says what of the compressed files could not be removed once the cassette was whole.
    bool DecompressSections(int32_t rate, int32_t &channels, std::string &error, std::string &left);
    void ReopenStream(bool wasAwake);
    void ShowError(const char *caption, const std::string &text, bool warning = false);

    LectureDocument &FDoc;
    TMvOggVorbis &FOgg;
    ICompressHost &FHost;
};
