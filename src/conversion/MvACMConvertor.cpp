/*
 * Drives one codec stream from an input buffer to an output buffer and turns codec result codes
 * into message boxes. Opening obtains the stream from the codec manager and sizes the buffers.
 * Convert and Finish then both pass through StreamReady before the codec call and Delivered after
 * it, which keep the active and first-block flags in step with the outcome. Choosing a format runs
 * apart from the stream and reports its outcome as a number instead of a box.
 */
#include "conversion/MvACMConvertor.h"

#include "conversion/ConverterReport.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecDriver.h"
#include "conversion/codec/CodecManager.h"
#include "conversion/codec/CodecStream.h"
#include "conversion/codec/FormatChooser.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <algorithm>

TACMConvertor::TACMConvertor()
{
    // The stream component's eight texts close the converter's table.
    const auto &texts = ConverterMessageTexts();
    // The order copied here is the one RaiseException indexes, from 0 for "not possible" to 7 for
    // "no driver". The subtraction is unsigned, so the table must hold at least AcmMessageCount
    // texts.
    for (size_t i = texts.size() - AcmMessageCount; i < texts.size(); ++i)
        FMessages << QString::fromStdString(texts[i]);
}

TACMConvertor::~TACMConvertor() { SetActive(false); }

CodecManager &TACMConvertor::Codecs() const { return FCodecs ? *FCodecs : CodecManager::Instance(); }

void TACMConvertor::SetActive(bool value)
{
    // A failed Convert or Finish has already cleared FActive, so switching off afterwards returns
    // here, while switching on opens a new stream.
    if (value == FActive)
        return;
    FReportSizeError = true;
    if (value)
        OpenStream();
    else
        CloseStream();
}

void TACMConvertor::SetInputBufferSize(uint32_t value)
{
    // The buffers are sized when the stream opens, so a new size could not take effect on an open
    // one. ChangeInputBufferSize does it by reopening.
    if (FActive)
        throw EACMConvertor("You cannot change the buffer size while active.");
    FInputBufferSize = value;
}

void TACMConvertor::SetUseRealTime(bool value)
{
    if (FActive)
        throw EACMConvertor("You cannot change the real time flag while active.");
    FUseRealTime = value;
}

std::vector<uint8_t> TACMConvertor::InfoFrame() const
{
    // The frame comes from the open stream, so it has to be fetched after Finish and before
    // SetActive(false), which destroys the stream.
    return FActive && FStream ? FStream->InfoFrame() : std::vector<uint8_t>();
}

void TACMConvertor::ChangeInputBufferSize(uint32_t value)
{
    // CloseStream clears FActive, so the state is remembered first. An inactive component only
    // stores the size and stays closed; if the reopening fails, the component ends up inactive.
    const bool wasActive = FActive;
    if (wasActive)
        CloseStream();
    FInputBufferSize = value;
    FReportSizeError = false;
    if (wasActive)
        OpenStream();
}

void TACMConvertor::OpenStream()
{
    FFirstBlock = true;
    FDriver = nullptr;
    // The manager first gets the two formats without a named driver; the driver search runs only
    // when that fails, and its result replaces the first one.
    unsigned result = Codecs().StreamOpen(FFormatIn, FFormatOut, FStream);
    if (result != AcmResult::Ok)
        result = OpenACMStream();
    // Does nothing on success. On failure the box and OnException come before the cleanup below,
    // so a handler runs while the fields are not yet reset.
    RaiseException("acmStreamOpen:", result);
    if (result != AcmResult::Ok) {
        FStream.reset();
        FDriver = nullptr;
        FActive = false;
        FFirstBlock = false;
        return;
    }
    FStream->SetWriteInfoFrame(FWriteInfoFrame);
    // A PCM input buffer holds whole frames.
    if (FFormatIn.IsPcm()) {
        const uint32_t align = static_cast<uint32_t>(FFormatIn.nChannels) * FFormatIn.wBitsPerSample / 8;
        // Rounds up to the next whole frame: for 16-bit stereo the frame is 4 bytes, so 2050
        // becomes 2052. The rounded value replaces the configured size. An alignment of 0 is left
        // out as well, which avoids a division by zero.
        if (align > 1)
            FInputBufferSize = (FInputBufferSize + align - 1) / align * align;
    }
    // The estimate is capped to fit 32 bits. It only reserves capacity; the output buffer's size
    // stays 0 until a conversion fills it, whereas the input buffer gets its full size at once so
    // that callers can write into it.
    FOutBufferSize = static_cast<uint32_t>(std::min<size_t>(FStream->EstimateOutput(FInputBufferSize), UINT32_MAX));
    FInBuffer.assign(FInputBufferSize, 0);
    FOutBuffer.clear();
    FOutBuffer.reserve(FOutBufferSize);
    FActive = true;
}

void TACMConvertor::CloseStream()
{
    FStream.reset();
    FDriver = nullptr;
    FInBuffer.clear();
    FOutBuffer.clear();
    FActive = false;
    FFirstBlock = false;
}

// The driver search: every installed driver is asked, in order, whether it converts the input
// format to the output format; the first that does opens the stream.
unsigned TACMConvertor::OpenACMStream()
{
    for (const auto &driver : Codecs().Drivers()) {
        // The first driver that accepts both formats settles the search: if its opening fails,
        // that result is returned and no later driver is tried.
        if (!driver->CanConvert(FFormatIn, FFormatOut))
            continue;
        FDriver = driver.get();
        return Codecs().StreamOpen(FFormatIn, FFormatOut, FStream, FDriver);
    }
    return AcmResult::NotPossible;
}

uint32_t TACMConvertor::Convert() { return Convert(FInputBufferSize); }

uint32_t TACMConvertor::Convert(uint32_t count)
{
    // Cleared before the readiness check, so a refused call leaves no output of an earlier block
    // behind.
    FOutBuffer.clear();
    if (!StreamReady())
        return 0;
    // A count above the buffer's size is cut down, so the codec never reads past the input buffer.
    count = std::min<uint32_t>(count, static_cast<uint32_t>(FInBuffer.size()));
    // The flag is set after an opening and after a successful Finish, so input that follows a
    // finished stream starts from a reset codec.
    if (FFirstBlock)
        FStream->Reset();
    return Delivered(FStream->Convert(FInBuffer.data(), count, FOutBuffer), false);
}

uint32_t TACMConvertor::Finish()
{
    FOutBuffer.clear();
    // Passing true marks the stream as ended, which makes the next Convert reset it.
    return StreamReady() ? Delivered(FStream->Finish(FOutBuffer), true) : 0;
}

bool TACMConvertor::StreamReady()
{
    if (FActive && FStream)
        return true;
    RaiseException("acmStreamConvert:", AcmResult::InvalHandle);
    return false;
}

// The output of a conversion step, or 0 (and inactive) after showing its failure.
uint32_t TACMConvertor::Delivered(unsigned result, bool streamEnded)
{
    RaiseException("acmStreamConvert:", result);
    if (result != AcmResult::Ok) {
        // Partial output is dropped. The stream object remains, but StreamReady refuses further
        // calls because FActive is now false.
        FOutBuffer.clear();
        FActive = false;
        return 0;
    }
    FFirstBlock = streamEnded;
    return static_cast<uint32_t>(FOutBuffer.size());
}

int TACMConvertor::ChooseFormat(TACMWaveFormat &format, bool useCurrent, unsigned sampleRate, int channels,
                                bool noFilter)
{
    const unsigned ch = channels > 0 ? static_cast<unsigned>(channels) : 0;
    FormatChooseRequest request;
    if (useCurrent) {
        request.Start = format;
    } else {
        request.Start = TACMWaveFormat::Zero();
        request.Start.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
        request.Start.nChannels = static_cast<uint16_t>(ch);
        request.Start.nSamplesPerSec = sampleRate;
        request.Start.nAvgBytesPerSec = 8000;
        request.Start.nBlockAlign = 1;
        request.Start.wBitsPerSample = 8;
        request.Start.cbSize = 129;
    }
    request.Filtered = !noFilter;
    request.FilterTag = WAVE_FORMAT_MPEGLAYER3;
    // Zeros here stand for no restriction on channels and rate; the same two values limit the list
    // of formats offered below.
    request.FilterChannels = noFilter ? 0 : ch;
    request.FilterRate = noFilter ? 0 : sampleRate;
    request.Formats = Codecs().EnumFormats(WAVE_FORMAT_MPEGLAYER3, request.FilterChannels, request.FilterRate);

    const auto chooser = FormatChooser::Current();
    auto choose = [&](TACMWaveFormat &chosen) -> unsigned {
        // An empty list is checked before a missing chooser, so when both apply the caller gets 6
        // and not 4.
        if (request.Formats.empty())
            return AcmResult::NoDriver;
        if (!chooser)
            return AcmResult::InvalHandle;
        return chooser->Choose(request, chosen);
    };
    // The chooser works on a copy, so the caller's format stays untouched unless the result is Ok.
    TACMWaveFormat chosen = format;
    unsigned result = choose(chosen);
    // Any failure gets one second try with the same request. A cancel is the user's answer and is
    // not asked again.
    if (result != AcmResult::Ok && result != AcmResult::Canceled)
        result = choose(chosen);
    switch (result) {
    case AcmResult::Ok:
        format = chosen;
        return 0;
    case AcmResult::Canceled:
        return 1;
    case AcmResult::InvalFlag:
        return 3;
    case AcmResult::InvalHandle:
        return 4;
    case AcmResult::InvalParam:
        return 5;
    case AcmResult::NoDriver:
        return 6;
    default: // NotPossible, and any failure that has no number of its own: never taken as a choice
        return 2;
    }
}

int TACMConvertor::ChooseFormatIn(bool useCurrent, unsigned sampleRate, int channels, bool noFilter)
{
    return ChooseFormat(FFormatIn, useCurrent, sampleRate, channels, noFilter);
}

int TACMConvertor::ChooseFormatOut(bool useCurrent, unsigned sampleRate, int channels, bool noFilter)
{
    return ChooseFormat(FFormatOut, useCurrent, sampleRate, channels, noFilter);
}

unsigned TACMConvertor::SuggestFormat(const TACMWaveFormat &source, TACMWaveFormat &dest)
{
    // The suggestion is collected in a separate record, so a failure leaves dest as it was.
    TACMWaveFormat suggested = TACMWaveFormat::Zero();
    const unsigned result = Codecs().FormatSuggest(source, suggested, false);
    RaiseException("SuggestFormat", result);
    if (result == AcmResult::Ok)
        dest = suggested;
    return result;
}

void TACMConvertor::RaiseException(const QString &text, unsigned code)
{
    if (code == AcmResult::Ok)
        return;
    int index = -1;
    switch (code) {
    case AcmResult::NotPossible: index = 0; break;
    case AcmResult::Busy: index = 1; break;
    case AcmResult::Unprepared: index = 2; break;
    case AcmResult::InvalFlag: index = 3; break;
    case AcmResult::InvalHandle: index = 4; break;
    case AcmResult::InvalParam: index = 5; break;
    case AcmResult::NoMem: index = 6; break;
    case AcmResult::NoDriver: index = 7; break;
    default: break;
    }
    QString message, suffix;
    if (index >= 0) {
        // The number follows from the index: NoDriver has index 7 and gives "208". Codes without
        // an index share "209" and show the raw code in the message.
        suffix = QString::number(201 + index);
        // QStringList::value returns an empty string past the end, so a host that supplies fewer
        // texts loses the wording but causes no invalid access.
        message = text + " " + FMessages.value(index);
    } else {
        suffix = "209";
        message = QString("%1 Raised an unknown error (code #%2)").arg(text).arg(code);
    }
    const QString title = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString("Quorvel");
    const int answer = Dialogs::MessageBox(nullptr, message, title + " - MAC #" + suffix, mbOK, TMsgDlgType::mtError);
    // The event depends on the answer: it fires only when the box returns OK.
    if (answer == mrOk && OnException)
        OnException(this);
}
