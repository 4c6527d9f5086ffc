#pragma once
// Records every message box and answers from a queue (mrOk / the default when it runs dry).
#include "platform/Dialogs.h"

#include <deque>
#include <vector>

class ScriptedDialogs : public DialogHandler {
public:
    int ShowMessage(const MessageRequest &request, QWidget *) override
    {
        shown.push_back(request);
        if (answers.empty())
            return defaultAnswer;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<MessageRequest> shown;
    std::deque<int> answers;
    int defaultAnswer = mrOk;
};

// Installs a ScriptedDialogs for the lifetime of the object.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs() : dialogs(std::make_shared<ScriptedDialogs>()) { previous = Dialogs::SetHandler(dialogs); }
    ~ScopedScriptedDialogs() { Dialogs::SetHandler(previous); }
    ScriptedDialogs *operator->() { return dialogs.get(); }
    std::shared_ptr<ScriptedDialogs> dialogs;

private:
    std::shared_ptr<DialogHandler> previous;
};
