// What the fault sweep's processes share (see FaultProcess.h).
#include "FaultProcess.h"

#include <QTextEdit>

#include "app/KIVMainForm.h"
#include "platform/AudioVirtualCard.h"

namespace FaultSweep {

// Read from the environment on each call; if the variable is unset this is empty and docs() yields
// "/docs".
std::string root() { return qEnvironmentVariable("QUORVEL_FAULT_ROOT").toStdString(); }
std::string docs() { return root() + "/docs"; }
std::string work() { return root() + "/work"; }
std::string out(const std::string &name) { return root() + "/out/" + name; }

static uint8_t signalByte(int64_t recording, int64_t frame, int byte)
{
    // Neighbouring frames differ by 7 or 8 modulo 256, and frame / 251 keeps the pattern from
    // repeating every 256 frames: in recording 0, byte 0 is 0 at frame 0 but 1 at frame 256.
    return static_cast<uint8_t>((frame * 7 + frame / 251 + byte * 13 + recording * 29) & 0xFF);
}

std::string FedSignal(int64_t recording, int64_t frames, int bytesPerFrame)
{
    std::string fed(static_cast<size_t>(frames * bytesPerFrame), '\0');
    for (int64_t f = 0; f < frames; ++f)
        for (int b = 0; b < bytesPerFrame; ++b)
            fed[static_cast<size_t>(f * bytesPerFrame + b)] = static_cast<char>(signalByte(recording, f, b));
    return fed;
}

void prepareCard()
{
    VirtualSoundCard &card = VirtualSoundCard::Instance();
    card.Reset();
    // Static, so a second call goes on counting instead of restarting, and the callback can use it
    // after this function returns.
    static int64_t recording = qEnvironmentVariableIntValue("QUORVEL_FAULT_SIGNAL");
    card.SetInput([](const TWaveFormat &format, int64_t first, int64_t count, uint8_t *buffer) {
        // Raised before any byte is made: with the variable unset, the first recording is number
        // 1, the number FedSignal needs to match it.
        if (first == 0)
            ++recording;
        const int bytes = format.Bits / 8 * format.Channels;
        for (int64_t f = 0; f < count; ++f)
            for (int b = 0; b < bytes; ++b)
                buffer[f * bytes + b] = signalByte(recording, first + f, b);
    });
}

void recordFor(TKIVForm &form, int ms)
{
    form.recButtonClick();
    VirtualSoundCard::Instance().RunFor(ms);
    form.stopButtonClick();
}

QTextEdit *notesEdit(TKIVForm &form) { return form.findChild<QTextEdit *>(QStringLiteral("reNotes")); }

void placeIn(TKIVForm &form)
{
    form.WriteSetting("CurrentKIVFile", "");
    form.FDefaultFolder = docs() + "/";
    form.Settings.FTempFolderSelection = tfmCustom;
    form.Settings.FTempFolderCustom = work();
}

std::string escaped(const QString &text)
{
    std::string s = text.toStdString();
    // Replaced byte for byte, so "\r\n" becomes two spaces; UTF-8 never uses these bytes inside a
    // longer character.
    for (char &c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

} // namespace FaultSweep
