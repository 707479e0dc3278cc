// UTF-8 <-> CString without a code page. Invalid input becomes U+FFFD per bad sequence.
#pragma once

#include "framework/CString.h"

#include <string>
#include <string_view>

std::string CStringToUtf8(const CString& s);
CString Utf8ToCString(std::string_view utf8);
