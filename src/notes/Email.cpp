#include "notes/Email.h"

#include <filesystem>

namespace {
constexpr size_t SHORT_STRING = 255;
// Lists this long cannot be handed to the client in one message.
constexpr size_t MAX_LIST_LINES = 89478486;
} // namespace

TEmail::TEmail(MailClient &client) : Client(client) {}

void TEmail::SetSubject(const std::string &subject) { FSubject = subject.substr(0, SHORT_STRING); }
void TEmail::SetText(const std::string &text) { FText = text.substr(0, SHORT_STRING); }

size_t TEmail::SetLongText(const std::string &text)
{
    FLongText = text;
    FText.clear();
    return FLongText.size();
}

bool TEmail::MapiAvail() const { return Client.Available(); }

void TEmail::CheckMapi() const
{
    if (!Client.Available())
        throw EMapiUnavailable();
}

int TEmail::Logon()
{
    CheckMapi();
    if (FSession)
        return SUCCESS_SUCCESS;
    int code = Client.Logon();
    if (code != SUCCESS_SUCCESS)
        code = Client.Logon(); // once more: the client may ask the user this time
    FSession = code == SUCCESS_SUCCESS;
    return code;
}

int TEmail::Logoff()
{
    FSession = false;
    return SUCCESS_SUCCESS;
}

int TEmail::SendMail()
{
    CheckMapi();
    if (Recipient.size() + CC.size() + Bcc.size() >= MAX_LIST_LINES)
        return MAPI_E_TOO_MANY_RECIPIENTS;
    if (Attachment.size() >= MAX_LIST_LINES)
        return MAPI_E_TOO_MANY_FILES;
    const bool logonHere = !FSession;
    if (logonHere && Logon() != SUCCESS_SUCCESS)
        return MAPI_E_LOGIN_FAILURE;
    TMailMessage message;
    const auto nonEmpty = [](const std::vector<std::string> &lines) {
        std::vector<std::string> out;
        for (const auto &line : lines)
            if (!line.empty())
                out.push_back(line);
        return out;
    };
    message.To = nonEmpty(Recipient);
    message.Cc = nonEmpty(CC);
    message.Bcc = nonEmpty(Bcc);
    message.Subject = FSubject;
    message.Text = FLongText.empty() ? FText : FLongText;
    // Without recipients the user completes the message in the client's window.
    message.ShowDialog = ShowDialog || (message.To.empty() && message.Cc.empty() && message.Bcc.empty());
    int code = SUCCESS_SUCCESS;
    for (const auto &path : Attachment) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            code = MAPI_E_ATTACHMENT_NOT_FOUND;
            break;
        }
        message.Attachments.push_back(path); // the whole path, however long
    }
    if (code == SUCCESS_SUCCESS)
        code = Client.Send(message);
    if (logonHere)
        Logoff();
    return code;
}

void TEmail::Clear()
{
    Acknowledge = false;
    Recipient.clear();
    CC.clear();
    Bcc.clear();
    Attachment.clear();
    FSubject.clear();
    FText.clear();
    FLongText.clear();
}

std::string TEmail::TruncAttachmentFN(const std::string &name)
{
    if (name.size() <= 12)
        return name;
    std::string result = name;
    const size_t dot = result.find('.');
    if (dot != std::string::npos && dot + 1 > 9) // the dot stands after the ninth character
        result.erase(0, dot - 8);
    if (result.size() > 12)
        result.erase(0, result.size() - 12);
    const size_t first = result.find_first_not_of('.');
    result.erase(0, first == std::string::npos ? result.size() : first);
    return result;
}
