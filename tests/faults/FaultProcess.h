#pragma once
// What the fault sweep's processes share: the run's folders, the virtual card's signal, the
// window placed in the run's folders, and the next start's report (see FaultSweep.h).
#include <QString>
#include <cstdint>
#include <string>

class QTextEdit;
class TKIVForm;

namespace FaultSweep {

std::string root();
std::string docs();
std::string work();
std::string out(const std::string &name);

// A signal whose every frame differs from its neighbours, and every recording from the ones before
// it, so that audio moved to the wrong place never matches what was recorded. The recordings are
// numbered from QUORVEL_FAULT_SIGNAL (0 when unset): the session counts from kSessionSignal, so
// that what it records differs from every recording of the fixtures too.
void prepareCard();
constexpr int kSessionSignal = 100;
// The bytes the card feeds for the first frames of the recording numbered so.
std::string FedSignal(int64_t recording, int64_t frames, int bytesPerFrame);
void recordFor(TKIVForm &form, int ms);
QTextEdit *notesEdit(TKIVForm &form);
// The window's documents and working files in the run's folders.
void placeIn(TKIVForm &form);
// text on one line.
std::string escaped(const QString &text);
// The next start: recovers what the working folder holds (when asked), then describes every
// lecture file of the documents folder in R/out/check.txt.
void writeCheck(bool recover);

} // namespace FaultSweep
