/*
 * Builds one mail message from the fields of a TEmail and hands it to a MailClient. SendMail opens
 * a session if none is open, resolves the recipient lists, prepares the attachments and passes the
 * message on; the outcome comes back later or at once through a callback that ends in
 * HandOverEnded. FSession records whether a session is open, and a method that opened one itself
 * closes it again. Problems reach the caller as return codes and OnMapiError, while a missing
 * client or an unsupported request raises an exception.
 */
#include "notes/Email.h"

#include "notes/MailCopies.h"
#include "platform/PrivateFolder.h"

#include <filesystem>

namespace {
// Subject and short text are cut to this many bytes.
constexpr size_t SHORT_STRING = 255;
// Lists this long cannot be handed to the client in one message.
constexpr size_t MAX_LIST_LINES = 89478486;
} // namespace

// FSelf holds this object's address. Send callbacks keep only a weak reference to it, so a result
// that arrives after the object is gone finds nothing to call.
TEmail::TEmail(MailClient &client) : Client(client), FSelf(std::make_shared<TEmail *>(this)) {}

TEmail::~TEmail()
{
    // Logoff can throw when the client is no longer available, and an exception leaving a
    // destructor would end the program.
    try {
        Logoff();
    } catch (...) {
    }
}

std::string TEmail::DefaultCopyFolder()
{
    return MailCopies::DefaultFolder();
}

void TEmail::SetSubject(const std::string &subject) { FSubject = subject.substr(0, SHORT_STRING); }
void TEmail::SetText(const std::string &text) { FText = text.substr(0, SHORT_STRING); }

// Stores the text uncut and empties the short one. SendMail uses the short text only while
// FLongText is empty.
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

void TEmail::Fire(const TEmailNotifyEvent &event)
{
    if (event)
        event(*this);
}

void TEmail::Error(int code)
{
    if (OnMapiError)
        OnMapiError(*this, code);
}

// Returns at once, without events, when a session is open. Error is called only after the second
// attempt has failed too, with that attempt's code.
int TEmail::Logon()
{
    CheckMapi();
    if (FSession)
        return SUCCESS_SUCCESS;
    Fire(OnBeforeLogon);
    int code = Client.Logon();
    if (code != SUCCESS_SUCCESS)
        code = Client.Logon(); // once more: the client may ask the user this time
    if (code != SUCCESS_SUCCESS) {
        Error(code);
        return code;
    }
    FSession = true;
    Fire(OnAfterLogon);
    return code;
}

// Ends the session for this object only: the client is not called, just the flag and the two
// events change. If CheckMapi throws, FSession stays set.
int TEmail::Logoff()
{
    if (!FSession)
        return SUCCESS_SUCCESS;
    CheckMapi();
    Fire(OnBeforeLogoff);
    FSession = false;
    Fire(OnAfterLogoff);
    return SUCCESS_SUCCESS;
}

int TEmail::DownLoad()
{
    DownLoadFirst = true;
    // Logon does nothing while a session is open, so the old one has to end first.
    Logoff();
    return Logon();
}

// Without an address book a line stands for itself. A bracketed part is an address written out:
// the first "]" and the first "[" go and the rest is both name and address.
int TEmail::Resolve(const std::string &line, TRecipient &recipient)
{
    std::string taken = line;
    const size_t close = taken.find(']');
    if (close != std::string::npos && taken.find('[') != std::string::npos) {
        // The "[" is searched for again after the "]" is gone, since its position may have moved.
        // "Ann [x]" becomes "Ann x".
        taken.erase(close, 1);
        taken.erase(taken.find('['), 1);
    }
    // Tested after the brackets are removed, so "[]" counts as unknown as well.
    if (taken.find_first_not_of(" \t") == std::string::npos)
        return MAPI_E_UNKNOWN_RECIPIENT;
    recipient.Name = recipient.Address = taken;
    return SUCCESS_SUCCESS;
}

// Skips empty lines and appends the rest to addresses. A line that fails is reported and left out
// while the others go on; the result is the code of the last failure.
int TEmail::ListToRecipArray(const std::vector<std::string> &list, std::vector<std::string> &addresses)
{
    int result = SUCCESS_SUCCESS;
    for (const auto &line : list) {
        if (line.empty())
            continue;
        TRecipient recipient;
        const int code = Resolve(line, recipient);
        if (code != SUCCESS_SUCCESS) {
            Error(code);
            result = code;
            continue;
        }
        addresses.push_back(recipient.Address);
    }
    return result;
}

// Opens a session for the check if there is none and closes it afterwards. On failure resolved is
// left empty.
int TEmail::CheckRecipient(const std::string &name, std::string &resolved)
{
    CheckMapi();
    resolved.clear();
    const bool logonHere = !FSession;
    if (logonHere && Logon() != SUCCESS_SUCCESS)
        return MAPI_E_LOGIN_FAILURE;
    TRecipient recipient;
    const int code = Resolve(name, recipient);
    if (code != SUCCESS_SUCCESS)
        Error(code);
    else
        resolved = name; // the line as typed is what resolves, brackets and all
    if (logonHere)
        Logoff();
    return code;
}

// Fills paths with the files the client is to attach. The first failure ends the work, removes
// this send's folder of copies and reports the code.
int TEmail::AttachmentPaths(std::vector<std::string> &paths)
{
    namespace fs = std::filesystem;
    std::string folder; // made for the first short name
    const auto fail = [&](int code) {
        // remove_all gets an error code object so that a failed clean-up does not throw and hide
        // the real code.
        std::error_code ignored;
        if (!folder.empty())
            fs::remove_all(folder, ignored);
        Error(code);
        return code;
    };
    for (size_t i = 0; i < Attachment.size(); ++i) {
        const std::string &path = Attachment[i];
        std::error_code error;
        if (!fs::is_regular_file(path, error))
            return fail(MAPI_E_ATTACHMENT_NOT_FOUND);
        const std::string name = fs::path(path).filename().string();
        const std::string shortName = TruncAttFN ? TruncAttachmentFN(name) : name;
        // A shortened name can come out empty when it consists of dots alone; the file then goes
        // out under its own name.
        if (shortName == name || shortName.empty()) {
            paths.push_back(path); // the whole path, however long
            continue;
        }
        // The client names an attachment after its file: a copy under the short name, in a
        // folder of this send's own, kept for the client to read after the hand-over.
        if (folder.empty()) {
            const std::string session = MailCopies::SessionFolder(AttachmentCopies);
            folder = session.empty() ? std::string() : PrivateFolder::MakeUnique(session, "send-");
            if (folder.empty())
                return fail(MAPI_E_ATTACHMENT_WRITE_FAILURE);
        }
        // Each copy gets a subfolder numbered by its place in the list, so two files with the same
        // short name do not collide.
        const fs::path copy = fs::path(folder) / std::to_string(i + 1) / shortName;
        if (!fs::create_directory(copy.parent_path(), error) || !fs::copy_file(path, copy, error))
            return fail(MAPI_E_ATTACHMENT_WRITE_FAILURE);
        paths.push_back(copy.string());
    }
    return SUCCESS_SUCCESS;
}

// The returned code covers the steps up to the hand-over; whether the client took the message is
// told by the events fired in HandOverEnded. The list sizes are checked before any session is
// opened.
int TEmail::SendMail()
{
    CheckMapi();
    if (Acknowledge)
        throw EMapiNotSupported("Asking for a read receipt");
    if (Recipient.size() + CC.size() + Bcc.size() >= MAX_LIST_LINES) {
        Error(MAPI_E_TOO_MANY_RECIPIENTS);
        return MAPI_E_TOO_MANY_RECIPIENTS;
    }
    if (Attachment.size() >= MAX_LIST_LINES) {
        Error(MAPI_E_TOO_MANY_FILES);
        return MAPI_E_TOO_MANY_FILES;
    }
    const bool logonHere = !FSession;
    if (logonHere && Logon() != SUCCESS_SUCCESS) {
        // Logon has already reported the client's own code, so OnMapiError is called a second time
        // here with the general one.
        Error(MAPI_E_LOGIN_FAILURE);
        return MAPI_E_LOGIN_FAILURE;
    }
    // Closes the session only if this call opened it. A client that has become unavailable
    // meanwhile is ignored, so it cannot replace the result or the exception of the send.
    const auto logoffHere = [&] {
        if (!logonHere)
            return;
        try {
            Logoff();
        } catch (const EMapiUnavailable &) {
        }
    };
    TMailMessage message;
    // The results are not used: lines that fail have been reported, and the message goes to the
    // remaining recipients.
    ListToRecipArray(Recipient, message.To);
    ListToRecipArray(CC, message.Cc);
    ListToRecipArray(Bcc, message.Bcc);
    message.Subject = FSubject;
    message.Text = FLongText.empty() ? FText : FLongText;
    // Without recipients the user completes the message in the client's window.
    message.ShowDialog = ShowDialog || (message.To.empty() && message.Cc.empty() && message.Bcc.empty());
    const int code = AttachmentPaths(message.Attachments);
    // When an attachment fails nothing is sent and OnBeforeSendMail is not fired; the session is
    // still closed below.
    if (code == SUCCESS_SUCCESS) {
        Fire(OnBeforeSendMail);
        const std::weak_ptr<TEmail *> self = FSelf;
        try {
            Client.Send(message, [self](const TMailHandOver &result) {
                if (const auto mail = self.lock())
                    (*mail)->HandOverEnded(result);
            });
        } catch (...) {
            logoffHere();
            throw;
        }
    }
    logoffHere();
    return code;
}

// Fires one kind of event for each result: client missing, an error code, or sent. A missing
// client is checked first, so its code is not looked at.
void TEmail::HandOverEnded(const TMailHandOver &result)
{
    if (result.ClientMissing) {
        if (OnMapiUnavailable)
            OnMapiUnavailable(*this, EMapiUnavailable().what());
    } else if (result.Code != SUCCESS_SUCCESS)
        Error(result.Code);
    else
        Fire(OnAfterSendMail);
}

int TEmail::SaveMail() { throw EMapiNotSupported("Saving a message"); }
int TEmail::ReadMail() { throw EMapiNotSupported("Reading a message"); }
int TEmail::DeleteMail() { throw EMapiNotSupported("Deleting a message"); }
int TEmail::GetNextMessageId(std::string &) { throw EMapiNotSupported("Finding a message"); }
int TEmail::CountUnread() { throw EMapiNotSupported("Counting unread messages"); }
int TEmail::Address() { throw EMapiNotSupported("The address book"); }

// Empties the message itself. The session, the event handlers and settings such as ShowDialog and
// TruncAttFN stay.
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

// Shortens a name to at most 12 characters, eight before the first dot where possible, by dropping
// characters from the front so that the extension survives: "quarterlyreport.pdf" becomes
// "lyreport.pdf".
std::string TEmail::TruncAttachmentFN(const std::string &name)
{
    if (name.size() <= 12)
        return name;
    std::string result = name;
    const size_t dot = result.find('.');
    if (dot != std::string::npos && dot + 1 > 9) // the dot stands after the ninth character
        result.erase(0, dot - 8);
    // Needed when the part from the first dot on is long: "a.verylongname.txt" becomes
    // "longname.txt".
    if (result.size() > 12)
        result.erase(0, result.size() - 12);
    // The cuts can leave dots at the front; they are removed, and a name made only of dots becomes
    // empty, which AttachmentPaths handles.
    const size_t first = result.find_first_not_of('.');
    result.erase(0, first == std::string::npos ? result.size() : first);
    return result;
}
