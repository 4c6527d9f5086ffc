/*
 * Runs a job synchronously, then hands its result on both as the return value and, when a
 * completion is given, through a queued call.
 */
#include "conversion/ConverterJob.h"

#include "conversion/MVAConv.h"

#include <QMetaObject>
#include <QObject>

bool RunConverterJob(TMVAConv &conv, const std::function<bool(TMVAConv &)> &job, QObject *context,
                     std::function<void(bool written)> completion)
{
    const bool written = job(conv);
    if (completion)
        QMetaObject::invokeMethod(
            context, [completion = std::move(completion), written] { completion(written); }, Qt::QueuedConnection);
    return written;
}
