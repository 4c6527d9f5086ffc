/*
 * Lays out a one-section cassette on disk, points a Transport's document at it and drives playback
 * through the Qt event loop. The document's fields are set directly, so they have to agree with
 * the bytes written. Reading a section back uses the same file and range fields. The document must
 * be laid out before playback is run or the section is read.
 */
#include "TransportHarness.h"

#include "SignalMeasure.h"

#include "base/Classes.h"
#include "recorder/SectionDirectory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <cstring>

void OpenDocumentWith(Transport &t, const std::string &folder, const TWaveFormat &format,
                      const std::vector<uint8_t> &audio)
{
    const int sections = audio.empty() ? 0 : 1;
    t.Doc.Buttons.RecordingStopped();
    t.Doc.Buttons.SetSectionStates(sections, sections);
    t.Doc.FTempFolder = folder;
    t.Doc.CurrentKIVFile = "Acoustics.kiv";
    t.Doc.SetFormat(format);
    SectionDirectory directory;
    directory.FormatWord = MakePcmFormatWord(format.Channels, format.Bits, static_cast<uint32_t>(format.SampleRate));
    if (sections) {
        TSectionEntry entry;
        entry.Number = 1;
        // The end is a byte offset, not a frame count: 12 s of mono 16-bit sound at 22050 Hz ends
        // at 529200.
        entry.End = static_cast<uint32_t>(audio.size());
        const std::string title = MakeSectionTitle("1%12.12.2026|2%10:00:00");
        // Copies the whole field whatever the title's length, so MakeSectionTitle must return at
        // least that many bytes.
        std::memcpy(entry.Title, title.data(), sizeof entry.Title);
        directory.Entries.push_back(entry);
    }
    const std::string bytes = directory.Bytes();
    TFileStream s(t.CassetteFile(), fmCreate);
    if (!audio.empty())
        s.WriteBuffer(audio.data(), static_cast<int64_t>(audio.size()));
    // The directory follows the audio, so the section starts at byte 0, as FMessageStart says
    // below.
    s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    t.Doc.FSectionCount = t.Doc.FMessageNumber = sections;
    t.Doc.FMessageStart = 0;
    t.Doc.FMessageEnd = static_cast<int64_t>(audio.size());
    t.SetCurrentPos(0);
}

std::vector<uint8_t> CurrentSectionBytes(const Transport &t)
{
    TMemoryStream m;
    m.LoadFromFile(t.CassetteFile());
    const auto &data = m.Data();
    // A range past the file is cut to it: 80 to 150 in a 100-byte file gives 20 bytes. Limiting
    // the start also keeps the clamp's bounds in order.
    const auto start = static_cast<size_t>(std::min<int64_t>(t.Doc.FMessageStart, static_cast<int64_t>(data.size())));
    const auto end = static_cast<size_t>(std::clamp<int64_t>(t.Doc.FMessageEnd, static_cast<int64_t>(start),
                                                             static_cast<int64_t>(data.size())));
    return {data.begin() + static_cast<ptrdiff_t>(start), data.begin() + static_cast<ptrdiff_t>(end)};
}

// The condition is tested before the clock, so one that has turned false by the deadline still
// returns true. The wait for events can overrun the timeout by about a tick.
bool RunWhile(Transport &t, const std::function<bool()> &keepGoing, int timeoutMs)
{
    QTimer position;
    position.setInterval(50);
    QObject::connect(&position, &QTimer::timeout, [&t]() {
        if (t.Player.TimerEnabled)
            t.Player.Timer2Timer();
    });
    position.start();
    QElapsedTimer clock;
    clock.start();
    while (keepGoing()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the position timer wakes it at the latest
    }
    return true;
}

std::vector<uint8_t> SweepSection(int rate, double seconds)
{
    const std::vector<int16_t> sweep = Sweep(rate, seconds);
    std::vector<uint8_t> bytes(sweep.size() * 2);
    for (size_t i = 0; i < sweep.size(); ++i)
        WritePcmSample(sweep[i], false, bytes.data() + 2 * i);
    return bytes;
}

bool SpeakersFullVolume()
{
    // A pactl that cannot be started gives a negative code and so counts as failure too; the mute
    // is then left untouched.
    return QProcess::execute("pactl", {"set-sink-volume", "speakers", "100%"}) == 0 &&
           QProcess::execute("pactl", {"set-sink-mute", "speakers", "0"}) == 0;
}
