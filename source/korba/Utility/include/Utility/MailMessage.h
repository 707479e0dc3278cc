// Handing a new mail message to the user's mail client (used when a link to an e-mail address
// is followed). The message goes to the desktop's mail hand-off program ("xdg-email") as an
// argument vector: the recipients as one escaped "mailto:" URL, so no address can turn into
// an option or a command.
#pragma once

#include "framework/CString.h"

#include <string>
#include <vector>

class MailMessage {
public:
    enum Error { Ready = 0, LibraryMissing = 1, SendFunctionMissing = 2, OutOfMemory = 4 };
    enum RecipientClass { Originator = 0, To = 1, Cc = 2, Bcc = 3 };

    // Finds the hand-off program once per process; when it is missing the error is set and the
    // application's message box says so.
    MailMessage();
    ~MailMessage();

    bool AddRecipient(const char16_t* address, int recipientClass);
    bool AddToRecipient(const char16_t* address) { return AddRecipient(address, To); }
    void SetSubject(const char16_t* subject) { m_subject = subject ? subject : u""; }
    void SetNoteText(const char16_t* text) { m_noteText = text ? text : u""; }
    // Internal paths of files to attach.
    void AddAttachment(const char16_t* path) { m_attachments.emplace_back(path ? path : u""); }

    // Flag 8 asks for the mail client's window (the hand-off always shows it). False, with the
    // message "sending failed" when 'showError', when the program cannot be run or reports a
    // failure.
    bool Send(unsigned flags, bool showError);

    int GetError() const { return m_error; }
    // The argument vector Send passes (without the program name).
    std::vector<std::u16string> BuildArguments() const;

private:
    struct Recipient {
        int recipientClass;
        std::u16string address;
    };
    std::vector<Recipient> m_recipients;
    std::vector<std::u16string> m_attachments;
    std::u16string m_subject;
    CString m_noteText;
    int m_error = Ready;
};

// Cached: whether the hand-off program is on the search path (and the "MAPI" entry of the
// profile's "MAIL" section, when present, is not 0).
bool IsMAPIMailAvailable();

// The hand-off program (a bare name looked up in PATH, or an internal path). Tests put their
// own program here; the cached availability answer is reset.
void SetMailHandOffProgram(const std::u16string& program);
