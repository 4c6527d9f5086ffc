#pragma once
// A mail client that records each message and keeps a copy of every attachment as it was when
// sent (the real client reads the files later). Hand-overs stay pending until the test ends them.
#include "platform/MailClient.h"

#include <filesystem>
#include <string>
#include <vector>

class FakeMailClient : public MailClient {
public:
    bool available = true;
    int logonResult = SUCCESS_SUCCESS;
    int logons = 0;
    std::vector<TMailMessage> sent;
    std::vector<TMailHandOverDone> pending; // one for each hand-over not yet ended
    std::string copyFolder; // when set, attachments are copied to <copyFolder>/<n>/<name>

    bool Available() const override { return available; }
    int Logon() override
    {
        ++logons;
        return logonResult;
    }
    void Send(const TMailMessage &message, TMailHandOverDone done) override
    {
        if (!available)
            throw EMapiUnavailable();
        sent.push_back(message);
        if (!copyFolder.empty())
            for (const auto &file : message.Attachments) {
                const auto folder = std::filesystem::path(copyFolder) / std::to_string(sent.size());
                std::filesystem::create_directories(folder);
                std::filesystem::copy_file(file, folder / std::filesystem::path(file).filename(),
                                           std::filesystem::copy_options::overwrite_existing);
            }
        pending.push_back(std::move(done));
    }
    // Ends every pending hand-over the same way.
    void EndHandOvers(const TMailHandOver &result = {})
    {
        auto ending = std::move(pending);
        pending.clear();
        for (auto &done : ending)
            if (done)
                done(result);
    }
};
