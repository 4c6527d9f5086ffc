#include "recorder/Transport.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "conversion/TitleCodePage.h"
#include "conversion/DiskFull.h"
#include "platform/AudioDevices.h"
#include "platform/Files.h"
#include "platform/UserInterface.h"
#include "recorder/DocumentAudio.h"
#include "recorder/SectionDirectory.h"
#include "recorder/WorkingFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Holds the document busy for a scope, as it was again afterwards.
struct HeldBusy {
    explicit HeldBusy(bool &busy) : Busy(busy), Was(std::exchange(busy, true)) {}
    ~HeldBusy() { Busy = Was; }
    HeldBusy(const HeldBusy &) = delete;
    HeldBusy &operator=(const HeldBusy &) = delete;
    bool &Busy;
    const bool Was;
};

// While the sound card hands over what it took in before it stopped (at a pause or the stop),
// the recording's writer lets it in without waiting, however far behind a busy disk holds it: the
// click answers at once. That audio is bounded by what the card held, in memory already, and
// nothing more comes in until the recording goes on; the stop then waits for the writer with the
// window going on.
class DeviceDrain {
public:
    DeviceDrain(RecordingSession &pcm, OggRecordingSession &ogg, bool isOgg)
        : FPcm(isOgg ? nullptr : &pcm), FOgg(isOgg ? &ogg : nullptr)
    {
        if (FPcm)
            FPcm->OpenDeviceDrain();
        else
            FOgg->OpenDeviceDrain();
    }
    ~DeviceDrain()
    {
        if (FPcm)
            FPcm->CloseDeviceDrain();
        else
            FOgg->CloseDeviceDrain();
    }
    DeviceDrain(const DeviceDrain &) = delete;
    DeviceDrain &operator=(const DeviceDrain &) = delete;

private:
    RecordingSession *FPcm;
    OggRecordingSession *FOgg;
};

const char *const kAppTitle = "Quorvel";
const char *const kError07Caption = "Quorvel - Error #07";
const char *const kError07Text =
    "Quorvel can not start recording.\r\nIf your sound card is half-duplex playback from another program and "
    "recording at the same time is not possible.\r\nPossible reasons also include blocked access to the sound card "
    "by another program and non-matching input/output sampling rates.";
const char *const kLockedText = "Quorvel detected and fixed some irregularity in this Lecture file.\r\n"
                                "To protect integrity of already recorded material Lecture file had to be locked\r\n"
                                "for recording. You can use it only for playback.\r\n"
                                "Create new Lecture file to continue recording.";
const char *const kCassetteLimitText = "Cassette Limit Achieved. Recording Aborted.";
const char *const kFileLimitText = "File Limit Achieved. Recording Aborted.";
const char *const kSectionLimitText = "This Lecture file already holds the most sections it can (499).\r\n"
                                      "No new section was recorded.";
// Our own texts for failures the recorder now reports instead of losing audio.
const char *const kInsertNoRoomText =
    "There is not enough free disk space to insert the recording into the section.\r\n"
    "The Lecture file was left as it was.";
const char *const kWriteErrorText = "Disk Write Error!";
const char *const kTakeLeftText = "The recording is kept, as it was made, in the working files of the folder\r\n\t";

std::string twoDigits(int64_t v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(v));
    return text;
}

} // namespace

Transport::Transport(ITransportHost &host, LectureDocument &document, std::unique_ptr<WaveIn> in,
                     std::unique_ptr<WaveOut> out)
    : Doc(document), Recorder(*this, std::move(in)), Player(*this, std::move(out), &document.Buttons), FHost(host)
{
}

Transport::~Transport() = default;

int64_t Transport::WorkingAudioSize() const
{
    if (!Doc.CassTypeIsVorbis())
        return std::max<int64_t>(0, FileSizeOf(CassetteFile()));
    int64_t size = 0;
    for (int n : WorkingFiles::SectionFileNumbers(Doc.WorkingFolder()))
        size += std::max<int64_t>(0, FileSizeOf(Doc.SectionTempFileName(n)));
    return size;
}

std::string Transport::CassetteFile() const { return WorkingFiles::Cassette(Doc.WorkingFolder()); }

std::string Transport::CounterText(int64_t l, int64_t p, bool full)
{
    auto mmss = [](int64_t s) { return twoDigits(s / 60) + ":" + twoDigits(s % 60); };
    if (!full)
        return mmss(p);
    return mmss(l) + " / " + mmss(std::min(p, l));
}

int64_t Transport::MessageDuration() const
{
    if (Doc.CassTypeIsVorbis())
        return OggSeconds(Doc.FMessageEnd);
    return DocumentMath::PcmSeconds(Doc.FMessageEnd - Doc.FMessageStart, Doc.Format().BytesPerSecond());
}

int64_t Transport::MessagePosition() const
{
    if (Doc.CassTypeIsVorbis())
        return OggSeconds(CurrentPos());
    return DocumentMath::PcmSeconds(CurrentPos() - Doc.FMessageStart, Doc.Format().BytesPerSecond());
}

void Transport::ShowCounter(bool full)
{
    if (full && MessagePosition() > MessageDuration() && !Recording())
        SetCurrentPos(Doc.FMessageEnd);
    FHost.SetCounterText(CounterText(MessageDuration(), MessagePosition(), full));
}

void Transport::DocumentChanged()
{
    Player.Format = Doc.Format();
    Player.RawPositions = Doc.CassTypeIsVorbis();
    Player.MessageStart = Doc.FMessageStart;
    Player.MessageEnd = Doc.FMessageEnd;
    Player.SetCurrentPos(CurrentPos());
}

void Transport::SetCurrentPos(int64_t position)
{
    DocumentChanged();
    Player.SetCurrentPos(position);
    StorePosition();
}

void Transport::Timer2Timer()
{
    Player.Timer2Timer();
    StorePosition();
}

void Transport::StorePosition()
{
    Doc.SetCurrentPos(Player.CurrentPos());
    Doc.FPlayRate = Player.PlayRate ? Player.PlayRate : Doc.FSampleRate;
}

void Transport::Changed()
{
    StorePosition();
    Doc.ButtonsChanged();
    FHost.TransportChanged();
    // Every command ends here: a last sync that failed since is told now.
    TellFailedLastSync();
}

void Transport::DiskTimer()
{
    if (!Session.Settling())
        Changed();
}

bool Transport::OpenStream()
{
    if (Doc.CassTypeIsVorbis()) {
        if (!FOggSource.IsOpen()) {
            // The section plays in the channels and bits its stream decodes to; the document
            // takes them over, so that the device runs at the stream's own speed.
            TWaveFormat format = Doc.Format();
            if (!FOggSource.Open(Doc.SectionTempFileName(Doc.FMessageNumber), format)) {
                // A damaged stream is never handed to the decoder: the user learns why nothing plays.
                if (!FOggSource.LastError().empty())
                    FHost.ShowMessage("KIV (decoding error)", DamagedSectionText(false), true);
                return false;
            }
            // Damage in the middle: the audio before and after it plays, and the user learns
            // that some is missing.
            if (FOggSource.PlaysAroundDamage() && FDamageToldSection != Doc.FMessageNumber) {
                FDamageToldSection = Doc.FMessageNumber;
                FHost.ShowMessage("KIV (decoding error)", DamagedSectionText(true), false);
            }
            if (format.Channels != Doc.CassChannels || format.Bits != Doc.CassBits) {
                Doc.CassChannels = format.Channels;
                Doc.CassBits = format.Bits;
                DocumentChanged();
            }
        }
        Player.Source = &FOggSource;
        return true;
    }
    if (FStream)
        return true;
    try {
        FStream = std::make_unique<TFileStream>(CassetteFile(), fmOpenRead | fmShareDenyNone);
    } catch (const Exception &) {
        return false;
    }
    Player.Stream = FStream.get();
    return true;
}

std::string Transport::DamagedSectionText(bool playedAround) const
{
    std::string text = "Section " + std::to_string(Doc.FMessageNumber);
    std::string name;
    if (const auto directory = Doc.ReadWorkingDirectoryFile(Doc.CassTypeIsVorbis())) {
        if (const int index = directory->IndexOfNumber(Doc.FMessageNumber); index >= 0)
            name = TitleCodePage::ToUtf8(SectionNameOf(TitleText(directory->Entries[static_cast<size_t>(index)].Title)));
    }
    if (!name.empty())
        text += " (" + name + ")";
    const std::string document = ExtractFileName(Doc.CurrentKIVFile);
    text += document.empty() ? " of this document" : " of " + document;
    return text + (playedAround ? " is damaged: the damaged part is left out, the rest plays."
                                : " is damaged: none of its audio can be played.");
}

void Transport::CloseStream()
{
    Player.Stream = nullptr;
    Player.Source = nullptr;
    FStream.reset();
    FOggSource.Close();
}

void Transport::SectionText(const std::string &title)
{
    FHost.ShowTicker(SectionTickerText(Doc.FTickerDocText, Colour3, Doc.FMessageNumber, title));
}

// ---------------------------------------------------------------------------------------------
// Play, pause, stop

void Transport::playButtonClick()
{
    if (Doc.FBusy)
        return;
    if (Playing() && Player.PlayRate == 0) {
        pauseButtonClick();
        return;
    }
    OpenStream();
    if (Playing()) {
        // Back to normal speed: paused, at the position played so far; playing, going on from
        // what is heard, as a speed step does.
        Player.Timer2Timer();
        if (Player.PlayPaused) {
            Player.PlayPaused = false;
            Player.Jump(CurrentPos(), true);
        } else {
            Player.NormalSpeed();
        }
        Changed();
        return;
    }
    if (Doc.Buttons.PlayButtonState != sbsEnabled && !Player.PlayPaused)
        return;
    DocumentChanged();
    if (!Player.StartPlayback())
        CloseStream();
    Changed();
}

void Transport::pauseButtonClick()
{
    if (Doc.FBusy || Doc.Buttons.PauseButtonState != sbsEnabled)
        return;
    PauseResume();
    Changed();
}

void Transport::PauseResume()
{
    if (Playing()) {
        Player.PauseResume();
        return;
    }
    if (!Recording())
        return;
    if (Recorder.RecordPaused) {
        Recorder.RecordPaused = false;
        Recorder.StartWaveIn();
    } else {
        Recorder.RecordPaused = true;
        bool flushed = true;
        {
            const DeviceDrain drain(Session, OggSession, FOggRecording);
            Recorder.PauseWaveIn();
            // The display rests in the recording colour while the recording is paused.
            FHost.ShowLevel(nullptr, 0, Doc.Format().Bits, true);
            // What was recorded before the pause goes to the disk now, not when the recording goes on.
            if (FOggRecording)
                flushed = OggSession.Flush();
        }
        if (!flushed)
            RecordingMustStop(TRecordAbort::WriteError);
    }
}

void Transport::stopButtonClick()
{
    if (Doc.FBusy || Doc.Buttons.StopButtonState != sbsEnabled)
        return;
    StopRecording();
}

// ---------------------------------------------------------------------------------------------
// Recording

void Transport::recButtonClick()
{
    if (Doc.Buttons.RecButtonState == sbsDisabled) {
        if (Playing() && InsertRecording) {
            // Playback ends first; its end runs this command again.
            Player.InsertPending = true;
            Player.Stop();
            Doc.Buttons.PauseButtonState = sbsDisabled;
        }
        return;
    }
    if (Doc.FBusy)
        return;
    if (Recording()) {
        PauseResume();
        Changed();
        return;
    }
    if (Doc.FCassetteLocked && !Playing()) {
        FHost.ShowMessage(kAppTitle, kLockedText, false);
        InsertRecording = false;
        return;
    }
    // The position is where the user did not ask for it: an insert there would land in the wrong
    // section.
    if (InsertRecording && FSectionNotReached != 0 && !Recorder.RecordPaused) {
        FHost.ShowMessage(kAppTitle,
                          "No insert was started: Section " + std::to_string(FSectionNotReached) +
                              " could not be gone to. Go to the section again to insert there.",
                          false);
        InsertRecording = false;
        return;
    }
    if (!Playing()) {
        const int64_t size = Doc.NotesSize() + WorkingAudioSize();
        if (size > static_cast<int64_t>(FileSizeLimitMB) * (1 << 20)) {
            FHost.PlayLimitSound();
            FHost.ShowMessage(kAppTitle, kCassetteLimitText, false);
            InsertRecording = false;
            return;
        }
    }
    // A new section takes a directory entry of its own; an insert or a resumed pause takes none.
    if (!Recorder.RecordPaused && !(InsertRecording && Doc.FSectionCount > 0) && Doc.DirectoryFull()) {
        FHost.ShowMessage(kAppTitle, kSectionLimitText, false);
        InsertRecording = false;
        return;
    }
    if (Doc.Buttons.RecButtonState == sbsEnabled || Recorder.RecordPaused) {
        FHost.RecordingStarting();
        FStartFailureTold = false;
        StartRecording();
        if (!Recording()) {
            if (!FStartFailureTold)
                FHost.ShowMessage(kError07Caption, kError07Text, true);
        } else {
            Recorder.RecordPaused = false;
            Doc.SetModified(true);
        }
    }
    Changed();
}

void Transport::StartRecording()
{
    if (Recorder.RecordPaused) {
        Recorder.RecordPaused = false;
        Recorder.StartWaveIn();
        return;
    }
    Player.InsertPending = false;
    // The size limit counts the notes as they are when the recording starts; the disk is not
    // asked again for every recorded buffer.
    FNotesSize = Doc.NotesSize();
    const bool insert = InsertRecording && Doc.FSectionCount > 0;
    Recorder.Format = Doc.Format();
    Recorder.VoiceOperated = VoiceOperated;
    Recorder.MicSense = MicSense;
    Recorder.Insert = insert;
    FOggRecording = Doc.CassTypeIsVorbis();
    Recorder.Ogg = FOggRecording;
    Recorder.FileSizeLimitMB = FileSizeLimitMB;
    if (!Recorder.OpenWaveIn()) {
        InsertRecording = false;
        return;
    }
    if (FOggRecording) {
        if (!StartOggRecording(insert))
            return;
    } else if (!StartPcmRecording(insert)) {
        return;
    }
    FHost.ShowTicker(Colour1 + (insert ? "inserting in section" : "new section"));
    Recorder.Recording = true;
    if (!Recorder.StartWaveIn()) {
        // Nothing was written yet: close the device and leave the document as it was.
        Recorder.CloseWaveIn();
        Recorder.Recording = false;
        if (FOggRecording)
            OggSession.Abandon();
        else
            Session.Abandon();
        InsertRecording = false;
        return;
    }
    Doc.Buttons.RecordingStarted();
}

// A start the working files refused is an I/O failure, not a sound card that cannot record: the
// box names the folder and the system's reason instead of the sound card's.
void Transport::TellStartFailure(int error)
{
    FStartFailureTold = true;
    FHost.ShowMessage(kAppTitle,
                      "Quorvel can not start recording.\r\nThe working files in " + Doc.WorkingFolder() +
                          " could not be read or written: " + std::strerror(error != 0 ? error : EIO) + ".",
                      true);
}

bool Transport::StartPcmRecording(bool insert)
{
    const auto begun = [&] {
        // The journal of an insert's start may wait for a busy disk with the window going on: no
        // command starts meanwhile.
        const HeldBusy busy(Doc.FBusy);
        Session.UnwrittenLimit = static_cast<size_t>(std::max(Doc.Format().BytesPerSecond(), 2)) / 2;
        return Session.Begin(CassetteFile(), WorkingFiles::Insert(Doc.WorkingFolder()), insert, CurrentPos(),
                             Doc.FMessageNumber, Doc.FMessageStart, Doc.FMessageEnd, Doc.Format().BlockAlign());
    }();
    if (begun != RecordingSession::TStart::Ok) {
        Recorder.CloseWaveIn();
        InsertRecording = false;
        if (begun == RecordingSession::TStart::CorruptDirectory) {
            // The document stays open for playback; recording into it is refused.
            Doc.FCassetteLocked = true;
            FHost.ShowMessage(kAppTitle, "File " + ExtractFileName(Doc.CurrentKIVFile) + " is corrupt. Select another Lecture file.", false);
        } else {
            TellStartFailure(Session.WriteError);
        }
        return false;
    }
    Recorder.InsertBaseSize = Session.InsertBaseSize;
    Recorder.ExtraSpaceNeeded = Session.SpliceReserve();
    FHost.SetStateLabel(insert ? "insert (pcm)" : "rec (pcm)");
    return true;
}

bool Transport::StartOggRecording(bool insert)
{
    OggRecordingSession::TSetup setup;
    setup.Folder = Doc.WorkingFolder();
    setup.Insert = insert;
    setup.InsertPos = CurrentPos();
    setup.CurrentSection = Doc.FMessageNumber;
    setup.SampleRate = Doc.FSampleRate;
    setup.Channels = Doc.CassChannels;
    setup.Bits = Doc.CassBits;
    setup.Quality = Doc.FOggQuality >= 0 && Doc.FOggQuality <= 10 ? Doc.FOggQuality : Doc.NewOggQuality();
    // The shared stream must not hold a section file while it is encoded or replaced.
    Doc.CloseCassetteStream();
    const auto begun = [&] {
        // The journal of the start may wait for a busy disk with the window going on: no command
        // starts meanwhile.
        const HeldBusy busy(Doc.FBusy);
        return OggSession.Begin(setup);
    }();
    if (begun != OggRecordingSession::TStart::Ok) {
        Recorder.CloseWaveIn();
        InsertRecording = false;
        if (begun == OggRecordingSession::TStart::CorruptDirectory) {
            Doc.FCassetteLocked = true;
            FHost.ShowMessage(kAppTitle, "File " + ExtractFileName(Doc.CurrentKIVFile) + " is corrupt. Select another Lecture file.", false);
        } else {
            TellStartFailure(OggSession.WriteError);
        }
        return false;
    }
    Recorder.InsertBaseSize = 0;
    // Joining the pieces of an insert writes the section once more.
    Recorder.ExtraSpaceNeeded = insert ? std::max<int64_t>(0, FileSizeOf(Doc.SectionTempFileName(Doc.FMessageNumber))) : 0;
    FHost.SetStateLabel(insert ? "insert (ogg)" : "rec (ogg)");
    return true;
}

void Transport::StopRecording()
{
    if (Playing()) {
        Player.Stop();
        Doc.Buttons.PauseButtonState = sbsDisabled;
    }
    if (Recording()) {
        const bool insert = Recorder.Insert;
        // The filing that follows waits for the writer with the window going on.
        const DeviceDrain drain(Session, OggSession, FOggRecording);
        Recorder.CloseWaveIn();
        Recorder.Recording = false;
        Recorder.RecordPaused = false;
        if (FOggRecording)
            StopOggRecording();
        else
            StopPcmRecording(insert);
        Doc.Buttons.SetSectionStates(Doc.FMessageNumber, Doc.FSectionCount);
        ShowCounter(true);
        FHost.SetStateLabel(std::to_string(Doc.FMessageNumber) + "/" + std::to_string(Doc.FSectionCount));
        InsertRecording = false;
        Doc.Buttons.RecordingStopped();
        FHost.ShowLevel(nullptr, 0, Doc.Format().Bits, false);
    }
    Changed();
}

void Transport::StopPcmRecording(bool insert)
{
    const int64_t before = Doc.FMessageStart;
    // The splice of an insert can take a while: it shows its progress.
    const auto progress = insert ? UserInterface::Current()->MakeProgress(nullptr) : nullptr;
    Session.Progress = progress.get();
    const auto result = [&] {
        // The writes still on their way and the filing may wait for a busy disk with the window
        // going on: no command starts meanwhile.
        const std::string title = MakeSectionTitle(FHost.NewSectionTitleText());
        const HeldBusy busy(Doc.FBusy);
        return Session.Finish(title);
    }();
    Session.Progress = nullptr;
    if (result == RecordingSession::TStop::Filed) {
        const int64_t position = insert ? Session.RecordStartPos + Session.InsertedBytes
                                        : (Player.AutoRewindOnStop ? Session.MessageStart : Session.MessageEnd);
        FileRecording(Session.SectionCount, Session.MessageNumber, Session.MessageStart, Session.MessageEnd,
                      Session.ReceivingTitle, position);
        // Filed up to where the disk refused a write or a sync: the user learns where and why.
        if (Session.WriteError != 0) {
            FStopFailureShown = true;
            FHost.ShowMessage(kAppTitle, WithWriteFailureNote(kWriteErrorText, Doc.WorkingFolder(), Session.WriteError),
                              true);
        }
        return;
    }
    if (result == RecordingSession::TStop::NothingRecorded) {
        Doc.FMessageStart = before;
        DocumentChanged();
        // The disk refused all of it: the user learns where and why.
        if (Session.WriteError != 0)
            ShowStopFailure(false);
        return;
    }
    ShowStopFailure(result == RecordingSession::TStop::NoRoom);
}

void Transport::StopOggRecording()
{
    FOggRecording = false;
    Doc.FVorbisRawBytesStale = true;
    const auto result = [&] {
        // The last pages may wait for a busy disk with the window going on: no command starts
        // meanwhile.
        const std::string title = FHost.NewSectionTitleText();
        const HeldBusy busy(Doc.FBusy);
        return OggSession.Finish(title);
    }();
    if (result == OggRecordingSession::TStop::Filed) {
        const int64_t position = OggSession.Insert ? OggSession.RecordStartPos + OggSession.InsertedBytes
                                                   : (Player.AutoRewindOnStop ? 0 : OggSession.MessageEnd);
        FileRecording(OggSession.SectionCount, OggSession.MessageNumber, 0, OggSession.MessageEnd,
                      OggSession.ReceivingTitle, position);
        // Filed up to the last whole page the disk took: the user learns where and why.
        if (OggSession.WriteError != 0) {
            FStopFailureShown = true;
            FHost.ShowMessage(kAppTitle,
                              WithWriteFailureNote(kWriteErrorText, Doc.WorkingFolder(), OggSession.WriteError), true);
        }
        return;
    }
    if (result != OggRecordingSession::TStop::NothingRecorded)
        ShowStopFailure(result == OggRecordingSession::TStop::NoRoom);
    DocumentChanged();
}

void Transport::FileRecording(int32_t sectionCount, int32_t number, int64_t start, int64_t end,
                              const std::string &title, int64_t position)
{
    Doc.FSectionCount = std::max(sectionCount, Doc.FSectionCount);
    Doc.FMessageNumber = number;
    Doc.FMessageStart = start;
    Doc.FMessageEnd = end;
    Doc.SetModified(true);
    DocumentChanged();
    SectionText(TitleText(title.data(), title.size()));
    SetCurrentPos(position);
}

std::string Transport::InsertNoRoomText(int error) const
{
    // The room an insert takes before any audio moves: the cassette grows by the new audio.
    const std::string folder = Doc.WorkingFolder();
    if (error != 0 && error != ENOSPC && error != EDQUOT)
        return WithWriteFailureNote(kWriteErrorText, folder, error);
    const int64_t needed = Doc.CassTypeIsVorbis() ? 0 : Session.Recorded();
    const int64_t free = Files::FreeSpace(folder);
    const std::string why = free >= 0 && free < needed ? NoRoomText(folder, free, needed) : WriteFailureNote(folder, ENOSPC);
    return std::string(kInsertNoRoomText) + "\r\n" + why;
}

void Transport::ShowStopFailure(bool noRoom)
{
    FStopFailureShown = true;
    const bool ogg = Doc.CassTypeIsVorbis();
    const int error = ogg ? OggSession.WriteError : Session.WriteError;
    std::string text = noRoom ? InsertNoRoomText(error) : WithWriteFailureNote(kWriteErrorText, Doc.WorkingFolder(), error);
    if (ogg ? OggSession.TakeLeft : Session.TakeLeft) {
        // The recording stays in the working files with the journal that files it: no later
        // recording may take their place, and the window recovers them before it lets them go.
        Doc.FCassetteLocked = true;
        FHost.RecordingLeftInWorkingFiles();
        text += std::string("\r\n") + kTakeLeftText + Doc.WorkingFolder();
    }
    FHost.ShowMessage(kAppTitle, text, true);
}

void Transport::TellFailedLastSync()
{
    // The stop filed the recording, but the disk refused the sync after it: the user learns where
    // and why, as while recording. Its journal stays, for the next start's recovery.
    if (const int error = Session.FailedLastSync(); error != 0)
        FHost.ShowMessage(kAppTitle, WithWriteFailureNote(kWriteErrorText, Doc.WorkingFolder(), error), true);
}

int64_t Transport::OggSeconds(int64_t raw) const
{
    if (Doc.FMessageNumber <= 0)
        return 0;
    // The section file is measured again only when it is another one or its size changed: the
    // counter asks every 50 ms while playing.
    const std::string file = Doc.SectionTempFileName(Doc.FMessageNumber);
    const int64_t size = FileSizeOf(file);
    if (file != FMeasuredFile || size != FMeasuredSize) {
        int64_t total = 0;
        double seconds = 0;
        FMeasuredFile = file;
        FMeasuredSize = size;
        FMeasuredBytesPerSecond = OggSectionProbe::Current().Totals(file, total, seconds)
                                      ? static_cast<double>(total) / seconds
                                      : 0.0;
    }
    return static_cast<int64_t>(DocumentMath::VorbisRawBytesToSeconds(raw, FMeasuredBytesPerSecond));
}

// IRecordingHost

bool Transport::WriteRecordedAudio(const uint8_t *data, size_t size)
{
    return FOggRecording ? OggSession.Write(data, size) : Session.Write(data, size);
}
int64_t Transport::DocumentSize() { return (FOggRecording ? OggSession.TargetSize() : Session.TargetSize()) + FNotesSize; }
std::string Transport::WorkingFolder() { return Doc.WorkingFolder(); }
void Transport::ShowRecordingState(const std::string &text) { FHost.SetStateLabel(text); }
void Transport::ShowRecordingCounter(int64_t seconds) { FHost.SetCounterText(CounterText(0, seconds, false)); }
void Transport::ShowRecordingLevel(const uint8_t *data, size_t size, int bits) { FHost.ShowLevel(data, size, bits, true); }
void Transport::ShowDeviceMessage(const std::string &text) { FHost.ShowMessage(kAppTitle, text, false); }

void Transport::RecordingMustStop(TRecordAbort reason)
{
    FStopFailureShown = false;
    StopRecording();
    const int writeError = Doc.CassTypeIsVorbis() ? OggSession.WriteError : Session.WriteError;
    switch (reason) {
    case TRecordAbort::LowDiskSpace: {
        // What the disk answered, and what the recording needed free, in the system's words.
        const int64_t seen = Recorder.FreeSpaceSeen();
        FHost.ShowMessage(kAppTitle,
                          "Low Hard Disk Resources on " + Doc.WorkingFolder() +
                              (seen >= 0 ? "\r\n" + NoRoomText(Doc.WorkingFolder(), seen, Recorder.FreeSpaceNeeded())
                                         : std::string()),
                          false);
        break;
    }
    case TRecordAbort::SizeLimit:
        FHost.PlayLimitSound();
        FHost.ShowMessage(kAppTitle, kFileLimitText, false);
        break;
    case TRecordAbort::WriteError:
        // The stop has said already when filing the recording failed as well.
        if (!FStopFailureShown)
            FHost.ShowMessage(kAppTitle, WithWriteFailureNote(kWriteErrorText, Doc.WorkingFolder(), writeError), true);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Playback host

void Transport::ShowPlaybackError(int result)
{
    const TPlaybackError e = PlaybackErrorFor(result);
    FHost.ShowMessage(e.Caption, e.Text, true);
}

void Transport::ShowPlaybackCounter(int64_t l, int64_t p)
{
    // The player counts PCM bytes; compressed sections count seconds of their raw positions.
    if (Doc.CassTypeIsVorbis()) {
        l = MessageDuration();
        p = MessagePosition();
    }
    FHost.SetCounterText(CounterText(l, p, true));
}

void Transport::ShowPlaybackLevel(const uint8_t *data, size_t size, int bits)
{
    FHost.ShowLevel(data, size, bits, false);
}

void Transport::PlaybackEnded(bool)
{
    CloseStream();
    FHost.ShowLevel(nullptr, 0, Doc.Format().Bits, false);
    Doc.Buttons.SetSectionStates(Doc.FMessageNumber, Doc.FSectionCount);
    Changed();
    if (InsertRecording)
        recButtonClick();
}

// ---------------------------------------------------------------------------------------------
// Steps, wheel, speed

void Transport::StepForward()
{
    const int64_t step = Player.PlayRate ? Player.PlayRate : Doc.Format().SampleRate;
    SetCurrentPos(CurrentPos() + step > Doc.FMessageEnd ? Doc.FMessageEnd : CurrentPos() + step);
    ShowCounter(true);
}

void Transport::StepBackward()
{
    const int64_t step = Player.PlayRate ? Player.PlayRate : Doc.Format().SampleRate;
    SetCurrentPos(CurrentPos() - step < Doc.FMessageStart ? Doc.FMessageStart : CurrentPos() - step);
    ShowCounter(true);
}

void Transport::SkipForward()
{
    if (!Playing())
        return;
    Player.Timer2Timer();
    const int64_t step = Doc.Format().SampleRate;
    int64_t position = CurrentPos();
    if (position <= Doc.FMessageEnd - step)
        position += step;
    Player.Jump(position, true);
    StorePosition();
    ShowCounter(true);
}

void Transport::SkipBackward()
{
    if (!Playing())
        return;
    Player.Timer2Timer();
    const int64_t step = Doc.Format().SampleRate;
    const int64_t position = CurrentPos() < Doc.FMessageStart + step ? Doc.FMessageStart : CurrentPos() - step;
    Player.Jump(position, true);
    StorePosition();
    ShowCounter(true);
}

void Transport::MouseWheel(int delta, bool fine)
{
    if (Recording())
        return;
    const int64_t length = Doc.FMessageEnd - Doc.FMessageStart;
    const int64_t step = length * (fine ? 1 : MouseWheelStep) / 100;
    if (Playing())
        Player.Timer2Timer();
    int64_t offset = CurrentPos() - Doc.FMessageStart;
    offset = delta > 0 ? std::min(offset + step, length) : std::max<int64_t>(offset - step, 0);
    if (Playing())
        Player.Jump(Doc.FMessageStart + offset, true);
    else
        SetCurrentPos(Doc.FMessageStart + offset);
    // A paused playback goes on at the new place: the jump was taken while the output was still
    // paused, so nothing of the audio after the pause is heard first.
    if (Playing() && Player.PlayPaused)
        playButtonClick();
    StorePosition();
    ShowCounter(true);
}

void Transport::PlayFaster()
{
    if (Playing()) {
        Player.PlayFaster();
        StorePosition();
        return;
    }
    if (Doc.Buttons.NextSectionState == sbsEnabled)
        NextSection();
}

void Transport::PlaySlower()
{
    if (Playing()) {
        Player.PlaySlower();
        StorePosition();
        return;
    }
    if (Doc.Buttons.PrevSectionState == sbsEnabled)
        PreviousSection();
}

// ---------------------------------------------------------------------------------------------
// Sections

void Transport::NextSection() { GoToSection(Doc.FMessageNumber + 1); }
void Transport::PreviousSection() { GoToSection(Doc.FMessageNumber - 1); }

bool Transport::GoToSection(int32_t n)
{
    if (n < 1 || n > Doc.FSectionCount || Playing() || Recording())
        return false;
    const bool ogg = Doc.CassTypeIsVorbis();
    std::string why;
    const std::optional<SectionDirectory> directory = Doc.ReadWorkingDirectoryFile(ogg, &why);
    if (!directory) {
        if (!why.empty()) {
            FSectionNotReached = n;
            FHost.ShowMessage(kAppTitle,
                              "Cannot go to Section " + std::to_string(n) + ". " + why + "\r\nThe position stays in Section " +
                                  std::to_string(Doc.FMessageNumber) + ".",
                              true);
        }
        return false;
    }
    // The directory's own end bounds the search: a number it does not hold is refused.
    const int index = directory->IndexOfNumber(n);
    if (index < 0)
        return false;
    const TSectionEntry &entry = directory->Entries[static_cast<size_t>(index)];
    FDamageToldSection = 0;
    FSectionNotReached = 0;
    Doc.FMessageNumber = n;
    Doc.FMessageStart = entry.Start;
    Doc.FMessageEnd = entry.End;
    if (ogg) {
        // The section's range is its own file; a section whose file is missing gets an empty
        // one, so that it reads as empty rather than failing every later step.
        Doc.FVorbisRawBytesStale = true;
        Doc.FMessageStart = 0;
        const std::string file = Doc.GetFTmpCassetteFileName();
        if (!FileExists(file)) {
            try {
                TFileStream create(file, fmCreate);
            } catch (const Exception &) {
            }
            WorkingFiles::HideFile(file);
        }
        Doc.FMessageEnd = std::max<int64_t>(0, FileSizeOf(file));
    }
    SetCurrentPos(Doc.FMessageStart);
    const std::string title = TitleText(entry.Title);
    const std::string name = SectionNameOf(title);
    Doc.FSectionName = name;
    FHost.FlashSectionName(Colour1 + (name.empty() ? std::string("Unnamed Note") : TitleCodePage::ToUtf8(name)),
                           SectionTickerText(Doc.FTickerDocText, Colour3, n, title));
    FHost.SetCounterText(CounterText(MessageDuration(), 0, true));
    FHost.SetStateLabel(std::to_string(n) + "/" + std::to_string(Doc.FSectionCount));
    Doc.Buttons.SetSectionStates(n, Doc.FSectionCount);
    Changed();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Ticker display

TTickerDisplay SectionTitleDisplay(const std::string &text, const std::string &c1, const std::string &c2,
                                   const std::string &c3, const std::string &c4)
{
    std::string rest = text;
    if (const size_t percent = rest.find('%'); percent != std::string::npos)
        rest = rest.substr(percent + 1);
    std::vector<std::string> items;
    while (items.size() < 4) {
        const size_t bar = rest.find('|');
        if (bar == std::string::npos)
            break;
        items.push_back(rest.substr(0, bar));
        const size_t percent = rest.find('%', bar);
        // A separator without a colour code after it: the rest follows the separator.
        rest = percent == std::string::npos ? rest.substr(bar + 1) : rest.substr(percent + 1);
    }
    items.push_back(rest);
    const std::string colours[5] = {c1, c2, c3, c4, c1};
    TTickerDisplay d;
    for (size_t i = 0; i < items.size(); ++i)
        d.Text += (i ? "|" : "") + colours[i] + items[i];
    for (size_t i = 0; i < 5; ++i) {
        const bool last = i == 4;
        const std::string item = last ? items.back() : (i + 1 < items.size() ? items[i] : std::string());
        d.Hint += item + (last ? "" : " ");
    }
    return d;
}

// ---------------------------------------------------------------------------------------------
// Limit sound

SoundOnce::SoundOnce() : FDevice(Audio::CreateWaveOut())
{
    FDevice->SetDoneHandler([this](const TWaveBufferPtr &) { FDevice->Close(); });
}

SoundOnce::~SoundOnce()
{
    FDevice->SetDoneHandler(nullptr);
    FDevice->Close();
}

bool SoundOnce::Play(const std::string &wavFile)
{
    TMemoryStream m;
    try {
        m.LoadFromFile(wavFile);
    } catch (const Exception &) {
        return false;
    }
    const auto &b = m.Data();
    auto u16 = [&](size_t p) { return uint32_t(b[p]) | uint32_t(b[p + 1]) << 8; };
    auto u32 = [&](size_t p) { return u16(p) | u16(p + 2) << 16; };
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return false;
    TWaveFormat format{0, 0, 0};
    for (size_t p = 12; p + 8 <= b.size();) {
        const size_t length = u32(p + 4);
        const std::string id(b.begin() + static_cast<ptrdiff_t>(p), b.begin() + static_cast<ptrdiff_t>(p + 4));
        if (id == "fmt " && length >= 16 && p + 24 <= b.size() && u16(p + 8) == 1) {
            format = {static_cast<int>(u16(p + 10)), static_cast<int>(u32(p + 12)), static_cast<int>(u16(p + 22))};
        } else if (id == "data" && format.IsValid()) {
            const size_t size = std::min(length, b.size() - p - 8);
            FDevice->Close();
            if (FDevice->Open(format) != WaveResult::Ok)
                return false;
            auto block = std::make_shared<TWaveBuffer>(size);
            std::copy(b.begin() + static_cast<ptrdiff_t>(p + 8), b.begin() + static_cast<ptrdiff_t>(p + 8 + size),
                      block->Data.begin());
            return FDevice->Write(block) == WaveResult::Ok;
        }
        p += 8 + length + (length & 1);
    }
    return false;
}
