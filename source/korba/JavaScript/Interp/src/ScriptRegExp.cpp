#include "Interp/ScriptRegExp.h"

#include "Interp/ScriptErrors.h"
#include "vxjs/Value.h"

#include <js/RegExp.h>
#include <js/RegExpFlags.h>

bool JSRootedNameValue::Compile(const std::u16string& pattern, const std::u16string& flags) {
  status_ = 0;
  recompile_ = false;
  pattern_ = pattern;
  flags_ = flags;
  regexp_.Unroot();
  JSContext* cx = vxjs::Cx();
  if (!cx) {
    status_ = -2;
    return false;
  }
  JS::RegExpFlags engineFlags(JS::RegExpFlag::NoFlags);
  for (char16_t c : flags) {
    if (c == u'g') engineFlags |= JS::RegExpFlag::Global;
    else if (c == u'i') engineFlags |= JS::RegExpFlag::IgnoreCase;
    else if (c == u'm') engineFlags |= JS::RegExpFlag::Multiline;
  }
  vxjs::Boundary(cx);
  JSObject* re = JS::NewUCRegExpObject(cx, pattern.data(), pattern.size(), engineFlags);
  if (!re) {
    WriteJSLog(u"Regular Expression Failed to Compile\n\tpattern: " + pattern);
    ReportPendingException(cx, u"Regular Expression Failed to Compile");
    status_ = -2;
    return false;
  }
  regexp_ = re;
  return true;
}

bool JSRootedNameValue::CompileGlobal(const std::u16string& pattern, bool global) {
  return Compile(pattern, global ? u"g" : u"");
}

void JSRootedNameValue::CopyFrom(const JSRootedNameValue& other) {
  pattern_ = other.pattern_;
  flags_ = other.flags_;
  recompile_ = other.HasExpression() || other.recompile_;
  status_ = 0;
  regexp_.Unroot();
}

int32_t JSRootedNameValue::Match(const std::u16string& text, int32_t start, int32_t* matchStart,
                                 std::vector<std::u16string>* captures) {
  if (recompile_) Compile(pattern_, flags_);
  JSContext* cx = vxjs::Cx();
  if (!regexp_.get() || !cx) return -1;
  if (start == -1) start = 0;
  if (start < 0 || size_t(start) > text.size()) return -1;
  size_t index = size_t(start);
  JS::RootedValue result(cx);
  vxjs::Boundary(cx);
  // The variant without statics leaves the engine's last-match state alone, so nothing of
  // a native's match leaks into RegExp.lastMatch and friends of the running script.
  if (!JS::ExecuteRegExpNoStatics(cx, regexp_.handle(), text.data(), text.size(), &index, false,
                                  &result)) {
    JS_ClearPendingException(cx);
    return -1;
  }
  if (!result.isObject()) return -1;
  JS::RootedObject match(cx, &result.toObject());
  JS::RootedValue v(cx);
  if (!JS_GetProperty(cx, match, "index", &v) || !v.isInt32()) return -1;
  int32_t at = v.toInt32();
  uint32_t count = 0;
  if (!vxjs::ArrayLength(cx, match, count) || count == 0) return -1;
  std::u16string whole;
  if (!vxjs::GetElement(cx, match, 0, &v) || !vxjs::ToText(cx, v, whole)) return -1;
  if (captures) {
    captures->clear();
    for (uint32_t i = 1; i < count; ++i) {
      std::u16string group;
      if (!vxjs::GetElement(cx, match, i, &v)) return -1;
      // A group that took no part in the match reads as empty text.
      if (!v.isUndefined() && !vxjs::ToText(cx, v, group)) return -1;
      captures->push_back(std::move(group));
    }
  }
  if (at < 0) return -1;
  if (matchStart) *matchStart = at;
  return int32_t(whole.size());
}

int32_t RegExpMatchLiteral(const std::u16string& text, const std::u16string& literal,
                           int32_t start, int32_t* matchStart,
                           std::vector<std::u16string>* captures) {
  size_t slash = literal.rfind(u'/');
  std::u16string pattern, flags;
  if (slash != std::u16string::npos && slash >= 1) {
    pattern = literal.substr(1, slash - 1);
    flags = literal.substr(slash + 1);
  } else {
    pattern = literal.size() > 1 ? literal.substr(1) : std::u16string();
  }
  JSRootedNameValue re;
  if (!re.Compile(pattern, flags)) return re.Status();
  return re.Match(text, start, matchStart, captures);
}
