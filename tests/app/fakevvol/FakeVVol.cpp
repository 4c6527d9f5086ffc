// A stand-in for the volume-control library: records its calls and answers chosen levels.
#include <cstdint>
#include <cstring>

namespace {
// State shared by all the exported functions below. It belongs to the loaded library, so it
// carries over from one test to the next until FakeConfigure sets it again.
int32_t initResult = 1;
float volume = 0.25f, outVolume = 0.5f, inVolume = 0.75f;
int killCalls = 0;
uint64_t lastWindow = 0;
int32_t lastMessages[3] = {};
}

extern "C" {
// Sets the answers and restarts the count of KillVVol calls. The window and messages of the last
// InitVVol are left as they were. Default visibility keeps the function exported even if the
// library is built with hidden symbols.
__attribute__((visibility("default"))) void FakeConfigure(int32_t init, float v, float out, float in)
{
    initResult = init;
    volume = v;
    outVolume = out;
    inVolume = in;
    killCalls = 0;
}
__attribute__((visibility("default"))) int FakeKillCalls() { return killCalls; }
__attribute__((visibility("default"))) uint64_t FakeLastWindow() { return lastWindow; }
// The index runs from 0 to 2, in the order in which InitVVol took its last three arguments.
__attribute__((visibility("default"))) int32_t FakeLastMessage(int i) { return lastMessages[i]; }

__attribute__((visibility("default"))) int32_t InitVVol(uint64_t window, int32_t *context, int32_t a, int32_t b, int32_t c)
{
    lastWindow = window;
    lastMessages[0] = a;
    lastMessages[1] = b;
    lastMessages[2] = c;
    // The context is marked 7 on success and 0 on failure, so a caller can tell the two by it as
    // well as by the result.
    context[0] = initResult ? 7 : 0;
    return initResult;
}
__attribute__((visibility("default"))) void KillVVol(int32_t *context)
{
    ++killCalls;
    context[0] = 0;
}
__attribute__((visibility("default"))) float GetVolume() { return volume; }
__attribute__((visibility("default"))) void SetVolume(float level) { volume = level; }
__attribute__((visibility("default"))) void SetDeviceOutVolume(float level) { outVolume = level; }
__attribute__((visibility("default"))) float GetDeviceOutVolume() { return outVolume; }
__attribute__((visibility("default"))) float GetDeviceInVolume() { return inVolume; }
__attribute__((visibility("default"))) void GetSelectedOutDevName(char16_t *buffer)
{
    // Fills the whole buffer without a terminator, as a careless library might.
    for (int i = 0; i < 260; ++i)
        buffer[i] = u'x';
}
__attribute__((visibility("default"))) void GetSelectedInDevName(char16_t *buffer)
{
    const char16_t name[] = u"Microphone \u00e9";
    // sizeof counts bytes and includes the terminator: 13 units of two bytes, 26 in all.
    std::memcpy(buffer, name, sizeof name);
}
}
