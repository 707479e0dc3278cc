#include "Interp/ScriptValues.h"

#include "vxjs/Value.h"

#include <js/String.h>

bool JSValueToChars(JSContext* cx, JS::HandleValue v, std::u16string& out) {
  if (vxjs::ToText(cx, v, out)) return true;
  out.clear();
  return false;
}

void JSValueToCString(JSContext* cx, JS::HandleValue v, std::u16string& out) {
  if (!vxjs::ToText(cx, v, out)) out.clear();
}

void JSStringToCString(JS::HandleString s, std::u16string& out) {
  if (!s || JS_GetStringLength(s) > 2147483646u) return;
  std::u16string copy;
  if (vxjs::CopyString(vxjs::Cx(), s, copy)) out = std::move(copy);
}

JSString* CStringToJSString(JSContext* cx, const std::u16string& text) {
  return vxjs::NewString(cx, text);
}

JSString* JSNewStringFromCString(const std::u16string& text) {
  return vxjs::NewString(vxjs::Cx(), text);
}

JSString* CharsToJSString(const char16_t* chars, size_t length) {
  return vxjs::NewString(vxjs::Cx(), std::u16string_view(chars, length));
}

JSString* CharsZToJSString(const char16_t* text) {
  return vxjs::NewString(vxjs::Cx(), text ? std::u16string_view(text) : std::u16string_view());
}

JS::Value NewScriptNumber(double d) { return JS::NumberValue(d); }
