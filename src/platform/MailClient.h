#pragma once
// The system's mail client: hands a message with its subject and attachments to the desktop's
// compose window. Results are Simple MAPI's codes, so callers keep their meaning.
#include <stdexcept>
#include <string>
#include <vector>

// Simple MAPI result codes.
enum TMapiCode : int {
    SUCCESS_SUCCESS = 0,
    MAPI_USER_ABORT = 1,
    MAPI_E_FAILURE = 2,
    MAPI_E_LOGIN_FAILURE = 3,
    MAPI_E_TOO_MANY_FILES = 9,
    MAPI_E_TOO_MANY_RECIPIENTS = 10,
    MAPI_E_ATTACHMENT_NOT_FOUND = 11,
    MAPI_E_UNKNOWN_RECIPIENT = 14,
    MAPI_E_INVALID_MESSAGE = 17,
    MAPI_E_AMBIGUOUS_RECIPIENT = 21,
    MAPI_E_NOT_SUPPORTED = 26,
};

// No mail client can be reached on this system.
class EMapiUnavailable : public std::runtime_error {
public:
    EMapiUnavailable() : std::runtime_error("MAPI services are not available on this system") {}
};

struct TMailMessage {
    std::vector<std::string> To, Cc, Bcc;
    std::string Subject;
    std::string Text;
    std::vector<std::string> Attachments; // paths of existing files
    bool ShowDialog = false;
};

class MailClient {
public:
    virtual ~MailClient() = default;
    // True when a mail client can be reached.
    virtual bool Available() const = 0;
    // Opens the mail session; a Simple MAPI code.
    virtual int Logon() = 0;
    // Hands the message to the client; a Simple MAPI code. Raises EMapiUnavailable when the
    // client turns out to be missing.
    virtual int Send(const TMailMessage &message) = 0;
};

// The desktop's mail client reached through "xdg-email". The program is started with an
// argument list, never through a shell; subject and paths pass as single arguments, unchanged.
class XdgEmailClient : public MailClient {
public:
    explicit XdgEmailClient(std::string program = "xdg-email");
    bool Available() const override;
    int Logon() override;
    int Send(const TMailMessage &message) override;
    // The arguments a send passes to the program.
    static std::vector<std::string> Arguments(const TMailMessage &message);

private:
    std::string Program;
};
