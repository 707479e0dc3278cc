// UTF-8 <-> CString without a code page. Invalid input becomes U+FFFD per bad sequence.
#pragma once

#include "framework/CString.h"

#include <string>
#include <string_view>

namespace framework {

std::string ToUtf8(const CString& s);
CString FromUtf8(std::string_view utf8);

} // namespace framework
