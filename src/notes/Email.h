#pragma once
// The mail component: holds one message (recipients, subject, text, attachments) and hands it
// to the system's mail client, logging on as needed, with events around each step.
//
// The desktop's mail hand-over only opens a prefilled compose window: it keeps no mail store
// and no address book. What needs them (saving, reading, deleting, finding and counting
// messages, the address-book dialog, asking for a read receipt) raises EMapiNotSupported.
#include "platform/MailClient.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// An operation the desktop's mail hand-over cannot do.
class EMapiNotSupported : public std::runtime_error {
public:
    explicit EMapiNotSupported(const std::string &what) : std::runtime_error(what + " is not available through xdg-email") {}
};

class TEmail;
using TEmailNotifyEvent = std::function<void(TEmail &sender)>;
using TMapiErrorEvent = std::function<void(TEmail &sender, int errorCode)>;
using TMapiUnavailableEvent = std::function<void(TEmail &sender, const std::string &message)>;

class TEmail {
public:
    explicit TEmail(MailClient &client);
    ~TEmail();
    TEmail(const TEmail &) = delete;
    TEmail &operator=(const TEmail &) = delete;

    std::vector<std::string> Recipient, CC, Bcc, Attachment;
    bool ShowDialog = false;
    bool Acknowledge = false;
    bool TruncAttFN = true;
    bool DownLoadFirst = false;
    bool NewSession = false;
    bool UnreadOnly = false;
    // Attachments given short names are copied under them into a new private folder in this
    // run's own subfolder of here.
    std::string AttachmentCopies = DefaultCopyFolder();

    TEmailNotifyEvent OnBeforeLogon, OnAfterLogon, OnBeforeLogoff, OnAfterLogoff;
    TEmailNotifyEvent OnBeforeSendMail, OnAfterSendMail, OnBeforeSaveMail, OnAfterSaveMail;
    // Every failure, with its Simple MAPI code; a hand-over's own failure comes once it ends.
    TMapiErrorEvent OnMapiError;
    // The mail client turned out to be missing only after a hand-over had begun: the message
    // EMapiUnavailable would carry.
    TMapiUnavailableEvent OnMapiUnavailable;

    // Subject and note text are short strings: at most 255 characters are kept.
    void SetSubject(const std::string &subject);
    const std::string &Subject() const { return FSubject; }
    void SetText(const std::string &text);
    const std::string &Text() const { return FText; }
    // A note text of any length; it replaces Text, which it empties. Returns its length.
    size_t SetLongText(const std::string &text);
    const std::string &GetLongText() const { return FLongText; }

    bool MapiAvail() const;
    static const char *Version() { return "2.09.02"; }

    // Raises EMapiUnavailable when no mail client can be reached.
    void CheckMapi() const;
    int Logon();
    int Logoff();
    // DownLoadFirst on, then a fresh logon; the logon's code.
    int DownLoad();
    // Hands the message to the client and returns at once; a Simple MAPI code for what went
    // wrong before the hand-over (too many lines, logon, a missing or uncopyable attachment).
    // The hand-over's end fires OnAfterSendMail or OnMapiError. Recipients that cannot be taken
    // are left out; with none left the client's compose window opens.
    int SendMail();
    int SaveMail();
    // Acknowledge off, the four lists, the subject and the texts emptied.
    void Clear();
    // A recipient as the message would take it: the resolved name, empty on failure.
    int CheckRecipient(const std::string &name, std::string &resolved);

    int ReadMail();
    int DeleteMail();
    int GetNextMessageId(std::string &id);
    int CountUnread();
    int Address();

    // The short form of an attachment's file name.
    static std::string TruncAttachmentFN(const std::string &name);
    // The mail copies' folder in the user's cache folder.
    static std::string DefaultCopyFolder();

private:
    struct TRecipient {
        std::string Name, Address;
    };
    // Resolves the non-empty lines of list into records; the last failure's code, else 0.
    int ListToRecipArray(const std::vector<std::string> &list, std::vector<std::string> &addresses);
    int Resolve(const std::string &line, TRecipient &recipient);
    // The attachments as handed over: short names are copies in a private folder.
    int AttachmentPaths(std::vector<std::string> &paths);
    void HandOverEnded(const TMailHandOver &result);
    void Fire(const TEmailNotifyEvent &event);
    void Error(int code);

    MailClient &Client;
    std::string FSubject, FText, FLongText;
    bool FSession = false;
    std::shared_ptr<TEmail *> FSelf; // hand-overs still running find the component through it
};
