#include "framework/StringUtf8.h"

#include "base/WideCrt.h"

namespace framework {

std::string ToUtf8(const CString& s)
{
    return wcrt::Utf16ToUtf8(s.View());
}

CString FromUtf8(std::string_view utf8)
{
    return CString(wcrt::Utf8ToUtf16(utf8));
}

} // namespace framework
