#pragma once
// User-visible messages built from localised format strings that quote pieces
// of the user's document, and handing a file to the system's mail client.

#include <cstdint>
#include <memory>
#include <string>

// Localised string with the resource id; empty when there is none.
std::u16string LoadMessage(uint32_t resourceId);

// The format string with the id, formatted printf style ("%s" and "%ls" take
// the arguments in order, "%%" is a percent sign). Every argument longer than
// 128 UTF-16 units is cut to its first 128 units followed by ". . .". Empty
// when the format string cannot be loaded.
std::u16string FormatMessage1(uint32_t resourceId, const std::u16string& a1);
std::u16string FormatMessage2(uint32_t resourceId, const std::u16string& a1, const std::u16string& a2);
std::u16string FormatMessage3(uint32_t resourceId, const std::u16string& a1, const std::u16string& a2,
                              const std::u16string& a3);
std::u16string FormatMessage4(uint32_t resourceId, const std::u16string& a1, const std::u16string& a2,
                              const std::u16string& a3, const std::u16string& a4);

// The shortening applied to each argument above.
std::u16string ShortenMessageArgument(const std::u16string& argument);

// The system's mail component. It loads the simple mail interface on demand
// and reports a missing interface itself.
class IMailComponent {
public:
    // Flags of Send: show the compose dialog, allow a log-on interface.
    enum : uint32_t { ShowDialog = 0x8, LogonUI = 0x1 };
    virtual ~IMailComponent() = default;
    // Whether the system has a mail client configured.
    virtual bool IsMailAvailable() = 0;
    virtual void AddAttachment(const std::u16string& filePath) = 0;
    virtual void SetSubject(const std::u16string& subject) = 0;
    // 1 for success, for a cancel by the user and for a log-on failure; 0 for
    // other failures, which the component reports with its own message.
    virtual int Send(uint32_t flags) = 0;
};

// Installed by the application; null until then (no mail can be sent).
using MailComponentFactory = std::unique_ptr<IMailComponent> (*)();
MailComponentFactory& MailComponentHook();

// 1 when the file was handed to the mail client's compose window.
int SendFileByMail(const std::u16string& filePath, const std::u16string& subject);
