#pragma once
// A PCM recording's audio goes to the cassette once the journal of its start is on the disk, which
// the sync thread writes: on a busy machine that takes a moment. Tests that count every second
// recorded, or kill the recording process, wait for it after Record.
#include <QThread>
#include <string>

#include "base/SysUtils.h"
#include "recorder/WorkingFiles.h"

inline bool WaitForTheStartJournal(const std::string &folder)
{
    for (int i = 0; i < 600 && !FileExists(WorkingFiles::Journal(folder)); ++i)
        QThread::msleep(100);
    return FileExists(WorkingFiles::Journal(folder));
}
