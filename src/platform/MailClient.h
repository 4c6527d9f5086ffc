#pragma once
// The system's mail client: hands a message with its recipients, subject and attachments to the
// desktop's compose window. Results are Simple MAPI's codes, so callers keep their meaning.
#include <functional>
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
    MAPI_E_ATTACHMENT_WRITE_FAILURE = 13,
    MAPI_E_UNKNOWN_RECIPIENT = 14,
    MAPI_E_INVALID_MESSAGE = 17,
    MAPI_E_AMBIGUOUS_RECIPIENT = 21,
    MAPI_E_NOT_SUPPORTED = 26,
};

// No mail client can be reached on this system.
class EMapiUnavailable : public std::runtime_error {
public:
    EMapiUnavailable() : std::runtime_error("No e-mail program is set up for xdg-email on this system") {}
};

struct TMailMessage {
    std::vector<std::string> To, Cc, Bcc;
    std::string Subject;
    std::string Text;
    std::vector<std::string> Attachments; // paths of existing files
    bool ShowDialog = false;
};

// How a hand-over to the mail client ended.
struct TMailHandOver {
    int Code = SUCCESS_SUCCESS; // a Simple MAPI code
    bool ClientMissing = false; // no mail client could be reached after all
};
using TMailHandOverDone = std::function<void(const TMailHandOver &)>;

class MailClient {
public:
    virtual ~MailClient() = default;
    // True when a mail client can be reached.
    virtual bool Available() const = 0;
    // Opens the mail session; a Simple MAPI code.
    virtual int Logon() = 0;
    // Starts handing the message to the client and returns at once: a mail program that takes
    // its time never holds up the caller. done is called later, from the calling thread's event
    // loop, with how the hand-over ended. Raises EMapiUnavailable when the client is missing
    // before anything starts.
    virtual void Send(const TMailMessage &message, TMailHandOverDone done) = 0;
};

// The desktop's mail client reached through "xdg-email". The program is started with an
// argument list, never through a shell; subject and paths pass as single arguments, unchanged.
class XdgEmailClient : public MailClient {
public:
    explicit XdgEmailClient(std::string program = "xdg-email");
    bool Available() const override;
    int Logon() override;
    void Send(const TMailMessage &message, TMailHandOverDone done) override;
    // The arguments a send passes to the program.
    static std::vector<std::string> Arguments(const TMailMessage &message);

private:
    std::string Program;
};
