#pragma once
// A format chooser for tests: records each request and answers from a queue of results; an Ok
// answer picks the format at Pick in the offered list (the last one when Pick is past the end).
#include "conversion/codec/AcmResult.h"
#include "conversion/codec/FormatChooser.h"

#include <deque>
#include <vector>

class ScriptedFormatChooser : public FormatChooser {
public:
    unsigned Choose(const FormatChooseRequest &request, TACMWaveFormat &chosen) override
    {
        requests.push_back(request);
        unsigned answer = AcmResult::Ok;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer == AcmResult::Ok)
            chosen = request.Formats[std::min(pick, request.Formats.size() - 1)];
        return answer;
    }

    std::vector<FormatChooseRequest> requests;
    std::deque<unsigned> answers;
    size_t pick = 0;
};

// Installs a ScriptedFormatChooser for the lifetime of the object.
class ScopedFormatChooser {
public:
    ScopedFormatChooser() : chooser(std::make_shared<ScriptedFormatChooser>()) { previous = FormatChooser::Install(chooser); }
    ~ScopedFormatChooser() { FormatChooser::Install(previous); }
    ScriptedFormatChooser *operator->() { return chooser.get(); }
    std::shared_ptr<ScriptedFormatChooser> chooser;

private:
    std::shared_ptr<FormatChooser> previous;
};
