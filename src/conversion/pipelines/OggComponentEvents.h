#pragma once
// Takes over a shared Ogg component's events for one job: every handler is saved and cleared,
// the first error message the component reports is kept, and the handlers are put back when the
// job ends, whatever the job set meanwhile.
#include "conversion/MvOggVorbis.h"

#include <string>

class OggComponentEvents {
public:
    // The first message goes to error (when given) as well as to Error.
    explicit OggComponentEvents(TMvOggVorbis &ogg, std::string *error = nullptr)
        : FOgg(ogg), FEncodeBegin(ogg.OnEncodeBegin), FDecodeBegin(ogg.OnDecodeBegin), FProgress(ogg.OnProgress),
          FSplitBegin(ogg.OnSplitBegin), FMergeBegin(ogg.OnMergeBegin), FEncodeEnd(ogg.OnEncodeEnd),
          FDecodeEnd(ogg.OnDecodeEnd), FSplitEnd(ogg.OnSplitEnd), FMergeEnd(ogg.OnMergeEnd), FError(ogg.OnErrorMsg)
    {
        ogg.OnEncodeBegin = ogg.OnDecodeBegin = ogg.OnProgress = ogg.OnSplitBegin = ogg.OnMergeBegin = nullptr;
        ogg.OnEncodeEnd = ogg.OnDecodeEnd = ogg.OnSplitEnd = ogg.OnMergeEnd = nullptr;
        ogg.OnErrorMsg = [this, error](void *, const std::string &message) {
            if (Error.empty())
                Error = message;
            if (error && error->empty())
                *error = message;
        };
    }
    ~OggComponentEvents()
    {
        FOgg.OnEncodeBegin = FEncodeBegin;
        FOgg.OnDecodeBegin = FDecodeBegin;
        FOgg.OnProgress = FProgress;
        FOgg.OnSplitBegin = FSplitBegin;
        FOgg.OnMergeBegin = FMergeBegin;
        FOgg.OnEncodeEnd = FEncodeEnd;
        FOgg.OnDecodeEnd = FDecodeEnd;
        FOgg.OnSplitEnd = FSplitEnd;
        FOgg.OnMergeEnd = FMergeEnd;
        FOgg.OnErrorMsg = FError;
    }
    OggComponentEvents(const OggComponentEvents &) = delete;
    OggComponentEvents &operator=(const OggComponentEvents &) = delete;

    std::string Error; // the first message the component reported

private:
    TMvOggVorbis &FOgg;
    TOggSizeEvent FEncodeBegin, FDecodeBegin, FProgress, FSplitBegin, FMergeBegin;
    TNotifyEvent FEncodeEnd, FDecodeEnd, FSplitEnd, FMergeEnd;
    TOggErrorEvent FError;
};
