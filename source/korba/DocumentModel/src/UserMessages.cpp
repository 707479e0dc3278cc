#include "DocumentModel/UserMessages.h"

#include "DocumentModel/NeighbourServices.h"

#include <initializer_list>
#include <vector>

namespace {

constexpr size_t kMaxArgumentUnits = 128;

// printf-style formatting restricted to string arguments, which is all the
// message format strings take. Width, precision and the '-' flag are honoured
// so that a padded column in a format string still lines up.
std::u16string FormatWithStrings(const std::u16string& format, const std::vector<std::u16string>& args) {
    std::u16string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        size_t j = i + 1;
        if (j < format.size() && format[j] == u'%') {
            out += u'%';
            i = j;
            continue;
        }
        bool left = false;
        while (j < format.size() && (format[j] == u'-' || format[j] == u'+' || format[j] == u' ' ||
                                     format[j] == u'#' || format[j] == u'0')) {
            if (format[j] == u'-') left = true;
            ++j;
        }
        size_t width = 0;
        while (j < format.size() && format[j] >= u'0' && format[j] <= u'9') width = width * 10 + (format[j++] - u'0');
        size_t precision = std::u16string::npos;
        if (j < format.size() && format[j] == u'.') {
            precision = 0;
            ++j;
            while (j < format.size() && format[j] >= u'0' && format[j] <= u'9')
                precision = precision * 10 + (format[j++] - u'0');
        }
        while (j < format.size() && (format[j] == u'l' || format[j] == u'w' || format[j] == u'h')) ++j;
        if (j >= format.size() || (format[j] != u's' && format[j] != u'S')) {
            // Not a string conversion: kept as written rather than reading an
            // argument of the wrong type.
            out.append(format, i, j - i + (j < format.size() ? 1 : 0));
            i = j;
            continue;
        }
        std::u16string value = next < args.size() ? args[next] : std::u16string();
        ++next;
        if (precision < value.size()) value.resize(precision);
        std::u16string pad(width > value.size() ? width - value.size() : 0, u' ');
        out += left ? value + pad : pad + value;
        i = j;
    }
    return out;
}

std::u16string FormatMessageN(uint32_t resourceId, std::initializer_list<const std::u16string*> args) {
    std::u16string format = LoadMessage(resourceId);
    if (format.empty()) return {};
    std::vector<std::u16string> shortened;
    for (const std::u16string* a : args) shortened.push_back(ShortenMessageArgument(*a));
    return FormatWithStrings(format, shortened);
}

} // namespace

std::u16string LoadMessage(uint32_t resourceId) {
    auto load = DocumentModelHooks().loadString;
    return load ? load(resourceId) : std::u16string();
}

std::u16string ShortenMessageArgument(const std::u16string& argument) {
    if (argument.size() <= kMaxArgumentUnits) return argument;
    return argument.substr(0, kMaxArgumentUnits) + u". . .";
}

std::u16string FormatMessage1(uint32_t id, const std::u16string& a1) { return FormatMessageN(id, {&a1}); }
std::u16string FormatMessage2(uint32_t id, const std::u16string& a1, const std::u16string& a2) {
    return FormatMessageN(id, {&a1, &a2});
}
std::u16string FormatMessage3(uint32_t id, const std::u16string& a1, const std::u16string& a2,
                              const std::u16string& a3) {
    return FormatMessageN(id, {&a1, &a2, &a3});
}
std::u16string FormatMessage4(uint32_t id, const std::u16string& a1, const std::u16string& a2,
                              const std::u16string& a3, const std::u16string& a4) {
    return FormatMessageN(id, {&a1, &a2, &a3, &a4});
}

MailComponentFactory& MailComponentHook() {
    static MailComponentFactory factory = nullptr;
    return factory;
}

int SendFileByMail(const std::u16string& filePath, const std::u16string& subject) {
    MailComponentFactory make = MailComponentHook();
    std::unique_ptr<IMailComponent> mail = make ? make() : nullptr;
    if (!mail || !mail->IsMailAvailable()) return 0;
    mail->AddAttachment(filePath);
    mail->SetSubject(subject);
    return mail->Send(IMailComponent::ShowDialog | IMailComponent::LogonUI);
}
