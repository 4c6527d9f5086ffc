#pragma once
// The instant rewind: how far back the "instant rewind" key moves the position within the
// current section. Positions are byte offsets in the working audio.
#include <cstdint>

struct PreRewindInput {
    int64_t currentPos = 0;
    int64_t messageStart = 0; // start of the current section
    int sampleRate = 0, channels = 0, bits = 0;
    bool vorbis = false;                 // the document's audio is Ogg Vorbis
    int64_t vorbisOneSecondRawBytes = 0; // decoded bytes per second of such a document
    int instantRewindTenths = 3;         // the "InstantRewindInterval" setting, tenths of a second
    bool transcriptionPause = false;     // playing, in an automatic pause of transcription mode
    double transcriptionRewindSeconds = 0; // how far it goes back then (its step-back setting)
};

namespace PreRewindStep {

// The distance in bytes, rounded down to whole sample frames so that the position never lands
// inside a frame (which would swap the channels or split a sample). Playing or stopped, the rate
// is the document's own, never a changed playback speed.
int64_t Distance(const PreRewindInput &input);
// The new position: the distance back, but not before the section start.
int64_t NewPosition(const PreRewindInput &input);

} // namespace PreRewindStep
