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

namespace {
CString ToCString(const std::u16string& s) { return CString(s.data(), int(s.size())); }
std::u16string_view View(const CString& s) {
  return std::u16string_view(s.GetString(), size_t(s.GetLength()));
}
}  // namespace

bool JSValueToChars(JSContext* cx, JS::HandleValue v, CString& out) {
  std::u16string text;
  bool ok = JSValueToChars(cx, v, text);
  out = ToCString(text);
  return ok;
}

void JSValueToCString(JSContext* cx, JS::HandleValue v, CString& out) {
  std::u16string text;
  JSValueToCString(cx, v, text);
  out = ToCString(text);
}

void JSStringToCString(JS::HandleString s, CString& out) {
  if (!s || JS_GetStringLength(s) > 2147483646u) return;
  std::u16string copy;
  if (vxjs::CopyString(vxjs::Cx(), s, copy)) out = ToCString(copy);
}

JSString* CStringToJSString(JSContext* cx, const CString& text) {
  return vxjs::NewString(cx, View(text));
}

JSString* JSNewStringFromCString(const CString& text) {
  return vxjs::NewString(vxjs::Cx(), View(text));
}
