#pragma once
// The mail component: holds one message (recipients, subject, text, attachments) and sends it
// through the system's mail client, logging on as needed.
#include "platform/MailClient.h"

#include <string>
#include <vector>

class TEmail {
public:
    explicit TEmail(MailClient &client);

    std::vector<std::string> Recipient, CC, Bcc, Attachment;
    bool ShowDialog = false;
    bool Acknowledge = false;
    bool TruncAttFN = true;
    bool DownLoadFirst = false;
    bool NewSession = false;
    bool UnreadOnly = false;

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
    // Sends the message; a Simple MAPI code. A missing attachment gives 11 and sends nothing.
    int SendMail();
    // Acknowledge off, the four lists, the subject and the texts emptied.
    void Clear();

    // The short form of an attachment's file name.
    static std::string TruncAttachmentFN(const std::string &name);

private:
    MailClient &Client;
    std::string FSubject, FText, FLongText;
    bool FSession = false;
};
