#pragma once
// The fault sweep's paths and the files its processes share. A run uses one folder R:
//   R/docs     the documents folder (Lecture.kiv, a bystander file), watched
//   R/work     the working folder, watched
//   R/out      what the processes report (not watched)
//   R/source   files the user chooses from elsewhere (the imported WAV)
// The session process ("FaultSession") opens the document, arms the faults, walks one path,
// disarms, writes R/out/session.txt and then dies by SIGKILL (unless a fault ended it first), so
// that what the next start finds is what a crash right after the path would leave. The checking
// process ("FaultCheck") is that next start: it recovers, opens every lecture file of R/docs and
// writes R/out/check.txt.
#include <string>
#include <vector>

class TKIVForm;

namespace FaultSweep {

// What a path starts from: a saved PCM document, a saved compressed one, or a PCM or compressed
// document with a recording that was killed (for the recovery itself).
enum class Fixture { Pcm, Ogg, Crashed, CrashedOgg };

// The name the process that makes a fixture is given.
const char *FixtureName(Fixture fixture);
// The fixture ends with a killed recording: what it holds is what the next start recovers.
inline bool IsCrashed(Fixture fixture) { return fixture == Fixture::Crashed || fixture == Fixture::CrashedOgg; }

struct Path {
    const char *name;
    Fixture fixture;
    bool records; // adds audio as time passes: what was recorded is judged by the time recorded
    // The clean run's result is whole in the working files before the faults begin (the work a
    // save carries): nothing of it may be lost.
    bool keepsAll = false;
    // The path whose clean run leaves the documents as this one's first step does (unarmed): a
    // failure or stop in the armed second step may leave them as the user last saw them, once
    // the failure is told or the session was cut off there.
    const char *partway = nullptr;
};

const std::vector<Path> &Paths();
const Path *FindPath(const std::string &name);

// Exports the open document through the Export dialog, answered once it is up: kind "WAV",
// "MP3" or "OGG" (the current section or all of them, into one file), or "RTF" (the text alone).
void ExportFromDialog(TKIVForm &form, const std::string &kind, const std::string &target, bool allSections);

// The bytes per second of the fixtures' audio (mono, 16 bits, 22050 Hz).
constexpr int kRate = 22050;

} // namespace FaultSweep
