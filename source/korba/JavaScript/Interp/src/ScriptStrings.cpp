#include "Interp/ScriptStrings.h"

namespace {
ScriptStringLoader gLoader = nullptr;

const char16_t* BuiltIn(uint32_t id) {
  switch (id) {
    case ScriptStrings::kErrorNoLine: return u"JavaScript error in %s:\n%s%s\n";
    case ScriptStrings::kErrorAtLine: return u"At line %d of file \"%s\":\n%s%s\n";
    case ScriptStrings::kExtensionErrorInDoc:
      return u"While executing %s in %s, the following JavaScript error(s) occurred:\n\n";
    case ScriptStrings::kExtensionErrorOther:
      return u"While executing %s in %s, a JavaScript error occurred in another file:\n\n";
    case ScriptStrings::kExtensionErrorNone:
      return u"While executing %s in %s, an error occurred.";
    case ScriptStrings::kBadArgument: return u"%s: argument %d has the wrong type.";
    case ScriptStrings::kLongRunning:
      return u"A script in %s has been running for a long time. Do you want to continue?";
    case ScriptStrings::kMissingArgument: return u"%s: a required argument is missing.";
    case ScriptStrings::kStoppedByUser: return u"The script was stopped because it ran too long.";
    case ScriptStrings::kUnknownScript: return u"an unknown script";
    default: return u"";
  }
}
}  // namespace

std::u16string LoadScriptString(uint32_t id) {
  std::u16string text;
  if (gLoader && gLoader(id, text)) return text;
  return BuiltIn(id);
}

void SetScriptStringLoader(ScriptStringLoader loader) { gLoader = loader; }
