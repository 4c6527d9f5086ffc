#pragma once
// Bookkeeping of device completions that were posted but not yet delivered; tests and
// benchmarks use it to run the event queue until every completion has been handled.
namespace Audio {
int PendingCompletions();
// Delivers posted completions (and what their handlers post in turn) for up to rounds passes.
void DeliverPending(int rounds = 1000);
} // namespace Audio
