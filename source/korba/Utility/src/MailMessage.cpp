#include "Utility/MailMessage.h"

#include "Utility/UtilityServices.h"
#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "base/Profile.h"
#include "base/Process.h"
#include "base/Sync.h"
#include "Fundament/Transcoder.h"
#include "Fundament/URI.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <sstream>

namespace {

constexpr UINT kOkButton = 0x0;
constexpr UINT kWarningIcon = 0x30;

struct MailState {
    std::mutex lock;
    std::u16string program = u"xdg-email";
    int available = -1;   // -1 unknown
};

MailState& State()
{
    static MailState state;
    return state;
}

std::u16string Program()
{
    std::lock_guard<std::mutex> guard(State().lock);
    return State().program;
}

bool ProgramExists(const std::u16string& program)
{
    if (program.find_first_of(u"\\/:") != std::u16string::npos) {
        std::string host;
        return win::WinPathToHost(program, host) && access(host.c_str(), X_OK) == 0;
    }
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    const std::string name = VX::Transcoder::asUTF8(program);
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && folder[0] == '/' && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

std::u16string StandardText(UINT id)
{
    switch (id) {
    case 61840: return u"Unable to load mail system support.";
    case 61841: return u"Mail system support is not usable.";
    default: return u"The mail message could not be sent.";
    }
}

} // namespace

void SetMailHandOffProgram(const std::u16string& program)
{
    std::lock_guard<std::mutex> guard(State().lock);
    State().program = program;
    State().available = -1;
}

bool IsMAPIMailAvailable()
{
    const std::u16string program = Program();
    std::lock_guard<std::mutex> guard(State().lock);
    // The "MAPI" entry of the "MAIL" section switches the hand-off off when set to 0.
    if (State().available < 0)
        State().available =
            AppProfile::Instance().GetProfileIntW(u"MAIL", u"MAPI", 1) != 0 && ProgramExists(program) ? 1 : 0;
    return State().available == 1;
}

MailMessage::MailMessage()
{
    if (!IsMAPIMailAvailable()) {
        m_error = LibraryMissing;
        GetUtilityServices().AppMessageBox(StandardText(61840).c_str(), kOkButton | kWarningIcon);
    }
}

MailMessage::~MailMessage() = default;

bool MailMessage::AddRecipient(const char16_t* address, int recipientClass)
{
    try {
        m_recipients.push_back(Recipient{recipientClass, address ? address : u""});
    } catch (const std::bad_alloc&) {
        m_recipients.clear();
        m_error = OutOfMemory;
        return false;
    }
    return true;
}

std::vector<std::u16string> MailMessage::BuildArguments() const
{
    std::vector<std::u16string> arguments;
    std::u16string to;
    for (const Recipient& recipient : m_recipients) {
        // Escaped in full: commas, '?' and '&' would otherwise add recipients or headers.
        const std::u16string escaped =
            VX::URI::EscapeChars(recipient.address, ",?&=#%/ ").wstr();
        if (recipient.recipientClass == Cc || recipient.recipientClass == Bcc) {
            arguments.push_back(recipient.recipientClass == Cc ? u"--cc" : u"--bcc");
            arguments.push_back(recipient.address);
        } else if (recipient.recipientClass == To) {
            to += (to.empty() ? u"" : u",") + escaped;
        }
    }
    if (!m_subject.empty()) {
        arguments.push_back(u"--subject");
        arguments.push_back(m_subject);
    }
    if (!m_noteText.IsEmpty()) {
        arguments.push_back(u"--body");
        arguments.push_back(static_cast<const char16_t*>(m_noteText));
    }
    for (const std::u16string& path : m_attachments) {
        std::string host;
        if (win::WinPathToHost(path, host)) {
            arguments.push_back(u"--attach");
            arguments.push_back(VX::Transcoder::asUTF16(host));
        }
    }
    arguments.push_back(u"mailto:" + to);
    return arguments;
}

bool MailMessage::Send(unsigned, bool showError)
{
    bool sent = false;
    if (m_error == Ready) {
        win::ProcessOptions options;
        options.discardOutput = true;
        DWORD id = 0;
        HANDLE process = win::StartProcess(Program(), BuildArguments(), options, &id);
        if (process) {
            // The hand-off returns once the mail client has the message.
            if (WaitForSingleObject(process, 120000) == WAIT_OBJECT_0) {
                DWORD code = 1;
                sent = GetExitCodeProcess(process, &code) && code == 0;
            } else {
                TerminateProcess(process, 1);
            }
            CloseHandle(process);
        }
    }
    if (!sent && showError)
        GetUtilityServices().AppMessageBox(StandardText(61842).c_str(), kOkButton | kWarningIcon);
    return sent;
}
