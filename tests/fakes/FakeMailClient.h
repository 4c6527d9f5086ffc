#pragma once
// A mail client that records each message and keeps a copy of every attachment as it was when
// sent (the real client reads the files later).
#include "platform/MailClient.h"

#include <filesystem>
#include <string>
#include <vector>

class FakeMailClient : public MailClient {
public:
    bool available = true;
    int logonResult = SUCCESS_SUCCESS;
    int sendResult = SUCCESS_SUCCESS;
    int logons = 0;
    std::vector<TMailMessage> sent;
    std::string copyFolder; // when set, attachments are copied to <copyFolder>/<n>/<name>

    bool Available() const override { return available; }
    int Logon() override
    {
        ++logons;
        return logonResult;
    }
    int Send(const TMailMessage &message) override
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
        return sendResult;
    }
};
