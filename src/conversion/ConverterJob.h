#pragma once
// One export or import job of the audio converter with exactly one completion. The converter's
// events fire inside the job's call, and a successful job fires its done event twice (the pass's
// success and the job's close); a host that starts its next job from there would nest jobs. Here
// the job runs to its end, and the completion (with whether the target was written) is posted to
// context's event loop: it runs once, after the call has returned, for a success and a failure
// alike.
#include <functional>

class QObject;
class TMVAConv;

// Runs job on conv now and posts completion(written) to context; returns what the job returned.
bool RunConverterJob(TMVAConv &conv, const std::function<bool(TMVAConv &)> &job, QObject *context,
                     std::function<void(bool written)> completion);
