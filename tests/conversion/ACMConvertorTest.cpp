// The conversion stream component: buffer sizes, block-by-block conversion with the end flushed,
// its error boxes and the format chooser.
#include "WavFixtures.h"
#include "base/Classes.h"
#include "conversion/MvACMConvertor.h"
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/CodecDriver.h"
#include "conversion/codec/CodecManager.h"
#include "conversion/codec/CodecStream.h"
#include "conversion/codec/Mp3Formats.h"
#include "fakes/ScriptedDialogs.h"
#include "fakes/ScriptedFormatChooser.h"

#include <gtest/gtest.h>

using namespace wav;

namespace {

// Input tag that marks a stream for the fake driver below. FakeDriver looks at this tag only on
// the input side, so the same format used as an output finds no converter.
constexpr uint16_t kFakeTag = 0x1234;

// A driver for format kFakeTag that copies its input and records what the component asks of it.
struct FakeLog {
    // The counts add up over every stream opened on the same log, so a test that reopens the
    // component sees the running total.
    int resets = 0, converts = 0, finishes = 0;
    // Read at each Convert call, so a test may set it after the driver has been built and still
    // make the next block fail.
    unsigned convertResult = AcmResult::Ok;
};

// Each stream opened here gets a reference to the log that the driver holds. The log must
// therefore outlive the driver and its streams, which is why the tests declare it before the codec
// manager.
class FakeDriver : public CodecDriver {
public:
    explicit FakeDriver(FakeLog &log) : Log(log) {}
    std::string Name() const override { return "fake"; }
    std::string FormatTagName(uint16_t tag) const override { return tag == kFakeTag ? "fake" : ""; }
    // The output format is not looked at, so a test can set FormatIn alone and still open a
    // stream.
    bool CanConvert(const TACMWaveFormat &in, const TACMWaveFormat &) const override { return in.wFormatTag == kFakeTag; }
    bool Suggest(const TACMWaveFormat &, TACMWaveFormat &, bool) const override { return false; }
    std::vector<TACMWaveFormat> EnumFormats(uint16_t, unsigned, unsigned) const override { return {}; }
    std::unique_ptr<CodecStream> Open(const TACMWaveFormat &, const TACMWaveFormat &, unsigned &result) const override
    {
        result = AcmResult::Ok;
        return std::make_unique<Stream>(Log);
    }

private:
    struct Stream : CodecStream {
        explicit Stream(FakeLog &log) : Log(log) {}
        unsigned Convert(const uint8_t *data, size_t size, std::vector<uint8_t> &out) override
        {
            ++Log.converts;
            // The bytes are handed over even when convertResult is a failure. A test that then
            // gets 0 from the component shows that it drops output of a failed block.
            out.insert(out.end(), data, data + size);
            return Log.convertResult;
        }
        // The comma operator counts the call first and then yields Ok. No tail is added, so a
        // flush gives no extra bytes.
        unsigned Finish(std::vector<uint8_t> &) override { return ++Log.finishes, AcmResult::Ok; }
        void Reset() override { ++Log.resets; }
        // Input and output are the same size because Convert copies byte for byte.
        size_t EstimateOutput(size_t size) const override { return size; }
        size_t EstimateInput(size_t size) const override { return size; }
        FakeLog &Log;
    };
    FakeLog &Log;
};

TACMWaveFormat FakeFormat()
{
    // Only the tag is replaced; the remaining fields keep the values of plain 8-bit mono PCM.
    TACMWaveFormat f = TACMWaveFormat::Pcm(8000, 1, 8);
    f.wFormatTag = kFakeTag;
    return f;
}

// Runs data through the component in blocks of the given sizes, then flushes.
Bytes ConvertBlocks(TACMConvertor &acm, const Bytes &data, std::vector<uint32_t> &blocks)
{
    Bytes out;
    // The size has to be set before activation, since SetInputBufferSize raises while the
    // component is active.
    acm.SetInputBufferSize(1024);
    acm.SetActive(true);
    for (size_t at = 0; at < data.size();) {
        // The last block is whatever remains: 2500 bytes give 1024, 1024 and 452. No block exceeds
        // the size requested above, so the copy stays inside the input buffer.
        const auto n = static_cast<uint32_t>(std::min<size_t>(1024, data.size() - at));
        std::copy(data.begin() + at, data.begin() + at + n, acm.InBuffer());
        const uint32_t m = acm.Convert(n);
        // The output is taken right after each call, because the next Convert uses the same
        // buffer. Its length m may differ from n when the formats differ.
        out.insert(out.end(), acm.OutBuffer(), acm.OutBuffer() + m);
        blocks.push_back(n);
        at += n;
    }
    // The flushed tail is also read from OutBuffer, so it must be collected before the component
    // is made inactive.
    const uint32_t m = acm.Finish();
    out.insert(out.end(), acm.OutBuffer(), acm.OutBuffer() + m);
    acm.SetActive(false);
    return out;
}

} // namespace

TEST(ACMConvertor, RangeOf2500BytesConvertsInThreeBlocksWithNothingLost)
{
    ScopedScriptedDialogs dialogs;
    // 1250 mono frames of two bytes each make the 2500 bytes.
    Bytes pcm = Sine16(22050, 1, 1250);
    pcm[100] = pcm[101] = 0; // a silent sample
    TACMConvertor acm;
    acm.FormatIn() = acm.FormatOut() = TACMWaveFormat::Pcm(22050, 1, 16);
    std::vector<uint32_t> blocks;
    Bytes out = ConvertBlocks(acm, pcm, blocks);
    EXPECT_EQ(blocks, (std::vector<uint32_t>{1024, 1024, 452}));
    // Identical, the silent sample too.
    EXPECT_EQ(out, pcm);
    EXPECT_TRUE(dialogs->shown.empty());

    // With a rate change the blocks' frames all arrive too: the tail comes with the flush.
    acm.FormatOut() = TACMWaveFormat::Pcm(11025, 1, 16);
    // ConvertBlocks appends to this list, so the sizes of the first run have to go.
    blocks.clear();
    out = ConvertBlocks(acm, pcm, blocks);
    // Two bytes per mono sample turn the size into frames: halving the rate makes 1250 frames into
    // 625, with one frame of slack for the resampler's edges.
    EXPECT_NEAR(static_cast<double>(out.size() / 2), 625.0, 1.0);
}

TEST(ACMConvertor, PcmToMp3AndBackThroughTheComponent)
{
    ScopedScriptedDialogs dialogs;
    ScopedFormatChooser chooser;
    chooser->pick = 7; // 64 kBit/s at 22050 Hz
    // The extra 123 samples keep the length off a frame boundary: 22173 samples are 38 MP3 frames
    // of 576 and 285 samples more, so the flush has a partial frame to deliver.
    const Bytes pcm = Sine16(22050, 1, 22050 + 123);
    TACMConvertor encoder;
    encoder.FormatIn() = TACMWaveFormat::Pcm(22050, 1, 16);
    // A result of 0 means that the choice was taken and stored in FormatOut, which the decoder
    // below uses as its input format.
    ASSERT_EQ(encoder.ChooseFormatOut(false, 22050, 1, false), 0);
    EXPECT_EQ(Mp3Formats::KbpsOf(encoder.FormatOut()), 64u);
    std::vector<uint32_t> blocks;
    const Bytes mp3 = ConvertBlocks(encoder, pcm, blocks);

    TACMConvertor decoder;
    decoder.FormatIn() = encoder.FormatOut();
    ASSERT_EQ(decoder.SuggestFormat(decoder.FormatIn(), decoder.FormatOut()), AcmResult::Ok);
    EXPECT_EQ(decoder.FormatOut(), TACMWaveFormat::Pcm(22050, 1, 16, 0));
    blocks.clear();
    const Bytes back = ConvertBlocks(decoder, mp3, blocks);
    // The encoder and the decoder each add a delay at the start of the audio, 576 + 529 = 1105
    // samples together, so the decoded audio is longer than the source.
    const int64_t frames = static_cast<int64_t>(back.size() / 2), delay = 576 + 529;
    // The bounds are 23278 and 23854. Being 576 apart, they admit just one whole number of frames:
    // 41 * 576 = 23616. A lost last frame or a surplus one falls outside.
    EXPECT_GE(frames, 22050 + 123 + delay);
    EXPECT_LT(frames, 22050 + 123 + delay + 576);
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST(ACMConvertor, StreamKeepsItsStateBetweenBlocksAndStartsAfterEachOpening)
{
    FakeLog log;
    CodecManager codecs({std::make_shared<FakeDriver>(log)});
    TACMConvertor acm;
    // The component is given a plain pointer. The manager is declared before it and so is
    // destroyed after it.
    acm.SetCodecManager(&codecs);
    acm.FormatIn() = FakeFormat();
    acm.SetActive(true);
    acm.Convert();
    acm.Convert();
    EXPECT_EQ(log.resets, 1); // the start of the stream only; no reset between blocks
    // Unlike SetInputBufferSize, this call is allowed while active. The component stays active,
    // but its stream starts anew, which shows as the second reset.
    acm.ChangeInputBufferSize(512);
    EXPECT_TRUE(acm.Active());
    EXPECT_EQ(acm.InputBufferSize(), 512u);
    acm.Convert();
    EXPECT_EQ(log.resets, 2);
    acm.Finish();
    acm.Convert(); // a flush ends the stream: the next block starts a new one
    EXPECT_EQ(log.resets, 3);
    // Only the explicit Finish reaches the driver; the change of buffer size above ended a stream
    // without flushing it.
    EXPECT_EQ(log.finishes, 1);
}

TEST(ACMConvertor, BufferSizeRoundsToWholeFramesAndMisuseRaises)
{
    TACMConvertor acm;
    acm.FormatIn() = acm.FormatOut() = TACMWaveFormat::Pcm(22050, 2, 16);
    // A stereo 16-bit frame has 4 bytes, so 1023 bytes are 255.75 frames and become 256 frames, or
    // 1024 bytes.
    acm.SetInputBufferSize(1023);
    acm.SetActive(true);
    EXPECT_EQ(acm.InputBufferSize(), 1024u);
    try {
        acm.SetInputBufferSize(10);
        // Reached only if the call above does not throw; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const EACMConvertor &e) {
        EXPECT_EQ(e.Message(), "You cannot change the buffer size while active.");
    }
    try {
        acm.SetUseRealTime(true);
        ADD_FAILURE();
    } catch (const EACMConvertor &e) {
        EXPECT_EQ(e.Message(), "You cannot change the real time flag while active.");
    }
}

TEST(ACMConvertor, FailuresShowTheirBoxThenFireOnException)
{
    ScopedScriptedDialogs dialogs;
    int fired = 0;
    TACMConvertor acm;
    // Counts only calls that name this component as the sender. The lambda keeps references, so
    // both variables must live as long as the handler can fire.
    acm.OnException = [&](void *sender) { fired += sender == &acm; };

    // No driver converts PCM to an unknown tag.
    acm.FormatIn() = TACMWaveFormat::Pcm(22050, 1, 16);
    acm.FormatOut() = FakeFormat();
    // A failed opening does not throw here. It shows as a box, an event and a component that is
    // still inactive.
    acm.SetActive(true);
    EXPECT_FALSE(acm.Active());
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].text, "acmStreamOpen: The requested operation cannot be performed.");
    EXPECT_TRUE(dialogs->shown[0].caption.endsWith(" - MAC #201"));
    EXPECT_EQ(dialogs->shown[0].type, TMsgDlgType::mtError);
    EXPECT_EQ(fired, 1);

    // The prefix given by the caller comes first in the text, then the message for the code. Code
    // 999 has no message of its own and takes the general one, which quotes the number.
    const struct {
        unsigned code;
        const char *suffix, *text;
    } codes[] = {{AcmResult::Busy, "202", "X: The conversion stream is already in use."},
                 {AcmResult::NoDriver, "208", "X: A suitable driver is not available to provide valid format selections."},
                 {999, "209", "X: Raised an unknown error (code #999)"}};
    for (const auto &c : codes) {
        acm.RaiseException("X:", c.code);
        EXPECT_EQ(dialogs->shown.back().text, c.text);
        EXPECT_TRUE(dialogs->shown.back().caption.endsWith(QString(" - MAC #") + c.suffix));
    }
    // One event from the failed opening and three from the table.
    EXPECT_EQ(fired, 4);

    // A failing conversion returns nothing, never success, and leaves the component inactive.
    FakeLog log;
    // The failure is set for Convert alone; Open of the fake driver still reports Ok, so the
    // component becomes active first.
    log.convertResult = AcmResult::Error;
    CodecManager codecs({std::make_shared<FakeDriver>(log)});
    acm.SetCodecManager(&codecs);
    acm.FormatIn() = FakeFormat();
    // FormatOut still holds the fake format from the failed opening. It opens now because the
    // input carries the tag the driver accepts.
    acm.SetActive(true);
    ASSERT_TRUE(acm.Active());
    EXPECT_EQ(acm.Convert(), 0u);
    EXPECT_FALSE(acm.Active());
    EXPECT_TRUE(dialogs->shown.back().text.startsWith("acmStreamConvert: "));
    EXPECT_EQ(fired, 5);
    // Ok is no error, so it fires no event and the count stays at 5.
    acm.RaiseException("X:", AcmResult::Ok);
    EXPECT_EQ(fired, 5);
}

TEST(ACMConvertor, ChooseFormatResults)
{
    ScopedFormatChooser chooser;
    TACMConvertor acm;
    const TACMWaveFormat before = acm.FormatOut();

    // Scripted results, one for each time the chooser is asked.
    chooser->answers = {AcmResult::Canceled};
    EXPECT_EQ(acm.ChooseFormatOut(false, 22050, 1, false), 1);
    EXPECT_EQ(acm.FormatOut(), before);
    // The list holds only MP3 formats at the asked channels and rate, the start block preselected.
    const FormatChooseRequest &r = chooser->requests.back();
    // An empty list would let the loop below pass without checking a thing. The reference r points
    // into requests, so it is used before the later cases clear that list.
    ASSERT_FALSE(r.Formats.empty());
    for (const auto &f : r.Formats)
        EXPECT_TRUE(f.wFormatTag == WAVE_FORMAT_MPEGLAYER3 && f.nChannels == 1 && f.nSamplesPerSec == 22050);
    // 8000 bytes a second are 64 kBit/s.
    EXPECT_EQ(r.Start.nAvgBytesPerSec, 8000u);

    // A first answer that is a failure leads to a second question, and the second answer decides:
    // NoDriver then Ok gives 0, NoDriver twice gives 6. An Ok at once is not asked again.
    const struct {
        std::deque<unsigned> answers;
        int result;
        size_t asked;
    } cases[] = {{{AcmResult::NoDriver, AcmResult::NoDriver}, 6, 2},
                 {{AcmResult::NoDriver, AcmResult::Ok}, 0, 2},
                 {{AcmResult::InvalFlag, AcmResult::InvalFlag}, 3, 2},
                 {{AcmResult::InvalHandle, AcmResult::InvalHandle}, 4, 2},
                 {{AcmResult::InvalParam, AcmResult::InvalParam}, 5, 2},
                 {{AcmResult::NoMem, AcmResult::NoMem}, 2, 2}, // a failure is never a choice
                 {{AcmResult::Ok}, 0, 1}};
    for (const auto &c : cases) {
        chooser->requests.clear();
        chooser->answers = c.answers;
        // A fresh copy for each case, so that a format chosen in an earlier case cannot pass for
        // the result of this one.
        TACMWaveFormat format = before;
        EXPECT_EQ(acm.ChooseFormat(format, true, 44100, 2, false), c.result);
        EXPECT_EQ(chooser->requests.size(), c.asked);
        EXPECT_EQ(format.wFormatTag, c.result == 0 ? WAVE_FORMAT_MPEGLAYER3 : before.wFormatTag);
    }
    // No MP3 format exists at 96000 Hz: no driver, without asking the user.
    chooser->requests.clear();
    // The same result as two NoDriver answers, but reached before the chooser is called.
    EXPECT_EQ(acm.ChooseFormatOut(false, 96000, 2, false), 6);
    EXPECT_TRUE(chooser->requests.empty());
}

TEST(ACMConvertor, StoredFormatsAreBounded)
{
    TACMConvertor acm;
    acm.FormatOut() = Mp3Formats::Format(2, 44100, 128);
    TMemoryStream stream;
    acm.WriteFormatOut(stream);
    // A 4-byte length stands before the 129-byte record.
    EXPECT_EQ(stream.Data().size(), 4u + 129u);
    stream.SetPosition(0);
    TACMConvertor other;
    // Written as an output format and read as an input format: both directions share one layout.
    other.ReadFormatIn(stream);
    EXPECT_EQ(other.FormatIn(), acm.FormatOut());

    // A stored length above the record's 129 bytes fills the record and skips the rest.
    TMemoryStream longer;
    Bytes blob;
    Put32(blob, 200);
    const auto record = acm.FormatOut().ToBytes();
    blob.insert(blob.end(), record.begin(), record.end());
    // The record fills 129 of the 200 announced bytes; the other 71 are filler that must not reach
    // the format.
    blob.resize(4 + 200, 0xEE);
    Put32(blob, 0x12345678);
    longer.Write(blob.data(), static_cast<int64_t>(blob.size()));
    longer.SetPosition(0);
    other.ReadFormatOut(longer);
    EXPECT_EQ(other.FormatOut(), acm.FormatOut());
    uint32_t next = 0;
    longer.ReadBuffer(&next, 4);
    // The value directly behind the 200 bytes is read intact only if the reader moved on by
    // exactly 4 + 200 bytes.
    EXPECT_EQ(next, 0x12345678u);
}
