// The texts the script host shows or reports, by string resource number.
#pragma once

#include <cstdint>
#include <string>

namespace ScriptStrings {
enum : uint32_t {
  kErrorNoLine = 3038,         // (file, source line, message)
  kErrorAtLine = 3039,         // (line, file, source line, message)
  kExtensionErrorInDoc = 3041, // (function, title)
  kExtensionErrorOther = 3042, // (function, title)
  kExtensionErrorNone = 3043,  // (function, title)
  kBadArgument = 3049,         // (native, argument number)
  kLongRunning = 3055,         // (file)
  kMissingArgument = 3058,     // (native)
  kStoppedByUser = 3061,
  kUnknownScript = 9225,
};
}  // namespace ScriptStrings

// The text of a string resource; the localised resource library replaces the built-in
// English texts through SetScriptStringLoader.
std::u16string LoadScriptString(uint32_t id);
using ScriptStringLoader = bool (*)(uint32_t id, std::u16string& text);
void SetScriptStringLoader(ScriptStringLoader loader);
