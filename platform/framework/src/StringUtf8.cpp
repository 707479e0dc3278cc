#include "framework/StringUtf8.h"

#include "base/WideCrt.h"

std::string CStringToUtf8(const CString& s)
{
    return wcrt::Utf16ToUtf8(s.View());
}

CString Utf8ToCString(std::string_view utf8)
{
    return CString(wcrt::Utf8ToUtf16(utf8));
}
